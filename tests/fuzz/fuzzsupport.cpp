/*
 * Shared setup and helpers for every fuzz target. SetUp runs once from a target's initialize hook:
 * it points HOME and XDG_DATA_HOME at a fresh temporary folder and makes the Qt application.
 * ScratchFile writes inside that folder, so it needs SetUp first. Check and a failed scratch write
 * abort, which the fuzzer takes as a found failure.
 */
#include "fuzzsupport.h"

#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

namespace {

QTemporaryDir *s_home = nullptr;
int s_scratchCount = 0;

}  // namespace

void SetUp(int *argc, char ***argv)
{
    // A second call returns at once, so the folder and the application are made only once per
    // process.
    if (s_home)
        return;
    Startup::HandOverProductFolder();
    s_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vogm-fuzz-XXXXXX"));
    qputenv("HOME", QFile::encodeName(s_home->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(s_home->path() + QStringLiteral("/data")));
    QDir().mkpath(s_home->path() + QStringLiteral("/data"));
    if (qEnvironmentVariableIsEmpty("VOGM_APP_DIR"))
        qputenv("VOGM_APP_DIR", VOGM_FUZZ_STAGE_DIR);
    new QCoreApplication(*argc, *argv);  // lives as long as the process
}

QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

QString ScratchFile(const QByteArray &content, bool fresh)
{
    // With fresh, each call takes a new numbered name, e.g. scratch1 then scratch2; without it,
    // every call reuses the name scratch and replaces its content.
    const QString path = s_home->path() + QStringLiteral("/scratch")
        + (fresh ? QString::number(++s_scratchCount) : QString());
    QFile::remove(path);
    QFile file(path);
    // A short write aborts, so no target runs on partial content.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void Check(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}

}  // namespace FuzzSupport
