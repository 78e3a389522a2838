// The settings import check over any file content: it never takes an image
// that the mouse's model cannot hold.
#include "fuzzsupport.h"
#include "imagecheck.h"
#include "updataparam.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ImageModel model = ImageModel::OfCurrentDevice();
    FlashDataMap image;
    std::memset(static_cast<void *>(&image), 0xA5, sizeof image);
    const int result = UpDataParam::CheckImportContent(FuzzSupport::Bytes(data, size), &image);
    FuzzSupport::Check(result >= 0 && result <= 2, "unknown check result");
    if (result == 0)
        FuzzSupport::Check(ImageFits(image, model), "an image the model cannot hold was taken");
    return 0;
}
