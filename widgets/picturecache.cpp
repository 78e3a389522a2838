#include "picturecache.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>

#include <atomic>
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

// Pictures on their way from the prefetching threads, by path. The threads
// end with the application object: when it goes, the pictures not begun are
// left undecoded and the threads are joined, before Qt takes down what the
// decoding uses (its thread pool among them). A left picture is decoded by
// Get() itself should it still be asked for.
class Prefetches
{
public:
    static Prefetches &Instance()
    {
        static Prefetches instance;
        return instance;
    }

    ~Prefetches() { Stop(); }

    void Start(const QStringList &paths)
    {
        std::vector<std::pair<QString, std::promise<QImage>>> work;
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const QString &path : paths) {
            if (m_pending.contains(path))
                continue;
            work.emplace_back(path, std::promise<QImage>());
            m_pending.insert(path, work.back().second.get_future().share());
        }
        if (work.empty())
            return;
        if (!m_stopRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(&StopWithTheApplication);
            m_stopRegistered = true;
        }
        ++m_running;
        m_threads.emplace_back([this, work = std::move(work)]() mutable {
            for (auto &job : work)
                job.second.set_value(m_stopping ? QImage() : Decode(job.first));
            --m_running;
        });
    }

    // The decoding of `path` if one was started and not taken yet.
    std::shared_future<QImage> Take(const QString &path)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.take(path);
    }

    int Running() const { return m_running; }

private:
    static void StopWithTheApplication() { Instance().Stop(); }

    void Stop()
    {
        std::vector<std::thread> threads;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            threads.swap(m_threads);
            m_pending.clear();
            m_stopRegistered = false;  // a later application object registers again
            m_stopping = true;
        }
        for (std::thread &thread : threads)
            thread.join();
        m_stopping = false;
    }

    std::mutex m_mutex;
    QHash<QString, std::shared_future<QImage>> m_pending;
    std::vector<std::thread> m_threads;
    bool m_stopRegistered = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_running{0};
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
    QImage image = prefetched.valid() ? prefetched.get() : QImage();
    if (image.isNull())
        image = Decode(path);
    // Made from the decoded image without a copy: no image is kept beside it.
    pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

int PrefetchesRunning()
{
    return Prefetches::Instance().Running();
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
