/*
 * Keeps the title and the base-folder function from HandOver in atomics, so any thread can load
 * them. Title and Base stop the process through qFatal when they are asked before that hand-over.
 */
#include "productfolder.h"

#include <atomic>

namespace ProductFolder {
namespace {

std::atomic<const char *> s_title{nullptr};
std::atomic<QString (*)()> s_baseFolder{nullptr};

}  // namespace

void HandOver(const char *title, QString (*baseFolder)())
{
    s_title = title;
    s_baseFolder = baseFolder;
}

const char *Title()
{
    const char *title = s_title.load();
    if (!title)
        qFatal("The product title is asked for before start-up handed it over");
    return title;
}

QString Base()
{
    QString (*baseFolder)() = s_baseFolder.load();
    if (!baseFolder)
        qFatal("The base folder is asked for before start-up handed it over");
    return baseFolder();
}

}  // namespace ProductFolder
