// The reader of driver_sensor.h: one fixture with a line per reading rule,
// read as it is (LF) and with CRLF line ends; and the shipped file.
#include "sensordescription.h"
#include "coretestsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The fixture path is put together at compile time from VOGM_FIXTURE_DIR.
const QString kFixture = QStringLiteral(VOGM_FIXTURE_DIR "/driver_sensor_rules.h");

// An unknown field name returns a marker that no expected value equals. A mistyped key therefore
// fails instead of passing as an empty field.
QString SupportText(const SensorSupport &support, const QString &field)
{
    if (field == QLatin1String("ModeSel")) return support.ModeSel;
    if (field == QLatin1String("LodCal")) return support.LodCal;
    if (field == QLatin1String("Ripple")) return support.Ripple;
    if (field == QLatin1String("FixLine")) return support.FixLine;
    if (field == QLatin1String("MotionSync")) return support.MotionSync;
    if (field == QLatin1String("MousepadCal")) return support.MousepadCal;
    return QStringLiteral("<no such field>");
}

// "absent", or the value of the first define of that name.
QString FirstDefine(const SensorDescription &description, const QString &name)
{
    // indexOf finds the first match, so a duplicated define reports its earliest value:
    // SENSOR_3950_DPI_400 gives 8, not the later 9.
    const int at = description.DefineNames.indexOf(name);
    return at < 0 ? QStringLiteral("absent") : QString::number(description.DefineValues.at(at));
}

}  // namespace

class TestSensorDescription : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The CRLF copy lives in m_dir and is removed together with it when the test object is
    // destroyed.
    QString m_crlfFixture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile source(kFixture);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray content = source.readAll();
        // The fixture must be pure LF. Otherwise the replacement below would turn an existing
        // "\r\n" into "\r\r\n".
        QVERIFY(!content.contains('\r'));
        content.replace("\n", "\r\n");
        m_crlfFixture = m_dir.filePath(QStringLiteral("driver_sensor_crlf.h"));
        QFile crlf(m_crlfFixture);
        QVERIFY(crlf.open(QIODevice::WriteOnly));
        // crlf is closed and flushed when it goes out of scope at the end of initTestCase, before
        // any test reads the file.
        crlf.write(content);
    }

    void readsEachRule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");  // "support" or "define"
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        struct Case { const char *tag, *kind, *key, *expected; };
        // "absent" means no define of that name was read, while "0" means it was read with value
        // 0. The two are kept apart, for example in "commented 0x10 gives 0" against "define
        // without value ignored".
        const Case cases[] = {
            {"later support line replaces, first word free", "support", "ModeSel", "3950,S100"},
            {"token inside a longer word", "support", "LodCal", "3950,3395"},
            {"define name holding a token is a support line", "support", "Ripple", "0x08"},
            {"... and not a define", "define", "SENSOR_SUPPORT_RIPPLE_DPI_400", "absent"},
            {"support line without value field ignored", "support", "FixLine", ""},
            {"runs of spaces make no parts", "support", "MotionSync", "3395"},
            {"support text is the second TAB field", "support", "MousepadCal", "S100"},
            {"0x08 gives 8, first of duplicates", "define", "SENSOR_3950_DPI_400", "8"},
            {"commented 16 gives 16", "define", "SENSOR_3950_DPI_800", "16"},
            {"commented 0x10 gives 0", "define", "SENSOR_3950_DPI_1600", "0"},
            {"decimal value", "define", "SENSOR_DECIMAL", "42"},
            {"second TAB after the value not taken", "define", "SENSOR_TRAILING_FIELD", "absent"},
            {"TAB instead of space: one part", "define", "SENSOR_ONE_PART", "absent"},
            {"first word must be #define", "define", "SENSOR_NOT_DEFINE", "absent"},
            {"commented define with any first word", "define", "SENSOR_ANY_WORD", "12"},
            {"define without value ignored", "define", "SENSOR_NO_VALUE", "absent"},
            {"value that is no number gives 0", "define", "SENSOR_NOT_NUMBER", "0"},
            {"comment with spaces: too many parts", "define", "SENSOR_SPACED_COMMENT", "absent"},
            {"last line without line end not taken", "define", "SENSOR_LAST_LINE", "absent"},
        };
        // Every case runs against both files, so the line ends must not change any result.
        const QPair<const char *, QString> files[] = {{"LF", kFixture}, {"CRLF", m_crlfFixture}};
        for (const auto &file : files) {
            for (const Case &c : cases) {
                QTest::addRow("%s: %s", file.first, c.tag)
                    << file.second << c.kind << c.key << c.expected;
            }
        }
    }

    void readsEachRule()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const SensorDescription description = ReadSensorDescription(file);
        // kind picks the lookup: a support field of the description, or the first define of a
        // name.
        const QString actual = kind == QLatin1String("support") ? SupportText(description.Support, key)
                                                                : FirstDefine(description, key);
        QCOMPARE(actual, expected);
    }

    void keepsDefinesInFileOrderWithDuplicates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("LF") << kFixture;
        QTest::newRow("CRLF") << m_crlfFixture;
    }

    void keepsDefinesInFileOrderWithDuplicates()
    {
        QFETCH(QString, file);
        const SensorDescription description = ReadSensorDescription(file);
        // Defines keep the order of the file. A repeated name appears again at its own place, so
        // the duplicate SENSOR_3950_DPI_400 comes last.
        QCOMPARE(description.DefineNames,
                 QStringList({"SENSOR_3950_DPI_400", "SENSOR_3950_DPI_800", "SENSOR_3950_DPI_1600",
                              "SENSOR_DECIMAL", "SENSOR_ANY_WORD", "SENSOR_NOT_NUMBER",
                              "SENSOR_3950_DPI_400"}));
        // The values run parallel to the names. The later SENSOR_3950_DPI_400 keeps its own value,
        // 9.
        QCOMPARE(description.DefineValues, QList<int>({8, 16, 0, 42, 12, 0, 9}));
    }

    void missingFileGivesNothing()
    {
        // A file that does not exist gives empty lists and empty support texts, not an error.
        const SensorDescription description = ReadSensorDescription(m_dir.filePath(QStringLiteral("none.h")));
        QVERIFY(description.DefineNames.isEmpty());
        QVERIFY(description.DefineValues.isEmpty());
        QVERIFY(description.Support.ModeSel.isEmpty());
        QVERIFY(description.Support.LodCal.isEmpty());
        QVERIFY(description.Support.Ripple.isEmpty());
    }

    // The installed file: what each sensor offers, and a code for every 50 DPI
    // of the 3950 from 50 to 1600.
    void shippedFileDescribesTheThreeSensors()
    {
        QCOMPARE(SensorDescriptionPath(), TestSupport::AppFolder() + QStringLiteral("/driver_sensor.h"));
        const SensorDescription description = ReadInstalledSensorDescription();
        const SensorSupport &s = description.Support;
        // Every support text must list both the 3950 and the 3395. The S100 is listed only in
        // Ripple and FixLine.
        for (const QString &text : {s.ModeSel, s.LodCal, s.Ripple, s.FixLine, s.MotionSync, s.MousepadCal}) {
            QVERIFY2(SensorSupport::Lists(text, QStringLiteral("3950")), qPrintable(text));
            QVERIFY2(SensorSupport::Lists(text, QStringLiteral("3395")), qPrintable(text));
        }
        QVERIFY(SensorSupport::Lists(s.Ripple, QStringLiteral("S100")));
        QVERIFY(SensorSupport::Lists(s.FixLine, QStringLiteral("S100")));
        for (const QString &text : {s.ModeSel, s.LodCal, s.MotionSync, s.MousepadCal})
            QVERIFY2(!SensorSupport::Lists(text, QStringLiteral("S100")), qPrintable(text));

        QStringList expectedNames;
        QList<int> expectedValues;
        // There are 32 expected defines, one per 50 DPI. The value is dpi / 50 - 1, so 50 gives 0,
        // 400 gives 7 and 1600 gives 31. The file must hold no other define.
        for (int dpi = 50; dpi <= 1600; dpi += 50) {
            expectedNames << QStringLiteral("SENSOR_3950_DPI_%1").arg(dpi);
            expectedValues << dpi / 50 - 1;
        }
        QCOMPARE(description.DefineNames, expectedNames);
        QCOMPARE(description.DefineValues, expectedValues);
    }

    void shippedFileEndsEveryLine()
    {
        QFile file(SensorDescriptionPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // The last line must end with a line end, because the reader drops a last line without
        // one, as the fixture case "last line without line end not taken" shows.
        QVERIFY(content.endsWith('\n'));
        QVERIFY(!content.contains('\r'));
    }
};

VOGM_TEST_MAIN(TestSensorDescription)
#include "tst_sensordescription.moc"
