// The device macro record: bytes built from an event list, the bounds of the
// record, and the event list read back from a record.

#include "keynames.h"
#include "macrorecord.h"
#include "coretestsupport.h"

#include <QTextCodec>
#include <QtTest>
#include <cstring>

// Lets MacroItem be carried in a QVariant, which QTest data rows and comparisons rely on.
Q_DECLARE_METATYPE(MacroItem)

namespace {

// Down and Up wrap MacroItem::Key with pressed true or false. The name is passed as given, so
// names such as "Shift" or "" reach the builder unchanged.
MacroItem Down(const QString &name)
{
    return MacroItem::Key(name, true);
}

MacroItem Up(const QString &name)
{
    return MacroItem::Key(name, false);
}

// The delay item keeps its text as written, such as "20ms". The reader gives delays back in the
// same "<n>ms" form.
MacroItem Wait(const QString &text)
{
    return MacroItem{text, MacroItem::kDelayType};
}

// The 592 bytes from their leading part given as hexadecimal text, zeros after it.
QByteArray RecordBytes(const QByteArray &leadingHex)
{
    QByteArray bytes = QByteArray::fromHex(leadingHex);
    // Pads the result to exactly kMacroRecordSize, so each expected row only spells out its
    // nonzero head.
    bytes.append(QByteArray(kMacroRecordSize - bytes.size(), '\0'));
    return bytes;
}

QByteArray BytesOf(const MacroRecord &record)
{
    // Copies the stored record into a QByteArray so QCOMPARE can show the two records as hex.
    const MacroRecordBytes bytes = StoreRecord(record);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// n key presses of "A" with a 10 ms delay between each two.
MacroItems Keys(int n)
{
    MacroItems items;
    // A delay goes only between presses, so n presses make 2n-1 items. Keys(3) gives Down, Wait,
    // Down, Wait, Down.
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            items << Wait("10ms");
        items << Down("A");
    }
    return items;
}

MacroRecord FilledRecord(uint8_t value)
{
    MacroRecord record;
    // Sets every byte of the struct, padding included, to one value. A test can then see which
    // bytes the builder wrote, or that it wrote none.
    std::memset(&record, value, sizeof record);
    return record;
}

// The name-field bytes expected for a record named "m1" (3 bytes plus 28 zeros, 31 in all). The
// buildsRecordBytes rows put these first.
const QByteArray kNameM1 = "026d31" + QByteArray(28 * 2, '0');

}  // namespace

class TestMacroRecord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void buildsRecordBytes_data();
    void buildsRecordBytes();
    void holdsAtMostSeventyEvents();
    void cutsTheNameAtAWholeCharacter_data();
    void cutsTheNameAtAWholeCharacter();
    void readsEventList_data();
    void readsEventList();
    void readsNameUpToTheFirstZeroByte();
    void bytesRoundTrip();
};

void TestMacroRecord::initTestCase()
{
    // Fixes the locale codec to UTF-8 so the multibyte name cases do not depend on the machine's
    // locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestMacroRecord::init()
{
    // Resets the mouse-button names before each case. Rows such as "left click" and "count 3" use
    // "Left" and "Back" as names, and these globals decide how a name maps to a mouse event.
    g_MouseLeftName = "Left";
    g_MouseRightName = "Right";
    g_MouseMiddleName = "Middle";
    g_MouseBackName = "Back";
    g_MouseForwardName = "Forward";
}

void TestMacroRecord::buildsRecordBytes_data()
{
    QTest::addColumn<MacroItems>("items");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("A click") << MacroItems{Down("A"), Wait("20ms"), Up("A")}
                             << RecordBytes(kNameM1 + "02" "0001040014000000" "0101040000000000");
    QTest::newRow("left click") << MacroItems{Down("Left"), Wait("10ms"), Up("Left")}
                                << RecordBytes(kNameM1 + "02" "000401000a000000" "0104010000000000");
    QTest::newRow("long delay") << MacroItems{Down("A"), Wait("70000ms"), Up("RAlt")}
                                << RecordBytes(kNameM1 + "02" "0001040070110100" "0100400000000000");
    QTest::newRow("unknown name") << MacroItems{Down("Shift")} << RecordBytes(kNameM1 + "01" "0001000000000000");
    QTest::newRow("empty list") << MacroItems{} << RecordBytes(kNameM1 + "00");
}

void TestMacroRecord::buildsRecordBytes()
{
    QFETCH(MacroItems, items);
    QFETCH(QByteArray, bytes);
    // Starting from a record filled with 0xA5 means any byte the builder skips shows up in the
    // diff instead of matching zero padding.
    MacroRecord record = FilledRecord(0xA5);
    QVERIFY(BuildMacroRecord("m1", items, &record));
    QCOMPARE(BytesOf(record).toHex(' '), bytes.toHex(' '));
}

void TestMacroRecord::holdsAtMostSeventyEvents()
{
    MacroRecord record = EmptyMacroRecord();
    QVERIFY(BuildMacroRecord("m", Keys(70), &record));
    // Keys(70) holds 70 presses and 69 delays. Each delay is stored on the press before it, so 70
    // events fit and the last one keeps delay 0.
    QCOMPARE(int(record.Count), 0x46);
    QCOMPARE(int(record.Events[69].Code), 0x04);
    QCOMPARE(int(record.Events[68].Delay), 10);
    QCOMPARE(int(record.Events[69].Delay), 0);

    // 71 keys, or 70 keys with a trailing delay, would need a 71st event.
    for (const MacroItems &tooLong : {Keys(71), Keys(70) << Wait("10ms")}) {
        MacroRecord untouched = FilledRecord(0x5A);
        // A refused list must leave the record exactly as it was, byte for byte.
        QVERIFY(!BuildMacroRecord("m", tooLong, &untouched));
        QCOMPARE(BytesOf(untouched), BytesOf(FilledRecord(0x5A)));
    }
}

void TestMacroRecord::cutsTheNameAtAWholeCharacter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    const QString cjk = QString::fromUtf8("宏");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes, two UTF-16 units
    // The rows show the name field takes at most 30 UTF-8 bytes and is cut only between whole
    // characters. 11 three-byte characters (33 bytes) keep 10 (30 bytes). 28 ASCII plus a 4-byte
    // emoji (32 bytes) drops the emoji, while 26 plus the emoji (30 bytes) fits.
    QTest::newRow("11 CJK keep 10") << cjk.repeated(11) << cjk.repeated(10);
    QTest::newRow("31 ASCII keep 30") << QString(31, 'a') << QString(30, 'a');
    QTest::newRow("pair over the end") << QString(28, 'a') + emoji << QString(28, 'a');
    QTest::newRow("pair fits") << QString(26, 'a') + emoji << QString(26, 'a') + emoji;
}

void TestMacroRecord::cutsTheNameAtAWholeCharacter()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    MacroRecord record = EmptyMacroRecord();
    QVERIFY(BuildMacroRecord(name, {Down("A")}, &record));
    QCOMPARE(int(record.NameLength), kept.toUtf8().size());
    QCOMPARE(QByteArray(record.Name, record.NameLength), kept.toUtf8());
    QCOMPARE(ReadMacroRecord(record).name, kept);
    QCOMPARE(int(record.Count), 1);  // the byte after the name field is untouched by the name
}

void TestMacroRecord::readsEventList_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<MacroItems>("items");
    QTest::newRow("count 0") << 0 << MacroItems{};
    QTest::newRow("count 1") << 1 << MacroItems{Down("A")};
    QTest::newRow("count 3") << 3 << MacroItems{Down("A"), Wait("10ms"), Up("RAlt"), Wait("70000ms"), Down("Back")};
}

void TestMacroRecord::readsEventList()
{
    QFETCH(int, count);
    QFETCH(MacroItems, items);
    MacroRecord record = EmptyMacroRecord();
    record.Count = uint8_t(count);
    // All three events are always filled, and Count alone decides how many are read. With count 1
    // only the first press comes back; its delay of 10 is dropped because it follows the last
    // event read.
    record.Events[0] = MacroEvent{0, kKindKeyboard, 0x04, 10};
    record.Events[1] = MacroEvent{1, kKindModifier, 0x40, 70000};
    record.Events[2] = MacroEvent{0, kKindMouse, 0x08, 0};
    QCOMPARE(ReadMacroRecord(record).items, items);
}

void TestMacroRecord::readsNameUpToTheFirstZeroByte()
{
    // The name length byte counts more than the name holds, and a zero byte follows the first two
    // characters. The reader stops at that zero.
    const QByteArray bytes = RecordBytes("05" "61620063640000" + QByteArray(23 * 2, '0') + "c8");
    const MacroRecord record = LoadRecord(reinterpret_cast<const uint8_t *>(bytes.constData()));
    const UploadedMacro macro = ReadMacroRecord(record);
    QCOMPARE(macro.name, QString("ab"));
    // Count 200: only the 70 event slots are read (zero events: "", delays 0).
    QCOMPARE(macro.items.size(), 70 + 69);
    QCOMPARE(macro.items.last(), Down(""));
    QCOMPARE(macro.items.at(1), Wait("0ms"));
}

void TestMacroRecord::bytesRoundTrip()
{
    QByteArray bytes(kMacroRecordSize, '\0');
    // The multiplier 37 is odd, so each 256-byte stretch holds every byte value once. Any field
    // loaded or stored at the wrong offset or byte order then fails the comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    const MacroRecord record = LoadRecord(reinterpret_cast<const uint8_t *>(bytes.constData()));
    QCOMPARE(BytesOf(record), bytes);
    // Event 0 at byte 32: the code is little-endian.
    QCOMPARE(int(record.Events[0].Code), (uchar(bytes[35]) << 8) | uchar(bytes[34]));
}

VOGM_TEST_MAIN(TestMacroRecord)
#include "tst_macrorecord.moc"
