// The per-user image cache: names, the file format, the round trip, files
// that are not whole, and saves that fail part-way.
#include "devicecache.h"
#include "devicestate.h"
#include "globals.h"
#include "coretestsupport.h"
#include "worldfixtures.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The current model in these cases: the shipped Drive1 (id 1).
constexpr uint8_t kModel = 1;

// A recognisable image the current model accepts: its factory image with the
// seed's pattern in every byte of the macro records' events.
FlashDataMap Pattern(uint8_t seed)
{
    // The factory image is the base, so every field other than the macro events already holds
    // values model 1 accepts; only the event bytes are changed.
    FlashDataMap image = Fixtures::FactoryImageOf(kModel);
    // Bytes below 32 of each macro record keep their factory values; only the rest of the record
    // carries the pattern.
    constexpr int kFirstEventByte = 32;
    for (auto &record : image.Macros) {
        // Each byte is i * 7 + seed cut to 8 bits. With seed 3, byte 32 gets 227 and byte 40 gets
        // 283 & 0xFF = 27. Two different seeds therefore differ in every patterned byte.
        for (int i = kFirstEventByte; i < kMacroRecordSize; ++i)
            record[i] = uint8_t(i * 7 + seed);
    }
    return image;
}

bool SameImage(const FlashDataMap &a, const FlashDataMap &b)
{
    // Compares the raw bytes of the whole structure, so every field takes part in the comparison.
    return std::memcmp(&a, &b, sizeof(FlashDataMap)) == 0;
}

QString CacheFile(const QString &name)
{
    // The path where the cache keeps a file of this name. init removes this whole folder, so each
    // case starts with no files in it.
    return TestSupport::BaseFolder() + QStringLiteral("/Device_Info/") + name;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so here a missing file and an empty one look
    // the same.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &content)
{
    // The folder may be gone after init, so it is created before the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Inside a helper, a failing QVERIFY or QCOMPARE marks the case failed but returns only from
    // this helper; the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// Gives the file's inode number, or 0 when stat fails. A different number after a save shows that
// another file took the name, rather than the old file being left alone.
quint64 Inode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// Makes writes beyond `bytes` fail with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignoring SIGXFSZ matters: by default, passing the size limit ends the process. With the
        // signal ignored, the write instead fails with EFBIG.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        // Only the soft limit is lowered; the hard limit stays as saved, so the destructor can
        // raise the soft limit again.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The saved limit and the saved handler come back when the object leaves scope, so later
        // writes have no cap.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

class TestDeviceCache : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // DriveIndex is zero-based, so model id 1 is index 0. The damaged-image cases rely on this
        // being the current model.
        g_CurrentDevice.Update([](DeviceAllInfo &d) { d.DriveIndex = kModel - 1; });
        // Removing the folder makes each case start without cache files, which the missing-file
        // and file-list checks depend on.
        QDir(TestSupport::BaseFolder() + QStringLiteral("/Device_Info")).removeRecursively();
    }

    void namesCarryTwoUpperCaseHexDigits_data()
    {
        QTest::addColumn<int>("cid");
        QTest::addColumn<int>("mid");
        QTest::addColumn<QString>("name");
        // Each id is printed as two upper-case hex digits with a leading zero: 0x0A and 3 give
        // CID0A and MID03.
        QTest::newRow("05/1A") << 0x05 << 0x1A << "Device_CID05_MID1A.bin";
        QTest::newRow("0A/03") << 0x0A << 3 << "Device_CID0A_MID03.bin";
        QTest::newRow("12/FF") << 0x12 << 0xFF << "Device_CID12_MIDFF.bin";
    }

    void namesCarryTwoUpperCaseHexDigits()
    {
        QFETCH(int, cid);
        QFETCH(int, mid);
        QFETCH(QString, name);
        QCOMPARE(DeviceCacheName(uint8_t(cid), uint8_t(mid)), name);
    }

    void roundTripGivesTheIdenticalImage()
    {
        const QString name = DeviceCacheName(0x12, 2);
        const FlashDataMap saved = Pattern(3);
        QVERIFY(SaveDeviceCache(name, saved));

        const QByteArray file = ReadFile(CacheFile(name));
        // The file is 10432 bytes: 4 header bytes plus the 10428 image bytes. The header
        // 0x000028BC is 10428 written big-endian.
        QCOMPARE(file.size(), 10432);
        QCOMPARE(file.left(4), QByteArray::fromHex("000028BC"));
        // After the header, the file holds the image's raw bytes with nothing in between.
        QCOMPARE(file.mid(4), QByteArray(reinterpret_cast<const char *>(&saved), kFlashDataMapSize));

        // The target starts as a different pattern, so a load that reported success without
        // writing anything would fail the comparison.
        FlashDataMap loaded = Pattern(99);
        QVERIFY(LoadDeviceCache(name, &loaded));
        QVERIFY(SameImage(loaded, saved));
    }

    void savingReplacesTheOldImage()
    {
        const QString name = DeviceCacheName(0x12, 1);
        QVERIFY(SaveDeviceCache(name, Pattern(1)));
        QVERIFY(SaveDeviceCache(name, Pattern(2)));
        FlashDataMap loaded{};
        QVERIFY(LoadDeviceCache(name, &loaded));
        QVERIFY(SameImage(loaded, Pattern(2)));
        // Only the cache file may remain in the folder: no temporary or second file is left next
        // to it.
        QCOMPARE(QDir(TestSupport::BaseFolder() + QStringLiteral("/Device_Info")).entryList(QDir::Files),
                 QStringList{name});
    }

    // Saving an image the file already holds leaves the file as it is (no
    // replacement, no sync); a different image, or a damaged file, is written.
    void anUnchangedImageIsNotWrittenAgain()
    {
        const QString name = DeviceCacheName(0x12, 4);
        QVERIFY(SaveDeviceCache(name, Pattern(1)));
        // The inode after the first save; an identical second save must leave it unchanged.
        const quint64 written = Inode(CacheFile(name));
        QVERIFY(SaveDeviceCache(name, Pattern(1)));
        QCOMPARE(Inode(CacheFile(name)), written);

        QVERIFY(SaveDeviceCache(name, Pattern(2)));
        // A different image gives the name a new inode.
        QVERIFY(Inode(CacheFile(name)) != written);

        // Cuts the file to its first 100 bytes. The same image as before must still be written,
        // because the file no longer holds it.
        WriteFile(CacheFile(name), ReadFile(CacheFile(name)).left(100));
        QVERIFY(SaveDeviceCache(name, Pattern(2)));
        FlashDataMap loaded{};
        QVERIFY(LoadDeviceCache(name, &loaded));
        QVERIFY(SameImage(loaded, Pattern(2)));
    }

    void filesThatAreNotWholeLoadFalse_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A correct file: the length 10428 followed by a full image. Most rows below cut this file
        // short or add bytes to it.
        const QByteArray whole = BigEndian32(10428) + QByteArray(kFlashDataMapSize, '\x5A');
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("length only") << BigEndian32(10428);
        QTest::newRow("empty block") << BigEndian32(0);
        QTest::newRow("truncated image") << whole.left(5000);
        QTest::newRow("one byte short") << whole.left(whole.size() - 1);
        // Header and data agree here (100 and 100), but the length is not the image's size, so the
        // file is still not whole.
        QTest::newRow("shorter block") << BigEndian32(100) + QByteArray(100, '\x5A');
        QTest::newRow("longer block") << BigEndian32(10500) + QByteArray(10500, '\x5A');
        QTest::newRow("trailing bytes") << whole + QByteArray(8, '\x5A');
        // The header claims far more bytes than follow it; only one image's worth of data is
        // present.
        QTest::newRow("length says more than file") << BigEndian32(0xFFFFFFF0u) + QByteArray(kFlashDataMapSize, '\x5A');
    }

    void filesThatAreNotWholeLoadFalse()
    {
        QFETCH(QByteArray, content);
        const QString name = DeviceCacheName(0x12, 3);
        WriteFile(CacheFile(name), content);
        FlashDataMap image = Pattern(7);
        // Each row must fail and leave the caller's image exactly as it was, so a partial read
        // never reaches it.
        QVERIFY(!LoadDeviceCache(name, &image));
        QVERIFY(SameImage(image, Pattern(7)));
    }

    // A whole file whose image holds values the model cannot hold was damaged
    // (or belongs to another model): it counts as no cache.
    void damagedImagesLoadFalse_data()
    {
        QTest::addColumn<QByteArray>("image");
        FlashDataMap pastTheCount = Pattern(1);
        // The current level equals the level count, one past the last zero-based level.
        pastTheCount.DpiLevel = pastTheCount.DpiLevelCount;
        QTest::newRow("current level past the count")
            << QByteArray(reinterpret_cast<const char *>(&pastTheCount), kFlashDataMapSize);
        FlashDataMap unknownKey = Pattern(1);
        unknownKey.Keys[2].Type = 0x7F;
        QTest::newRow("key type 0x7F") << QByteArray(reinterpret_cast<const char *>(&unknownKey), kFlashDataMapSize);
        // The default image of model 2, while model 1 is current.
        QTest::newRow("another model's image") << HidSim::DefaultFactoryImage(2);
    }

    void damagedImagesLoadFalse()
    {
        QFETCH(QByteArray, image);
        const QString name = DeviceCacheName(0x12, kModel);
        // The header always gives the right length, so only the image's contents decide the
        // result.
        WriteFile(CacheFile(name), BigEndian32(10428) + image);
        FlashDataMap loaded = Pattern(7);
        QVERIFY(!LoadDeviceCache(name, &loaded));
        QVERIFY(SameImage(loaded, Pattern(7)));
    }

    void missingFileLoadsFalse()
    {
        FlashDataMap image = Pattern(7);
        // Nothing was saved under mid 9, and init cleared the folder, so this file does not exist.
        QVERIFY(!LoadDeviceCache(DeviceCacheName(0x12, 9), &image));
        QVERIFY(SameImage(image, Pattern(7)));
    }

    // No image arrived yet: the name is empty and nothing is written.
    void emptyNameWritesNothing()
    {
        QVERIFY(!SaveDeviceCache(QString(), Pattern(1)));
        // A name with a parent-folder step would lead outside Device_Info. The check below
        // confirms that no escape.bin appeared beside the folder either.
        QVERIFY(!SaveDeviceCache(QStringLiteral("../escape.bin"), Pattern(1)));
        const QDir folder(TestSupport::BaseFolder() + QStringLiteral("/Device_Info"));
        QVERIFY(folder.entryList(QDir::Files).isEmpty());
        QVERIFY(!QFile::exists(TestSupport::BaseFolder() + QStringLiteral("/escape.bin")));
        FlashDataMap image = Pattern(7);
        // Loading with an empty name fails too, and leaves the image untouched.
        QVERIFY(!LoadDeviceCache(QString(), &image));
        QVERIFY(SameImage(image, Pattern(7)));
    }

    // A disk that fills up in the middle of a save leaves the old file whole.
    void failedSaveKeepsTheOldFile()
    {
        const QString name = DeviceCacheName(0x12, 2);
        QVERIFY(SaveDeviceCache(name, Pattern(1)));
        const QByteArray before = ReadFile(CacheFile(name));
        {
            // A 4096-byte cap is below the 10432 bytes a save needs, so the save fails part-way.
            // The inner block ends the cap before the file is read back.
            FileSizeLimit limit(4096);
            QVERIFY(!SaveDeviceCache(name, Pattern(2)));
        }
        // The previous file is unchanged byte for byte, and the file list below shows no partial
        // file left behind.
        QCOMPARE(ReadFile(CacheFile(name)), before);
        QCOMPARE(QDir(TestSupport::BaseFolder() + QStringLiteral("/Device_Info")).entryList(QDir::Files),
                 QStringList{name});
    }
};

VOGM_TEST_MAIN(TestDeviceCache)
#include "tst_devicecache.moc"
