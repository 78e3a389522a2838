// The one-field writers against the simulated mouse: which image bytes each
// writer changes, that the mouse gets the whole image once, the offline path
// with its notice, and indices outside the image.
#include "connection.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "postmsg.h"
#include "devicesession.h"
#include "coretestsupport.h"
#include "worldfixtures.h"
#include "writers.h"

#include <QSignalSpy>
#include <cstring>
#include <functional>
#include <utility>

using WriterCall = std::function<WriteResult()>;
// Registering both callable types lets QTest data columns and QFETCH carry them.
Q_DECLARE_METATYPE(WriterCall)
using LocalWriterCall = WriteResult (*)();
Q_DECLARE_METATYPE(LocalWriterCall)

namespace {

// Both names are keys into the simulated world; initTestCase turns them into device paths.
const QString kCableMouse = QStringLiteral("m1");       // online on cable in the default world
const QString kSilentReceiver = QStringLiteral("r8k");  // its mouse is switched off
// BaseImage fills every byte with this value, so any byte a writer stores shows up as changed.
constexpr uint8_t kBaseByte = 0xEE;                     // no writer below stores this value
// Used only as scratch space by AsStoredByMouse, which overwrites this profile.
constexpr int kSpareProfile = 3;

FlashDataMap BaseImage()
{
    FlashDataMap image;
    // Filling the raw structure, reserved bytes included, makes the whole image comparable byte by
    // byte.
    std::memset(&image, kBaseByte, sizeof image);
    return image;
}

QByteArray Bytes(const FlashDataMap &image)
{
    // The image's bytes in structure order, so the offsets in the rows below are offsets into the
    // structure.
    return QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
}

// "0x024-0x026,0x03F" -> {0x24, 0x25, 0x26, 0x3F}
QList<int> Offsets(const QString &ranges)
{
    QList<int> offsets;
    for (const QString &range : ranges.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A range without '-' splits into one part, so first and last are the same offset, as in
        // "0x03F".
        const QStringList ends = range.split(QLatin1Char('-'));
        // Both ends are read as hexadecimal, and ranges are inclusive: "0x024-0x026" gives three
        // offsets.
        const int first = ends.first().toInt(nullptr, 16);
        const int last = ends.last().toInt(nullptr, 16);
        for (int offset = first; offset <= last; ++offset)
            offsets << offset;
    }
    return offsets;
}

// Returns offsets in ascending order, which matches what Offsets gives when ranges are listed in
// order. Only before's length is walked; both arrays are images of the same size.
QList<int> ChangedOffsets(const QByteArray &before, const QByteArray &after)
{
    QList<int> offsets;
    for (int i = 0; i < before.size(); ++i) {
        if (before.at(i) != after.at(i))
            offsets << i;
    }
    return offsets;
}

// What the mouse keeps of a whole image: the same image stored directly into
// a spare profile and read back through the mouse's own flash format.
QByteArray AsStoredByMouse(const QByteArray &image)
{
    // Passes the bytes through the simulated mouse's own storage, so the expected result undergoes
    // the same conversion as a sent image.
    HidSim::SetStoredImage(kCableMouse, image, kSpareProfile);
    return HidSim::StoredImage(kCableMouse, kSpareProfile);
}

QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) % 200);  // never 0xEE
    return bytes;
}

int UpdateCalls()
{
    // The number of ProtocolDataUpdate calls in the simulated call log, that is, how many images
    // went to the mouse.
    return int(HidSim::CallsOf(QStringLiteral("ProtocolDataUpdate")).size());
}

int LibraryCalls()
{
    // Adds the online queries, so zero here means neither a send nor an online check reached the
    // library.
    return UpdateCalls() + int(HidSim::CallsOf(QStringLiteral("UsbFinderC_GetDeviceOnLine")).size());
}

// Each row's records live here so the calls can point at them.
const DpiLevelRecord kRecordA{1, 2, 3, 4, 5, 6};
const DpiLevelRecord kRecordB{7, 8, 9, 10, 11, 12};
// Three fields, one for each byte of a key slot in the rows below.
const KeyEntry kEntry{3, 0x21, 0x05};
// Full-size records with different seeds, so each row's bytes can be recognised.
const QByteArray kSequence = Pattern(kKeySequenceSize, 1);
const QByteArray kMacro = Pattern(kMacroRecordSize, 2);

const uint8_t *Raw(const QByteArray &bytes)
{
    // Points into the global arrays, which live for the whole run.
    return reinterpret_cast<const uint8_t *>(bytes.constData());
}

QByteArray Bytes(const void *data, int size)
{
    return QByteArray(static_cast<const char *>(data), size);
}

// Writers called with records that live in the caller's frame, which is gone
// (and its stack used again) before a held change is applied.
Q_NEVER_INLINE WriteResult SwapFromAFrameOfItsOwn()
{
    // Local copies: the pointers passed below lead into this frame, not to the globals.
    const DpiLevelRecord last = kRecordA;
    const DpiLevelRecord old = kRecordB;
    // Takes the same arguments as the WriteDpiLevelSwap row, so that row's offsets describe the
    // expected result.
    return WriteDpiLevelSwap(&last, &old, 5, 2, 4);
}

Q_NEVER_INLINE WriteResult SequenceFromAFrameOfItsOwn()
{
    const KeyEntry entry = kEntry;
    uint8_t record[kKeySequenceSize];
    std::memcpy(record, kSequence.constData(), sizeof record);
    // Key 3 with a sequence record held in this frame. The result must match the sequence row: the
    // slot at 0x053 and the record at 0x118.
    return WriteKeySequence(3, &entry, record);
}

Q_NEVER_INLINE WriteResult MacroFromAFrameOfItsOwn()
{
    const KeyEntry entry = kEntry;
    uint8_t record[kMacroRecordSize];
    std::memcpy(record, kMacro.constData(), sizeof record);
    // Key 2: its record starts at 0x3BC + 2 * 592 = 0x85C and its entry at 0x04A + 2 * 3 = 0x050,
    // the patches the held cases expect.
    return WriteKeyMacro(2, &entry, record);
}

Q_NEVER_INLINE void UseTheStackAgain()
{
    // volatile keeps the stores from being dropped, so 64 KiB of stack below the caller really
    // hold 0x5A after the call.
    volatile uint8_t scratch[64 * 1024];
    for (auto &byte : scratch)
        byte = 0x5A;
}

// Where the chosen bytes must stand in the mouse's image.
using Patches = QVector<QPair<int, QByteArray>>;

QByteArray Patched(QByteArray image, const Patches &patches)
{
    for (const auto &patch : patches)
        image.replace(patch.first, patch.second.size(), patch.second);
    return image;
}

}  // namespace

class TestWriters : public QObject {
    Q_OBJECT

    QByteArray m_onlinePath;
    // Path of the receiver whose mouse is switched off; selecting it makes the writers face an
    // offline device.
    QByteArray m_offlinePath;

    // Makes the given path the one the writers address.
    void UseDevice(const QByteArray &path) { SetCurrentPath(path); }

    void ResetLogs()
    {
        // Clears the call log and the write counters, so each case counts only its own calls.
        HidSim::ClearCallLog();
        HidSim::ResetWriteStats();
    }

private slots:
    void initTestCase()
    {
        // The fast default world: m1 online on its cable, and r8k with its mouse switched off.
        HidSim::SetWorld(Fixtures::FastDefaultWorld());
        m_onlinePath = HidSim::PathOf(kCableMouse);
        m_offlinePath = HidSim::PathOf(kSilentReceiver);
        QVERIFY(!m_onlinePath.isEmpty());
        QVERIFY(!m_offlinePath.isEmpty());
        // Opens m1 and waits until idle, so its first read finishes before any case writes.
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
    }

    void cleanupTestCase()
    {
        // Stops the USB server started when the device was opened.
        UsbServer_Exit();
    }

    void init()
    {
        // The offline rows set these flags; clearing them here means no page counts as filling
        // unless a row says so.
        g_SensorRefreshing = 0;
        g_ButtonRefreshing = 0;
        UseDevice(m_onlinePath);
        // Each case starts from the all-0xEE image, against which changes are measured.
        StoreImage(BaseImage());
        ResetLogs();
    }

    void changesExactlyItsFieldAndSendsTheWholeImage_data()
    {
        QTest::addColumn<WriterCall>("write");
        QTest::addColumn<QString>("changed");   // offsets that must change, and no others
        QTest::addColumn<int>("at");            // where `bytes` must stand afterwards
        QTest::addColumn<QByteArray>("bytes");

        auto row = [](const char *tag, WriterCall call, const char *changed, int at = 0,
                      const QByteArray &bytes = QByteArray()) {
            QTest::newRow(tag) << call << QString::fromLatin1(changed) << at << bytes;
        };
        // 0x140 keeps only its low byte, 0x40, at offset 0, the only byte that changes.
        row("WriteReportRate(0x140) keeps the low byte", [] { return WriteReportRate(0x140); }, "0x000", 0x000, QByteArray("\x40", 1));
        row("WriteDpiLevelCount", [] { return WriteDpiLevelCount(5); }, "0x001");
        row("WriteDpiLevel", [] { return WriteDpiLevel(3); }, "0x002");
        row("WriteByte3", [] { return WriteByte3(1); }, "0x003");
        row("WriteByte4", [] { return WriteByte4(1); }, "0x004");
        row("WriteLod", [] { return WriteLod(3); }, "0x005");
        row("WriteDebounceTime", [] { return WriteDebounceTime(8); }, "0x006");
        row("WriteMotionSync", [] { return WriteMotionSync(1); }, "0x007");
        row("WriteStopCloseTime", [] { return WriteStopCloseTime(30); }, "0x008");
        row("WriteStraightLine", [] { return WriteStraightLine(1); }, "0x009");
        row("WriteRippeControl", [] { return WriteRippeControl(1); }, "0x00A");
        row("WriteMoveLightOff", [] { return WriteMoveLightOff(1); }, "0x00B");
        row("WritePerformance", [] { return WritePerformance(1); }, "0x00C");
        row("WritePerformanceOpen", [] { return WritePerformanceOpen(30); }, "0x00D");
        row("WriteSensorMode", [] { return WriteSensorMode(1); }, "0x00E");
        // Level 7's three value bytes sit at 0x039-0x03B; the colour of level 3 sits at
        // 0x024-0x026.
        row("WriteDpiLevelValue(7)", [] { return WriteDpiLevelValue(7, 31, 31, 0x22); }, "0x039-0x03B", 0x039, QByteArray("\x1f\x1f\x22", 3));
        row("WriteDpiLevelColor(3,10,20,30)", [] { return WriteDpiLevelColor(3, 10, 20, 30); }, "0x024-0x026", 0x024, QByteArray("\x0a\x14\x1e", 3));
        row("WriteDpiLevelSwap", [] { return WriteDpiLevelSwap(&kRecordA, &kRecordB, 5, 2, 4); },
            "0x001-0x002,0x01B-0x020,0x02D-0x032", 0x001, QByteArray("\x05\x04", 2));
        // Mode 2 stores 02 at 0x03F and 01 at 0x042, with the bytes between left at 0xEE. Mode 0
        // leaves 0x03F alone and stores 00 at 0x042.
        row("WriteDpiLedMode(2) switches on", [] { return WriteDpiLedMode(2); }, "0x03F,0x042", 0x03F, QByteArray("\x02\xee\xee\x01", 4));
        row("WriteDpiLedMode(0) keeps the mode", [] { return WriteDpiLedMode(0); }, "0x042", 0x03F, QByteArray("\xee\xee\xee\x00", 4));
        row("WriteDpiLedBrightness", [] { return WriteDpiLedBrightness(128); }, "0x040");
        row("WriteDpiLedSpeed", [] { return WriteDpiLedSpeed(3); }, "0x041");
        // The light follows the same pattern: a non-zero mode changes 0x043 and 0x049, while mode
        // 0 changes only 0x049.
        row("WriteLightMode(3) switches on", [] { return WriteLightMode(3); }, "0x043,0x049");
        row("WriteLightMode(0) keeps the mode", [] { return WriteLightMode(0); }, "0x049", 0x043, QByteArray("\xee", 1));
        row("WriteLightColor", [] { return WriteLightColor(1, 2, 3); }, "0x044-0x046", 0x044, QByteArray("\x01\x02\x03", 3));
        row("WriteLightSpeed", [] { return WriteLightSpeed(9); }, "0x047");
        row("WriteLightBrightness", [] { return WriteLightBrightness(9); }, "0x048");
        // Key slots are 3 bytes each from 0x04A: key 15 starts at 0x04A + 45 = 0x077 and key 3 at
        // 0x053.
        row("WriteKeyFunction(0,1,0x10,0)", [] { return WriteKeyFunction(0, 1, 0x10, 0); }, "0x04A-0x04C", 0x04A, QByteArray("\x01\x10\x00", 3));
        row("WriteKeyFunction(15)", [] { return WriteKeyFunction(15, 2, 3, 4); }, "0x077-0x079");
        // A sequence changes the key's slot and its 52-byte record at 0x118-0x14B.
        row("WriteKeySequence(3)", [] { return WriteKeySequence(3, &kEntry, Raw(kSequence)); },
            "0x053-0x055,0x118-0x14B", 0x118, kSequence);
        // Macro records are 592 bytes each from 0x3BC: key 15's record starts at 0x3BC + 15 * 592
        // = 0x266C.
        row("WriteKeyMacro(15)", [] { return WriteKeyMacro(15, &kEntry, Raw(kMacro)); },
            "0x077-0x079,0x266C-0x28BB", 0x266C, kMacro);
        row("WriteKeyMacro(0)", [] { return WriteKeyMacro(0, &kEntry, Raw(kMacro)); },
            "0x04A-0x04C,0x3BC-0x60B", 0x3BC, kMacro);
    }

    void changesExactlyItsFieldAndSendsTheWholeImage()
    {
        QFETCH(WriterCall, write);
        QFETCH(QString, changed);
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        // Counts offline notices; a successful write must show none.
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        const QByteArray before = Bytes(ReadImage());

        QCOMPARE(write(), WriteResult::Done);

        const QByteArray after = Bytes(ReadImage());
        // Exactly the listed offsets differ: a stray changed byte or a missing one fails here.
        QCOMPARE(ChangedOffsets(before, after), Offsets(changed));
        if (!bytes.isEmpty())
            QCOMPARE(after.mid(at, bytes.size()), bytes);
        // One ProtocolDataUpdate and one write in the stats: each writer call sends the whole
        // image once.
        QCOMPARE(UpdateCalls(), 1);
        QCOMPARE(HidSim::CurrentWriteStats().calls, qint64(1));
        // The simulated mouse must hold what it keeps of the full new image, not only of the
        // changed field.
        QCOMPARE(HidSim::StoredImage(kCableMouse), AsStoredByMouse(after));
        QCOMPARE(notices.count(), 0);
    }

    // Both records may be the image's own two slots: a true exchange.
    void swapTakesBothRecordsBeforeWriting()
    {
        FlashDataMap image = BaseImage();
        image.DpiLevels[1] = kRecordA;
        image.DpiLevels[4] = kRecordB;
        StoreImage(image);
        // The pointers lead into a copy whose slots 1 and 4 match the stored image. Slot 4 must
        // end with the first record and slot 1 with the second, which only happens if both are
        // read before either slot is written.
        QCOMPARE(WriteDpiLevelSwap(&image.DpiLevels[1], &image.DpiLevels[4], 1, 4, 2), WriteResult::Done);
        const FlashDataMap after = ReadImage();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&after.DpiLevels[4]), 6),
                 QByteArray(reinterpret_cast<const char *>(&kRecordA), 6));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&after.DpiLevels[1]), 6),
                 QByteArray(reinterpret_cast<const char *>(&kRecordB), 6));
        QCOMPARE(int(after.DpiLevel), 2);
        QCOMPARE(int(after.DpiLevelCount), 3);
    }

    // The level count with the move of the current level it brings goes in
    // one write; the exchange lands on the records the image holds.
    void countChangeGoesInOneWrite_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("level");      // the current level afterwards
        QTest::addColumn<bool>("exchanged");  // records `current` and `level` traded
        // A count above the current level leaves both the level and the records as they are.
        QTest::newRow("above the current level") << 6 << 2 << 2 << false;
        // Count 2 drops current level 4, so the level becomes 1, the last one kept, and records 4
        // and 1 are exchanged.
        QTest::newRow("below the current level") << 2 << 4 << 1 << true;
        // Current level 200 lies outside the table, so the level becomes 2, the last one kept, and
        // no records are exchanged.
        QTest::newRow("a current level outside the table") << 3 << 200 << 2 << false;
    }

    void countChangeGoesInOneWrite()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, level);
        QFETCH(bool, exchanged);
        FlashDataMap image = BaseImage();
        for (int slot = 0; slot < kDpiLevelSlots; ++slot)
            image.DpiLevels[slot] = DpiLevelRecord{uint8_t(slot), uint8_t(slot), 0, uint8_t(10 * slot), 0, 0};
        image.DpiLevel = uint8_t(current);
        // A count of 8 makes each row's count a change.
        image.DpiLevelCount = 8;
        StoreImage(image);
        // Clears the logs, so the update count below covers only the count change.
        ResetLogs();

        QCOMPARE(WriteDpiLevelCountChange(count, current), WriteResult::Done);

        FlashDataMap expected = image;
        if (exchanged)
            std::swap(expected.DpiLevels[current], expected.DpiLevels[level]);
        expected.DpiLevel = uint8_t(level);
        expected.DpiLevelCount = uint8_t(count);
        // The whole image must equal the expectation: new level, new count, at most one exchange,
        // and nothing else.
        QCOMPARE(Bytes(ReadImage()), Bytes(expected));
        QCOMPARE(UpdateCalls(), 1);
        QCOMPARE(HidSim::StoredImage(kCableMouse), AsStoredByMouse(Bytes(expected)));
    }

    void swapIntoOneSlotLeavesTheSecondRecord()
    {
        QCOMPARE(WriteDpiLevelSwap(&kRecordA, &kRecordB, 6, 6, 6), WriteResult::Done);
        const FlashDataMap after = ReadImage();
        // With both slot indices 6, slot 6 ends with the second record's values.
        QCOMPARE(int(after.DpiLevels[6].DpiX), int(kRecordB.DpiX));
        QCOMPARE(int(after.DpiLevels[6].Blue), int(kRecordB.Blue));
    }

    void offlineWritesNothing_data()
    {
        QTest::addColumn<WriterCall>("write");
        QTest::addColumn<int>("sensorRefreshing");
        QTest::addColumn<int>("buttonRefreshing");
        QTest::addColumn<int>("notices");

        // Five calls, each run under three flag settings.
        const QPair<const char *, WriterCall> writers[] = {
            {"WriteReportRate", [] { return WriteReportRate(0x10); }},
            {"WriteDpiLevelSwap", [] { return WriteDpiLevelSwap(&kRecordA, &kRecordB, 1, 0, 1); }},
            {"WriteKeyMacro", [] { return WriteKeyMacro(2, &kEntry, Raw(kMacro)); }},
            {"WriteDpiLedMode", [] { return WriteDpiLedMode(0); }},
            {"CheckDeviceOnline", [] { return CheckDeviceOnline() ? WriteResult::Done : WriteResult::Offline; }},
        };
        for (const auto &writer : writers) {
            // A notice appears only when neither page is filling.
            QTest::addRow("%s: one notice", writer.first) << writer.second << 0 << 0 << 1;
            QTest::addRow("%s: sensor page filling", writer.first) << writer.second << 1 << 0 << 0;
            QTest::addRow("%s: button page filling", writer.first) << writer.second << 0 << 1 << 0;
        }
    }

    void offlineWritesNothing()
    {
        QFETCH(WriterCall, write);
        QFETCH(int, sensorRefreshing);
        QFETCH(int, buttonRefreshing);
        QFETCH(int, notices);
        // Switches to the offline receiver's path. m1 stays connected, so its stored image shows
        // whether anything was sent.
        UseDevice(m_offlinePath);
        g_SensorRefreshing = uint8_t(sensorRefreshing);
        g_ButtonRefreshing = uint8_t(buttonRefreshing);
        QSignalSpy spy(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        const QByteArray imageBefore = Bytes(ReadImage());
        // The image of kCableMouse, the online mouse; nothing may reach it either.
        const QByteArray deviceBefore = HidSim::StoredImage(kCableMouse);

        QCOMPARE(write(), WriteResult::Offline);

        QCOMPARE(Bytes(ReadImage()), imageBefore);
        QCOMPARE(HidSim::StoredImage(kCableMouse), deviceBefore);
        QCOMPARE(UpdateCalls(), 0);
        QCOMPARE(spy.count(), notices);
        if (notices > 0)
            QCOMPARE(spy.first().first().toInt(), 0);
    }

    // An index outside the image is refused before anything is asked or shown.
    void indicesOutsideTheImageAreRefused_data()
    {
        QTest::addColumn<WriterCall>("write");
        // Keys run from 0 to 15 and levels from 0 to 7, so 16, 8 and -1 lie outside. Null record
        // pointers are refused the same way.
        QTest::newRow("key 16") << WriterCall([] { return WriteKeyFunction(16, 1, 1, 0); });
        QTest::newRow("key -1") << WriterCall([] { return WriteKeyFunction(-1, 1, 1, 0); });
        QTest::newRow("sequence key 16") << WriterCall([] { return WriteKeySequence(16, &kEntry, Raw(kSequence)); });
        QTest::newRow("macro key 16") << WriterCall([] { return WriteKeyMacro(16, &kEntry, Raw(kMacro)); });
        QTest::newRow("macro key -1") << WriterCall([] { return WriteKeyMacro(-1, &kEntry, Raw(kMacro)); });
        QTest::newRow("level value 8") << WriterCall([] { return WriteDpiLevelValue(8, 1, 1, 0); });
        QTest::newRow("level colour -1") << WriterCall([] { return WriteDpiLevelColor(-1, 1, 2, 3); });
        QTest::newRow("swap slot 8") << WriterCall([] { return WriteDpiLevelSwap(&kRecordA, &kRecordB, 8, 0, 0); });
        QTest::newRow("swap level 8") << WriterCall([] { return WriteDpiLevelSwap(&kRecordA, &kRecordB, 0, 1, 8); });
        QTest::newRow("swap without record") << WriterCall([] { return WriteDpiLevelSwap(nullptr, &kRecordB, 0, 1, 1); });
        QTest::newRow("macro without record") << WriterCall([] { return WriteKeyMacro(1, &kEntry, nullptr); });
    }

    void indicesOutsideTheImageAreRefused()
    {
        QFETCH(WriterCall, write);
        QSignalSpy spy(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        const QByteArray before = Bytes(ReadImage());
        QCOMPARE(write(), WriteResult::Refused);
        QCOMPARE(Bytes(ReadImage()), before);
        // No library call at all, not even the online check.
        QCOMPARE(LibraryCalls(), 0);
        QCOMPARE(spy.count(), 0);
    }

    void checkDeviceOnlineOnlyAsks()
    {
        // Only asks whether the device is online: no image is sent, and the stored image keeps its
        // 0xEE bytes.
        QVERIFY(CheckDeviceOnline());
        QCOMPARE(UpdateCalls(), 0);
        QCOMPARE(Bytes(ReadImage()), Bytes(BaseImage()));
    }

    // Sends the image as it stands.
    void writeFlashDataMapSendsTheImageAsItStands()
    {
        FlashDataMap image = BaseImage();
        // Lod is set directly in the stored image, with no writer involved, and is then sent by
        // WriteFlashDataMap.
        image.Lod = 2;
        StoreImage(image);
        QCOMPARE(WriteFlashDataMap(), WriteResult::Done);
        QCOMPARE(UpdateCalls(), 1);
        QCOMPARE(HidSim::StoredImage(kCableMouse), AsStoredByMouse(Bytes(image)));
    }

    // A refused image is taken back: the image holds the mouse's bytes again,
    // with one notice that the mouse did not take it; the quiet send says nothing.
    void aRefusedWriteIsTakenBack_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("shown") << false;
        QTest::newRow("quiet") << true;
    }

    void aRefusedWriteIsTakenBack()
    {
        QFETCH(bool, quiet);
        // Reopens the mouse, so the image in memory is the mouse's own before the failing write.
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
        const QByteArray stored = HidSim::StoredImage(kCableMouse);
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        // The next writes to m1 fail, so the image sent below is refused.
        QVERIFY(HidSim::FailNextWrites(kCableMouse));
        // The change flips the lowest bit of Lod, so it always differs from the current value.
        const WriteResult result = WriteImageChange([](FlashDataMap &image) { image.Lod ^= 1; },
                                                    quiet ? WriteNotice::Quiet : WriteNotice::Shown);
        QCOMPARE(result, WriteResult::Refused);
        // Only the first kImageSize bytes are compared, the part the mouse stores.
        QCOMPARE(Bytes(ReadImage()).left(HidSim::kImageSize), stored);
        QCOMPARE(HidSim::StoredImage(kCableMouse), stored);
        QCOMPARE(notices.count(), quiet ? 0 : 1);
        if (!quiet)
            QCOMPARE(notices.first().first().toInt(), kNoticeRefused);
    }

    // Before the connection's dump is in, a change is held and a read asked
    // for; the dump takes it, and the mouse gets the image once.
    void aChangeBeforeTheDumpIsHeldAndArrivesWithIt()
    {
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
        const QByteArray stored = HidSim::StoredImage(kCableMouse);
        // Drops the image, so the writes below have no read image to change.
        ForgetProfileImage();  // as after a profile switch, with no read asked
        ResetLogs();
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

        // Picks a Lod value different from the stored one, so the change is visible on the mouse.
        QCOMPARE(WriteLod(stored.at(0x005) == 2 ? 1 : 2), WriteResult::NotYetRead);
        QCOMPARE(WriteDebounceTime(7), WriteResult::NotYetRead);
        QCOMPARE(HeldChangeCount(), 2);
        QCOMPARE(UpdateCalls(), 0);
        // Two held changes ask for a single read, not one read each.
        QCOMPARE(int(HidSim::CallsOf(QStringLiteral("UsbServer_ReadAllFlashData")).size()), 1);

        QVERIFY(TestSupport::WaitFor([] { return ImageIsDevicesOwn(); }));
        QVERIFY(HidSim::WaitUntilIdle());
        QCOMPARE(HeldChangeCount(), 0);
        QCOMPARE(UpdateCalls(), 1);
        // Only the two changed fields reach the mouse, in the single update after the dump.
        QCOMPARE(ChangedOffsets(stored, HidSim::StoredImage(kCableMouse)), (QList<int>{0x005, 0x006}));
        QCOMPARE(HidSim::StoredImage(kCableMouse), Bytes(ReadImage()).left(HidSim::kImageSize));
        QCOMPARE(notices.count(), 0);
    }

    // A change held for a read (after a profile switch), or refused on a
    // handle that died with a quick replug and sent again with the next
    // dump, is applied after its caller returned: the mouse gets the records
    // the caller chose.
    void aHeldChangeCarriesItsOwnRecords_data()
    {
        QTest::addColumn<LocalWriterCall>("write");
        QTest::addColumn<bool>("replug");
        QTest::addColumn<Patches>("patches");

        const Patches swap{{0x001, QByteArray("\x05\x04", 2)},
                           {0x01B, Bytes(&kRecordA, sizeof kRecordA)},
                           {0x02D, Bytes(&kRecordB, sizeof kRecordB)}};
        const QByteArray entry = Bytes(&kEntry, sizeof kEntry);
        const Patches sequence{{0x053, entry}, {0x118, kSequence}};
        const Patches macro{{0x050, entry}, {0x85C, kMacro}};
        for (bool replug : {false, true}) {
            const char *hold = replug ? "quick replug" : "slow read";
            // Each of the three frame-local writers runs under each way of holding, giving six
            // rows.
            QTest::addRow("level exchange, %s", hold) << &SwapFromAFrameOfItsOwn << replug << swap;
            QTest::addRow("key sequence, %s", hold) << &SequenceFromAFrameOfItsOwn << replug << sequence;
            QTest::addRow("macro record, %s", hold) << &MacroFromAFrameOfItsOwn << replug << macro;
        }
    }

    void aHeldChangeCarriesItsOwnRecords()
    {
        QFETCH(LocalWriterCall, write);
        QFETCH(bool, replug);
        QFETCH(Patches, patches);
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
        const QByteArray stored = HidSim::StoredImage(kCableMouse);
        if (replug) {
            // Pulling and replugging the cable leaves the writer with a handle that no longer
            // works.
            QVERIFY(HidSim::SetCable(kCableMouse, false));
            QVERIFY(HidSim::SetCable(kCableMouse, true));
        } else {
            ForgetProfileImage();
            // Slows the next read of m1, so the dump comes after the writer has returned.
            QVERIFY(HidSim::SlowNextRead(kCableMouse, 50));
        }
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

        QCOMPARE(write(), WriteResult::NotYetRead);
        // Overwrites the stack that the writer's frame used while the change still waits.
        UseTheStackAgain();

        QVERIFY(TestSupport::WaitFor([] { return HeldChangeCount() == 0 && ImageIsDevicesOwn(); }));
        QVERIFY(HidSim::WaitUntilIdle());
        // The mouse must hold the stored image with exactly the patches from the caller's records.
        // Bytes taken from the overwritten stack (0x5A) would differ.
        QCOMPARE(HidSim::StoredImage(kCableMouse), Patched(stored, patches));
        QCOMPARE(notices.count(), 0);
    }

    // A whole image (an imported file) laid over the mouse's image, at once or
    // held for the read of a profile: the bytes the device owns stay the
    // mouse's, whatever the image holds there; everything else is the image's.
    void aWholeImageKeepsTheDevicesOwnBytes_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("sent at once") << false;
        QTest::newRow("held for the read") << true;
    }

    void aWholeImageKeepsTheDevicesOwnBytes()
    {
        QFETCH(bool, held);
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
        const QByteArray stored = HidSim::StoredImage(kCableMouse);
        FlashDataMap image = ReadImage();
        // DebounceTime switches between 7 and 8, so it always differs from the mouse's value.
        image.DebounceTime = image.DebounceTime == 7 ? 8 : 7;
        // Both reserved bytes are inverted; the mouse must keep its own values there.
        image.Reserved[0] ^= 0xFF;
        image.Reserved[1] ^= 0xFF;
        if (held)
            ForgetProfileImage();

        QCOMPARE(WriteWholeImage(image), held ? WriteResult::NotYetRead : WriteResult::Done);
        QVERIFY(TestSupport::WaitFor([] { return HeldChangeCount() == 0 && ImageIsDevicesOwn(); }));
        QVERIFY(HidSim::WaitUntilIdle());

        // Only 0x006, the debounce byte, changes on the mouse; the inverted reserved bytes stay as
        // they were.
        QCOMPARE(ChangedOffsets(stored, HidSim::StoredImage(kCableMouse)), QList<int>{0x006});
        QCOMPARE(HidSim::StoredImage(kCableMouse), Bytes(ReadImage()).left(HidSim::kImageSize));
    }

    // A reset the mouse took brings the factory settings: a change held for
    // the read of the profile before it does not land on them.
    void aTakenResetDropsTheChangesHeldBeforeIt()
    {
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
        // The debounce byte of m1's factory image; the held write below picks a different value.
        const char factoryDebounce = HidSim::FactoryImage(kCableMouse).at(0x006);
        ForgetProfileImage();
        // The profile's read is never answered: the change waits for it.
        QVERIFY(HidSim::DropNextReads(kCableMouse, 1));
        QCOMPARE(WriteDebounceTime(factoryDebounce == 7 ? 8 : 7), WriteResult::NotYetRead);
        QCOMPARE(HeldChangeCount(), 1);
        ResetLogs();

        // The reset goes through at once and drops the change that was held.
        QCOMPARE(WriteFactoryReset(), WriteResult::Done);
        QCOMPARE(HeldChangeCount(), 0);
        // Nothing went before the reset: the image was not the profile's own.
        QCOMPARE(UpdateCalls(), 0);
        // The mouse announces the reset and is read again.
        QVERIFY(TestSupport::WaitFor([] { return ImageIsDevicesOwn() && g_CheckDefaultMacros == 0; }));
        QVERIFY(HidSim::WaitUntilIdle());
        // The debounce byte is the factory value, not the value that was held.
        QCOMPARE(HidSim::StoredImage(kCableMouse).at(0x006), factoryDebounce);
        QCOMPARE(HidSim::StoredImage(kCableMouse), Bytes(ReadImage()).left(HidSim::kImageSize));
    }

    // A mouse on its cable has no receiver: its options go nowhere, and the
    // boxes show the state again without a notice.
    void receiverOptionsNeedAReceiver()
    {
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        // The current device is on its cable, so there is no receiver for the options below.
        QVERIFY(g_CurrentDevice.Get().Wired);
        ResetLogs();
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        QCOMPARE(WriteLongRange(true), WriteResult::Refused);
        QCOMPARE(WriteReceiverLed(2), WriteResult::Refused);
        // Neither receiver call reached the library.
        QCOMPARE(int(HidSim::CallsOf(QStringLiteral("UsbFinderC_SetLongRangeMode")).size()), 0);
        QCOMPARE(int(HidSim::CallsOf(QStringLiteral("UsbFinderC_Set4KDongleRGB")).size()), 0);
        QCOMPARE(notices.count(), 0);
    }

    // A read that ends without a dump: the held change goes, with one notice.
    void aReadWithoutADumpDropsTheHeldChange()
    {
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
        const QByteArray stored = HidSim::StoredImage(kCableMouse);
        ForgetProfileImage();
        // The next two dumps arrive as garbage, so the read ends without an image.
        QVERIFY(HidSim::GarbageNextDumps(kCableMouse, 2));
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

        QCOMPARE(WriteDebounceTime(7), WriteResult::NotYetRead);
        // Waits for the single notice that the held change was dropped.
        QVERIFY(TestSupport::WaitFor([&notices] { return notices.count() == 1; }));
        QVERIFY(HidSim::WaitUntilIdle());
        QCOMPARE(HeldChangeCount(), 0);
        // The mouse holds what it held before: the held change never reached it.
        QCOMPARE(HidSim::StoredImage(kCableMouse), stored);
        QCOMPARE(notices.count(), 1);
    }
};

VOGM_TEST_MAIN(TestWriters)
#include "tst_writers.moc"
