#pragma once
// Pictures the program draws itself (not through a style sheet), decoded
// once per run and shared by every widget that draws them: the pixmap lives
// in QPixmapCache under the key "vogm:<path>", and each user holds only a
// shallow copy of it.

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace PictureCache {

// The picture at `path`; a null pixmap when it cannot be read.
QPixmap Get(const QString &path);

// The key `path` is kept under in QPixmapCache.
QString KeyOf(const QString &path);

// Starts decoding `paths` on a thread of their own, in order, so that the
// large pictures a first paint draws are decoded while the window is still
// being built. Get() then takes a picture from there, waiting for it if its
// decoding has not ended yet. A path already decoded or on its way is
// skipped. The decoding ends with the application object: what is not
// decoded by then is left.
void Prefetch(const QStringList &paths);

// How many prefetching threads have not ended yet.
int PrefetchesRunning();

}  // namespace PictureCache
