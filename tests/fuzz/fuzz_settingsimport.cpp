// The settings import check over any file content: it never takes an image
// that the mouse's model cannot hold.
#include "fuzzsupport.h"
#include "imagecheck.h"
#include "settingsimport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ImageModel model = ImageModel::OfCurrentDevice();
    const SettingsImport::Checked checked = SettingsImport::Check(FuzzSupport::Bytes(data, size), model);
    if (checked.verdict == SettingsImport::Verdict::Fits) {
        FuzzSupport::Check(checked.image.has_value(), "a file that fits gave no image");
        FuzzSupport::Check(ImageFits(*checked.image, model), "an image the model cannot hold was taken");
    }
    return 0;
}
