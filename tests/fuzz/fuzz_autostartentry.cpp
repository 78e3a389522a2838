// The reader of autostart entries (an earlier version's entry is read to
// tell whether it starts the program): any bytes read as an entry, and every
// entry the writer makes for a path is read back as starting that path.
#include "autostart.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    Autostart::EntryStarts(bytes, QStringLiteral("/opt/veltrane-orvandel/lib/veltrane-orvandel/VeltraneOrvandel"));
    // The same bytes as a program path (a path holds no NUL).
    const QString path = QString::fromUtf8(bytes);
    if (!path.isEmpty() && !path.contains(QChar(0)))
        FuzzSupport::Check(Autostart::EntryStarts(Autostart::EntryText(path), path),
                           "an entry written for a path is not read back as starting it");
    return 0;
}
