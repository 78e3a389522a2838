/*
 * Checks the ConfigIni and MacroIni singletons. ConfigIni reads a Config.ini that initTestCase
 * writes into a temporary folder and hands to UseFileForTesting, so initTestCase must run before
 * every other slot. Base64 values are decoded only for a fixed set of key names, and lists split
 * on commas with each item decoded on its own. Colours fall back to ConfigIni::FallbackColor when
 * the list cannot give three numbers, and missing keys or groups give empty text, an empty list or
 * zero. The MacroIni slots work on the real default path, and QtTest runs them in declared order,
 * so the file is emptied before values are written to it.
 */
#include "configini.h"
#include "macroini.h"
#include "paths.h"
#include "coretestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

// Reading Config.ini and Macro.ini through their singletons, with a fixture
// Config.ini in place of the shipped one.
class TestConfigIni : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valueDecodesOnlyTheIdentityKeys_data();
    void valueDecodesOnlyTheIdentityKeys();
    void codedValueDiffersFromItsStoredText();
    void listItemsAreDecodedOneByOne();
    void missingKeyGivesEmptyTextAndEmptyList();
    void colourFallsBackWhenTheListCannotGiveOne_data();
    void colourFallsBackWhenTheListCannotGiveOne();
    void advancedItemCountsAMissingItemAsHidden();
    void twoThreadsReadAtOnce();
    void freshMacroIniGivesEmptyLanguage();
    void macroIniWritesTheChoiceAtOnce();

private:
    // Holds the fixture Config.ini for the whole run, since every slot after initTestCase reads
    // the path handed to UseFileForTesting.
    QTemporaryDir m_dir;
};

namespace {

// Gives the coded form of a value, so the fixture can pair each stored text with the decoded text
// that Value should return.
QByteArray B64(const char *text)
{
    return QByteArray(text).toBase64();
}

// One fixture key: its group and name, the bytes written to the file, and what Value should
// return. A null expected means the stored text must come back unchanged.
struct FixtureValue {
    const char *group;
    const char *key;
    QByteArray stored;
    const char *expected;
};

const QList<FixtureValue> &Fixture()
{
    // A function-local static, so the list is built once and shared by initTestCase, which writes
    // it, and the data function, which checks it.
    static const QList<FixtureValue> values = {
        {"Option", "VID", B64("0xFF5C"), "0xFF5C"},
        {"Option", "CID", B64("18"), "18"},
        {"Option", "DeviceTotal", "MTg=", "MTg="},  // looks like Base64, is not a coded key
        {"Drive1", "MID", "MTI=", "MTI="},
        {"Drive1", "Sensor", B64("AB 12\n"), "AB12"},
        {"Drive1", "CID", B64("7"), "7"},  // coded names are decoded in every group
        {"Drive1", "MM", B64("VOM-M1 \n"), "VOM-M1"},
        {"Drive2", "D4M", B64("R-4K"), "R-4K"},
        {"Drive2", "Mm", B64("x"), nullptr},  // names compare exactly: stays coded
    };
    return values;
}

}  // namespace

void TestConfigIni::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Checked before UseFileForTesting moves the singleton away from the default path.
    QCOMPARE(ConfigIni::DefaultPath(), Paths::AppFolder() + "/usersetting/Config.ini");
    QMap<QString, QStringList> groups;
    // QMap keeps its keys sorted, so the groups are written as Drive1, Drive2, Option, each with
    // its keys in the order they were added.
    for (const FixtureValue &v : Fixture())
        groups[v.group] << QString("%1=%2").arg(v.key, QString::fromLatin1(v.stored));
    // Wireless_PID holds two coded items, and the second decodes with inner spaces and a newline.
    // Like Sensor's "AB 12\n" becoming AB12, the list must strip them to give 0xFF12. DecodeBase64
    // on its own keeps spaces, as codedValueDiffersFromItsStoredText shows.
    groups["Option"] << "Wireless_PID=" + B64("0xFF11") + "," + B64("0x FF 12\n")
                     << "LabelColor=10,20,30" << "ButtonColor=10,20" << "SliderColor=a,b,c"
                     << "ComboxTextColor=300,0,0";
    // DPIColor holds two colours as six numbers, so index 0 gives 1,2,3 and index 1 gives 4,5,6.
    // Adveanced=1 has a single item, so its index 1 is missing.
    groups["Drive1"] << "DPIColor=1,2,3,4,5,6" << "Adveanced=1";
    groups["Drive2"] << "Adveanced=0,3";
    QString content;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        content += "[" + it.key() + "]\n" + it.value().join("\n") + "\n";
    const QString path = m_dir.path() + "/Config.ini";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
    file.close();
    // From here every ConfigIni call in the process reads this file, including the reads from
    // other threads in twoThreadsReadAtOnce.
    ConfigIni::GetInstance()->UseFileForTesting(path);
}

void TestConfigIni::valueDecodesOnlyTheIdentityKeys_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    for (const FixtureValue &v : Fixture()) {
        // A null expected stands for the stored text. Drive2/Mm differs from the coded name MM
        // only in case, so it must come back still coded.
        const QString expected = v.expected ? QString::fromUtf8(v.expected) : QString::fromLatin1(v.stored);
        QTest::addRow("%s/%s", v.group, v.key) << v.group << v.key << expected;
    }
}

void TestConfigIni::valueDecodesOnlyTheIdentityKeys()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ConfigIni::GetInstance()->Value(group, key), expected);
}

void TestConfigIni::codedValueDiffersFromItsStoredText()
{
    const QString vid = ConfigIni::GetInstance()->Value("Option", "VID");
    QCOMPARE(vid, QString("0xFF5C"));
    // The file holds the Base64 form, so this inequality shows that Value decoded it rather than
    // passing the text through.
    QVERIFY(vid != QString::fromLatin1(B64("0xFF5C")));
    // IntValue converts the decoded text, here giving 18.
    QCOMPARE(ConfigIni::GetInstance()->IntValue("Option", "CID"), 18);
    QCOMPARE(ConfigIni::DecodeBase64(QString::fromLatin1(B64("a b"))), QString("a b"));
}

void TestConfigIni::listItemsAreDecodedOneByOne()
{
    // Each comma-separated item is decoded separately, and its whitespace is dropped.
    QCOMPARE(ConfigIni::GetInstance()->ValueList("Option", "Wireless_PID"),
             QStringList({"0xFF11", "0xFF12"}));
    // An uncoded list comes back as stored.
    QCOMPARE(ConfigIni::GetInstance()->ValueList("Drive2", "Adveanced"), QStringList({"0", "3"}));
}

void TestConfigIni::missingKeyGivesEmptyTextAndEmptyList()
{
    ConfigIni *config = ConfigIni::GetInstance();
    QCOMPARE(config->Value("Option", "Nothing"), QString(""));
    QVERIFY(config->ValueList("Option", "Nothing").isEmpty());
    QCOMPARE(config->Value("Drive9", "MM"), QString(""));  // coded key, missing group
    QVERIFY(config->ValueList("Drive9", "USB_PID").isEmpty());
    // A missing value read as an integer gives 0 rather than an error.
    QCOMPARE(config->IntValue("Drive9", "MID"), 0);
}

void TestConfigIni::colourFallsBackWhenTheListCannotGiveOne_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("expected");
    // The failing rows take their expected colour from FallbackColor itself. The test therefore
    // checks that the fallback is used, not which colour it is.
    QTest::newRow("three numbers") << "Option" << "LabelColor" << 0 << QColor(10, 20, 30);
    QTest::newRow("two numbers") << "Option" << "ButtonColor" << 0 << ConfigIni::FallbackColor("ButtonColor");
    QTest::newRow("not numbers") << "Option" << "SliderColor" << 0 << ConfigIni::FallbackColor("SliderColor");
    QTest::newRow("out of range") << "Option" << "ComboxTextColor" << 0
                                  << ConfigIni::FallbackColor("ComboxTextColor");
    QTest::newRow("missing") << "Option" << "ComboxBackGroundColor" << 0
                             << ConfigIni::FallbackColor("ComboxBackGroundColor");
    // Index n reads numbers 3n to 3n+2 of the list. Index 1 of 1,2,3,4,5,6 is 4,5,6, and index 2
    // would need numbers past the sixth.
    QTest::newRow("second level colour") << "Drive1" << "DPIColor" << 1 << QColor(4, 5, 6);
    QTest::newRow("level past the list") << "Drive1" << "DPIColor" << 2 << ConfigIni::FallbackColor("DPIColor");
}

void TestConfigIni::colourFallsBackWhenTheListCannotGiveOne()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(QColor, expected);
    ConfigIni *config = ConfigIni::GetInstance();
    // Every row, the fallback rows included, must name a valid colour.
    QVERIFY(expected.isValid());
    QCOMPARE(config->Color(group, key, index), expected);
    // ColorTriple and RgbText must describe the same colour as Color. For example, LabelColor
    // gives 10,20,30 and rgb(10,20,30).
    const QString triple = QString("%1,%2,%3").arg(expected.red()).arg(expected.green()).arg(expected.blue());
    QCOMPARE(config->ColorTriple(group, key, index), triple);
    QCOMPARE(config->RgbText(group, key, index), "rgb(" + triple + ")");
}

void TestConfigIni::advancedItemCountsAMissingItemAsHidden()
{
    ConfigIni *config = ConfigIni::GetInstance();
    // AdvancedItem returns the list item at the index, or -1 when the index is past the list,
    // negative, or the group is missing.
    QCOMPARE(config->AdvancedItem("Drive1", 0), QString("1"));
    QCOMPARE(config->AdvancedItem("Drive1", 1), QString("-1"));
    QCOMPARE(config->AdvancedItem("Drive2", 1), QString("3"));
    QCOMPARE(config->AdvancedItem("Drive7", 0), QString("-1"));
    QCOMPARE(config->AdvancedItem("Drive2", -1), QString("-1"));
}

void TestConfigIni::twoThreadsReadAtOnce()
{
    // Atomic, because all three threads increment it concurrently.
    std::atomic<int> wrong{0};
    auto reader = [&wrong] {
        // 3000 rounds per thread give the readers many chances to overlap on the singleton.
        for (int i = 0; i < 3000; ++i) {
            ConfigIni *config = ConfigIni::GetInstance();
            if (config->Value("Option", "VID") != QLatin1String("0xFF5C"))
                ++wrong;
            if (config->ValueList("Option", "Wireless_PID").size() != 2)
                ++wrong;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // The test thread reads as well, so three readers run at once.
    reader();
    first.join();
    second.join();
    QCOMPARE(wrong.load(), 0);
}

void TestConfigIni::freshMacroIniGivesEmptyLanguage()
{
    // Macro.ini lives in Paths::BaseFolder, not in the usersetting folder that Config.ini uses.
    QCOMPARE(MacroIni::DefaultPath(), Paths::BaseFolder() + "/Macro.ini");
    QVERIFY(QDir().mkpath(Paths::BaseFolder()));
    // Creates or truncates Macro.ini to an empty file, so both reads below find no groups.
    QFile file(MacroIni::DefaultPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(MacroIni::GetInstance()->Value("Language", "Language"), QString(""));
    QVERIFY(MacroIni::GetInstance()->ValueList("AutoStart", "Enable").isEmpty());
}

void TestConfigIni::macroIniWritesTheChoiceAtOnce()
{
    MacroIni *macro = MacroIni::GetInstance();
    // SetValue must reach the disk before it returns: a separate QSettings opened straight
    // afterwards already finds the value.
    macro->SetValue("Language", "Language", "3");
    macro->SetValue("AutoStart", "Enable", "1");
    QSettings onDisk(MacroIni::DefaultPath(), QSettings::IniFormat);
    QCOMPARE(onDisk.value("Language/Language").toString(), QString("3"));
    QCOMPARE(macro->Value("Language", "Language"), QString("3"));
    // Remove clears the key both in the singleton's reads and in the file.
    macro->Remove("AutoStart", "Enable");
    QCOMPARE(macro->Value("AutoStart", "Enable"), QString(""));
    QSettings again(MacroIni::DefaultPath(), QSettings::IniFormat);
    QVERIFY(!again.contains("AutoStart/Enable"));
}

VOGM_TEST_MAIN(TestConfigIni)
#include "tst_configini.moc"
