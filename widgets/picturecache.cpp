#include "picturecache.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace PictureCache {

namespace {

// Decoded for a pixmap as the raster pixmap keeps it: with alpha,
// premultiplied, so that making the pixmap converts nothing.
QImage Decode(const QString &path)
{
    QImage image;
    QImageReader reader(path, "PNG");
    if (!reader.read(&image))
        return QImage();
    if (image.format() == QImage::Format_ARGB32)
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Pictures on their way from the prefetching threads, by path. A thread is
// joined when the program ends, so none outlives what it decodes into.
class Prefetches
{
public:
    static Prefetches &Instance()
    {
        static Prefetches instance;
        return instance;
    }

    ~Prefetches()
    {
        for (std::thread &thread : m_threads)
            thread.join();
    }

    void Start(const QStringList &paths)
    {
        std::vector<std::pair<QString, std::promise<QImage>>> work;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (const QString &path : paths) {
                if (m_pending.contains(path))
                    continue;
                work.emplace_back(path, std::promise<QImage>());
                m_pending.insert(path, work.back().second.get_future().share());
            }
            if (work.empty())
                return;
            m_threads.emplace_back([work = std::move(work)]() mutable {
                for (auto &job : work)
                    job.second.set_value(Decode(job.first));
            });
        }
    }

    // The decoding of `path` if one was started and not taken yet.
    std::shared_future<QImage> Take(const QString &path)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.take(path);
    }

private:
    std::mutex m_mutex;
    QHash<QString, std::shared_future<QImage>> m_pending;
    std::vector<std::thread> m_threads;
};

}  // namespace

QString KeyOf(const QString &path)
{
    return QStringLiteral("vogm:") + path;
}

QPixmap Get(const QString &path)
{
    const QString key = KeyOf(path);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const std::shared_future<QImage> prefetched = Prefetches::Instance().Take(path);
    // Made from the decoded image without a copy: no image is kept beside it.
    pixmap = QPixmap::fromImage(prefetched.valid() ? prefetched.get() : Decode(path), Qt::NoFormatConversion);
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void Prefetch(const QStringList &paths)
{
    QStringList missing;
    for (const QString &path : paths) {
        QPixmap cached;
        if (!QPixmapCache::find(KeyOf(path), &cached))
            missing << path;
    }
    if (!missing.isEmpty())
        Prefetches::Instance().Start(missing);
}

}  // namespace PictureCache
