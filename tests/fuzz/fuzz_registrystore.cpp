// The registry store over any file: reads never fail hard, a value found in
// the file's bytes without a parse is the one the parsed file gives, and a
// value set in it reads back as set, with every other value of the file kept.
#include "fuzzsupport.h"
#include "registrystore.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    // The same bytes twice under fresh names: one file is only looked up, the other parsed.
    const QString scannedPath = FuzzSupport::ScratchFile(bytes, true);
    const QString path = FuzzSupport::ScratchFile(bytes, true);
    RegistryStore scanned(scannedPath);
    RegistryStore store(path);
    const QString key = RegistryStore::MouseDriveTestKey();
    const QStringList names = store.ValueNames(key);
    QStringList before;
    for (const QString &name : names) {
        before << store.Value(key, name);
        FuzzSupport::Check(scanned.Value(key, name, QStringLiteral("(missing)")) == before.last(),
                           "a value looked up differs from the parsed one");
        FuzzSupport::Check(scanned.Value(key.toUpper(), name.toLower(), QStringLiteral("(missing)"))
                               == store.Value(key.toUpper(), name.toLower(), QStringLiteral("(missing)")),
                           "a value looked up in another case differs from the parsed one");
    }
    FuzzSupport::Check(scanned.IntValue(RegistryStore::ProductKey(), RegistryStore::kLanguageIndex, -1)
                           == store.IntValue(RegistryStore::ProductKey(), RegistryStore::kLanguageIndex, -1),
                       "the language index looked up differs from the parsed one");
    QFile::remove(scannedPath);

    const QString value = QStringLiteral("v1.2\n;[x]=\\y");
    FuzzSupport::Check(store.SetValue(RegistryStore::ProductKey(), QStringLiteral("Fuzz=Name"), value), "write failed");
    FuzzSupport::Check(store.Value(RegistryStore::ProductKey(), QStringLiteral("fuzz=name")) == value,
                       "value did not read back");
    FuzzSupport::Check(store.ValueNames(key).size() == names.size(), "values of another key lost");
    QFile::remove(path);
    return 0;
}
