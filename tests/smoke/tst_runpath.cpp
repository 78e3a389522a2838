// The run paths of what the build writes: every program and library finds
// its libraries through $ORIGIN or absolute folders only. An empty entry
// means the current folder (and a relative one a folder below it), so a
// library left where the user starts the program would be loaded into it.
#include "coretestsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <elf.h>

#include <cstring>

namespace {

const QString kBuildDir = QStringLiteral(VOGM_BUILD_DIR);
const QString kProgram = QStringLiteral(VOGM_PROGRAM);
const QString kDeviceLibrary = QStringLiteral(VOGM_DEVICE_LIBRARY);

struct DynamicSection {
    bool isElf = false;       // a 64-bit program or shared library
    QStringList runPaths;     // DT_RUNPATH and DT_RPATH, as written
};

template <typename T>
bool ReadAt(const uchar *file, qint64 size, quint64 offset, T *out)
{
    if (offset > quint64(size) || quint64(size) - offset < sizeof(T))
        return false;
    std::memcpy(out, file + offset, sizeof(T));
    return true;
}

// The run paths of an ELF file, from its dynamic section and the string
// table that section links to.
DynamicSection ReadDynamicSection(const QString &path)
{
    DynamicSection result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < qint64(sizeof(Elf64_Ehdr)))
        return result;
    const uchar *data = file.map(0, file.size());
    if (!data)
        return result;
    const qint64 size = file.size();
    Elf64_Ehdr header {};
    ReadAt(data, size, 0, &header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || (header.e_type != ET_EXEC && header.e_type != ET_DYN))
        return result;
    result.isElf = true;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section {};
        Elf64_Shdr strings {};
        if (!ReadAt(data, size, header.e_shoff + quint64(i) * sizeof section, &section)
            || section.sh_type != SHT_DYNAMIC
            || !ReadAt(data, size, header.e_shoff + quint64(section.sh_link) * sizeof strings, &strings))
            continue;
        for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry {};
            if (!ReadAt(data, size, section.sh_offset + at, &entry) || entry.d_tag == DT_NULL)
                break;
            if ((entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH) && entry.d_un.d_val < strings.sh_size
                && strings.sh_offset + strings.sh_size <= quint64(size)) {
                const char *text = reinterpret_cast<const char *>(data + strings.sh_offset + entry.d_un.d_val);
                result.runPaths << QString::fromLocal8Bit(text, int(qstrnlen(text, strings.sh_size - entry.d_un.d_val)));
            }
        }
    }
    return result;
}

// The entries of a run path that may take a library from the current folder:
// empty ones and relative ones ($ORIGIN and folders below it are the file's own).
QStringList UnsafeEntries(const QString &runPath)
{
    QStringList unsafe;
    for (const QString &entry : runPath.split(QLatin1Char(':'))) {
        const bool own = entry == QLatin1String("$ORIGIN") || entry == QLatin1String("${ORIGIN}")
            || entry.startsWith(QLatin1String("$ORIGIN/")) || entry.startsWith(QLatin1String("${ORIGIN}/"));
        if (!own && !entry.startsWith(QLatin1Char('/')))
            unsafe << (entry.isEmpty() ? QStringLiteral("(empty)") : entry);
    }
    return unsafe;
}

}  // namespace

class TestRunPath : public QObject
{
    Q_OBJECT
private slots:
    void unsafeEntriesAreFound_data()
    {
        QTest::addColumn<QString>("runPath");
        QTest::addColumn<QStringList>("unsafe");
        QTest::newRow("origin") << "$ORIGIN" << QStringList();
        QTest::newRow("origin and a folder") << "$ORIGIN:/opt/lib:${ORIGIN}/../lib" << QStringList();
        QTest::newRow("trailing separator") << "$ORIGIN:/opt/lib:" << QStringList{"(empty)"};
        QTest::newRow("leading separator") << ":$ORIGIN" << QStringList{"(empty)"};
        QTest::newRow("relative") << "lib:./plugins" << QStringList{"lib", "./plugins"};
    }

    void unsafeEntriesAreFound()
    {
        QFETCH(QString, runPath);
        QFETCH(QStringList, unsafe);
        QCOMPARE(UnsafeEntries(runPath), unsafe);
    }

    // The program finds the device library beside itself, wherever it lies.
    void programLoadsFromItsOwnFolder()
    {
        const DynamicSection program = ReadDynamicSection(kProgram);
        QVERIFY(program.isElf);
        QCOMPARE(program.runPaths, QStringList{QStringLiteral("$ORIGIN")});
        // This suite, run from the build tree, names the stage folder: the reader reads run paths.
        const DynamicSection suite = ReadDynamicSection(QCoreApplication::applicationFilePath());
        QCOMPARE(suite.runPaths.size(), 1);
        QVERIFY2(suite.runPaths.first().contains(QFileInfo(kDeviceLibrary).absolutePath()),
                 qPrintable(suite.runPaths.first()));
    }

    void noFileOfTheBuildLoadsFromTheCurrentFolder()
    {
        QStringList checked;
        QStringList faults;
        QDirIterator files(kBuildDir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QLatin1String("/CMakeFiles/")) || files.fileInfo().isSymLink())
                continue;
            const DynamicSection found = ReadDynamicSection(path);
            if (!found.isElf)
                continue;
            checked << files.fileInfo().canonicalFilePath();
            for (const QString &runPath : found.runPaths) {
                if (!UnsafeEntries(runPath).isEmpty())
                    faults << path + QStringLiteral(": ") + runPath;
            }
        }
        QVERIFY(checked.contains(QFileInfo(kProgram).canonicalFilePath()));
        QVERIFY(checked.contains(QFileInfo(kDeviceLibrary).canonicalFilePath()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

VOGM_TEST_MAIN(TestRunPath)
#include "tst_runpath.moc"
