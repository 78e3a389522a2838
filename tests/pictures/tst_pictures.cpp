/*
 * Checks the staged picture set against the table of pictures the forms load. It confirms that
 * each form folder's expected names match the table exactly. It confirms that each table entry is
 * staged under the application folder at its recorded size, is not blank, and equals a fresh
 * RenderPicture of the entry. It also confirms that each state variant differs visibly from its
 * base. Staged resolves an entry's file, Find looks an entry up by folder and name, and the two
 * pixel metrics serve the variant test and the compiled resource test. The battery outline and the
 * compiled title resource get their own pixel checks.
 */
#include "compiledresources.h"
#include "picturetable.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QtTest>

namespace {

// Loads an entry's staged file, resolved against the application folder; a missing or unreadable
// file yields a null image rather than an error.
QImage Staged(const PictureEntry &entry)
{
    return QImage(QDir(TestSupport::AppFolder()).filePath(entry.RelativePath()));
}

// Returns the first table entry that matches both folder and name, or null when none does; every
// caller checks the result with QVERIFY before using it.
const PictureEntry *Find(const QString &folder, const QString &name)
{
    for (const PictureEntry &entry : PictureTable())
        if (entry.folder == folder && entry.name == name)
            return &entry;
    return nullptr;
}

// Share of pixels whose colour or coverage differs clearly between the two
// pictures, compared over the smaller picture's area centred in the larger.
double ChangedShare(const QImage &a, const QImage &b)
{
    // Both pictures are brought to one premultiplied format, so pixel() reads comparable values
    // whatever format each file loaded in; premultiplied, a fully transparent pixel reads zero in
    // every channel, so colour hidden under transparency never counts as a change.
    const QImage one = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage two = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = qMin(one.width(), two.width());
    const int h = qMin(one.height(), two.height());
    // Centring example: comparing a 44x20 picture with a 40x20 one gives w = 40 and offsetOne =
    // (2, 0), trimming two columns from each side; with a 45-wide picture the offset is still 2,
    // so the extra odd column is dropped on the right.
    const QPoint offsetOne((one.width() - w) / 2, (one.height() - h) / 2);
    const QPoint offsetTwo((two.width() - w) / 2, (two.height() - h) / 2);
    int changed = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = one.pixel(offsetOne + QPoint(x, y));
            const QRgb q = two.pixel(offsetTwo + QPoint(x, y));
            // A pixel's difference is the largest of its four channel gaps, so one channel moving
            // by more than 40 of 255 is enough to count it as changed.
            const int difference = qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))),
                                        qMax(qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))));
            if (difference > 40)
                ++changed;
        }
    }
    // With an empty picture w * h is zero and 0.0 / 0 gives NaN, which then fails the caller's
    // share > 0.04 comparison.
    return double(changed) / (w * h);
}

// Largest single channel gap anywhere, compared in plain ARGB so colours are compared
// unpremultiplied; it walks only the first picture's size, so callers pass two pictures of the
// same size.
int MaxChannelDifference(const QImage &a, const QImage &b)
{
    const QImage one = a.convertToFormat(QImage::Format_ARGB32);
    const QImage two = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QRgb p = one.pixel(x, y);
            const QRgb q = two.pixel(x, y);
            worst = qMax(worst, qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))),
                                     qMax(qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q)))));
        }
    return worst;
}

}  // namespace

// QtTest runs each slot; every _data slot builds rows that the test slot of the same name then
// runs once per row.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void everyFormPictureIsInTheTable_data();
    void everyFormPictureIsInTheTable();
    void everyPictureIsStagedAtItsSize_data();
    void everyPictureIsStagedAtItsSize();
    void statesLookDifferent_data();
    void statesLookDifferent();
    void batteryLeavesRoomForTheLevelBar();
    void compiledTitleMatchesTheSet();
};

void TestPictures::everyFormPictureIsInTheTable_data()
{
    // The names the forms load, folder by folder (".png" left out), with the
    // number of pictures each folder holds.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("Dialog") << "Dialog"
                            << QStringList{"Logo", "Brand", "Grain", "Battery", "Charg", "Home", "HomeHover",
                                           "HomeChecked", "Sensor", "SensorHover", "SensorChecked", "Macro",
                                           "MacroHover", "MacroChecked", "Light", "LightHover", "LightChecked",
                                           "Setting", "SettingHover", "SettingClick", "Close", "CloseHover",
                                           "CloseClick", "Min", "MinHover", "MinClick", "PageChange",
                                           "PageChangeHover", "PageChangeClick"};
    QTest::newRow("DialogChange") << "DialogChange"
                                  << QStringList{"Close", "CloseHover", "CloseClick", "Min", "MinHover",
                                                 "MinClick", "Repair", "Right", "RightClick", "Left", "LeftClick",
                                                 "ComboboxBack", "Menu", "MenuClicked", "ComboboxTextBack", "Unknow",
                                                 "DisOnlin0", "OnLine0", "DisOnline", "OnLineUsb", "OnLineWifi",
                                                 "1KHz", "2KHz", "4KHz", "8KHz"};
    QTest::newRow("WarningDialog") << "WarningDialog"
                                   << QStringList{"BackGround", "Close", "CloseHover", "CloseClick", "Confirm",
                                                  "ConfirmClick", "CheckBoxCheck", "CheckBox", "ok_nr", "ok_enter"};
    QTest::newRow("Setting") << "Setting"
                             << QStringList{"Pair", "Picture", "CloseSecondPage", "CloseSecondPageHover",
                                            "CloseSecondPageClick", "BackSecondPage", "PairSuccess", "PairFail"};
    QTest::newRow("Sensor") << "Sensor"
                            << QStringList{"ComboboxBack", "Menu", "MenuClicked", "ComboboxTextBack",
                                           "CheckBoxChecked", "CheckBox", "Title", "Close", "Open", "Level",
                                           "LevelHover", "HuaKuai", "Reduce", "Add", "MinA", "MaxA", "MinB", "MaxB",
                                           "ReportRate", "ReportRateClick", "LOD", "LODCheck"};
    QTest::newRow("Buttoninterface")
        << "Buttoninterface"
        << QStringList{"mouse0", "CMenuTitle", "CMenuTitleChecked", "AMenuTitle", "AMenuTitleChecked",
                       "LabelNumber", "ComboboxBack", "Menu", "MenuClicked", "ComboboxTextBack", "Reset",
                       "ResetHover", "ResetClick", "NumberOrigin", "NumberHover", "NumberClick", "BMenuTitle",
                       "BMenuTitleChecked", "BMenuTitleB", "BMenuTitleCheckedB", "Config"};
    QTest::newRow("Macro") << "Macro"
                           << QStringList{"MacroDown", "MacroUp", "MacroTime", "Up", "Down", "ComboboxBack", "Menu",
                                          "MenuClicked", "ComboboxTextBack", "CheckBoxCheck", "CheckBox", "Button",
                                          "ButtonHover", "ButtonClick", "Record", "RecordHover", "Stop", "StopHover"};
    // Light's fourteen colour swatches, ColorA to ColorN, are appended by the loop below rather
    // than listed.
    QStringList light{"ComboboxBack", "Menu", "MenuClicked", "ComboboxTextBack", "HuaKuai", "Close", "Open",
                      "ColorBoard", "Reduce", "Add", "PreviewColor"};
    for (char c = 'A'; c <= 'N'; ++c)
        light << QStringLiteral("Color") + QChar(c);
    QTest::newRow("Light") << "Light" << light;
    QTest::newRow("FormSetting") << "FormSetting"
                                 << QStringList{"PariButton", "Title", "Mouse", "ComboboxBack", "Menu", "MenuClicked",
                                                "ComboboxTextBack", "CheckBox", "CheckBoxChecked", "CheckBoxCheck",
                                                "CheckBox2", "Picture", "Confirm", "WaitUpdate", "WaitUpdateHover"};
}

void TestPictures::everyFormPictureIsInTheTable()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    // Every name the table holds for this folder, in table order, with duplicates kept so the set
    // comparison below can spot them.
    QStringList inTable;
    for (const PictureEntry &entry : PictureTable())
        if (entry.folder == folder)
            inTable << entry.name;
    for (const QString &name : names)
        QVERIFY2(inTable.contains(name), qPrintable(folder + "/" + name + " is not drawn"));
    // All expected names present plus equal counts rules out extra table entries only when no name
    // repeats, which the next line checks.
    QCOMPARE(inTable.size(), names.size());
    QCOMPARE(QSet<QString>(inTable.begin(), inTable.end()).size(), inTable.size());  // no name twice
}

void TestPictures::everyPictureIsStagedAtItsSize_data()
{
    QTest::addColumn<int>("index");
    // One row per table entry, named by its relative path so a failure names the file; the row
    // carries only the index.
    for (int i = 0; i < PictureTable().size(); ++i)
        QTest::newRow(qPrintable(PictureTable().at(i).RelativePath())) << i;
}

void TestPictures::everyPictureIsStagedAtItsSize()
{
    QFETCH(int, index);
    const PictureEntry &entry = PictureTable().at(index);
    const QString path = QDir(TestSupport::AppFolder()).filePath(entry.RelativePath());
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path + " does not load"));
    QCOMPARE(image.size(), entry.size);

    // Something is drawn, and not one flat colour.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    // Sampling stops once three distinct colours are seen; two already pass, so large pictures are
    // seldom read in full.
    for (int y = 0; y < argb.height() && colours.size() < 3; ++y)
        for (int x = 0; x < argb.width() && colours.size() < 3; ++x)
            colours.insert(argb.pixel(x, y));
    QVERIFY2(colours.size() >= 2, qPrintable(path + " is blank"));

    // What was drawn is what is stored; a fully opaque picture is stored without alpha.
    const QImage drawn = RenderPicture(entry).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(argb == drawn, qPrintable(path + " differs from the drawing"));
    // Opaque only if every rendered pixel has alpha 255; the loops stop at the first pixel that
    // does not.
    bool opaque = true;
    for (int y = 0; y < drawn.height() && opaque; ++y)
        for (int x = 0; x < drawn.width() && opaque; ++x)
            opaque = qAlpha(drawn.pixel(x, y)) == 255;
    // A file that carries an alpha channel must have at least one pixel that is not fully opaque,
    // and a fully opaque drawing must be stored without one.
    QCOMPARE(image.hasAlphaChannel(), !opaque);
}

void TestPictures::statesLookDifferent_data()
{
    QTest::addColumn<int>("index");
    // Only entries naming a base in variantOf get a row; the base pictures themselves are not rows
    // here.
    for (int i = 0; i < PictureTable().size(); ++i)
        if (!PictureTable().at(i).variantOf.isEmpty())
            QTest::newRow(qPrintable(PictureTable().at(i).RelativePath())) << i;
}

void TestPictures::statesLookDifferent()
{
    QFETCH(int, index);
    const PictureEntry &variant = PictureTable().at(index);
    // The base is looked up only in the variant's own folder.
    const PictureEntry *base = Find(variant.folder, variant.variantOf);
    QVERIFY2(base, qPrintable(variant.variantOf + " is not in the table"));
    const double share = ChangedShare(Staged(*base), Staged(variant));
    // More than 4% of the compared pixels must change; on a 40x20 picture (800 pixels), 32 changed
    // gives exactly 0.04 and fails, while 33 passes.
    QVERIFY2(share > 0.04, qPrintable(QStringLiteral("%1 differs from %2 in only %3% of its pixels")
                                          .arg(variant.name, base->name)
                                          .arg(share * 100, 0, 'f', 1)));
}

void TestPictures::batteryLeavesRoomForTheLevelBar()
{
    // The program draws the level bar at (1, 1) to (38, 18) inside the outline.
    const PictureEntry *battery = Find("Dialog", "Battery");
    QVERIFY(battery);
    const QImage image = Staged(*battery).convertToFormat(QImage::Format_ARGB32);
    // The checked interior runs over x 2 to 37 and y 2 to 17, one pixel inside the bar's rectangle
    // on each side, and must be fully transparent there.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 38; ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    QVERIFY(qAlpha(image.pixel(0, 10)) > 100);   // left edge of the outline
    QVERIFY(qAlpha(image.pixel(41, 10)) > 100);  // the nub
}

void TestPictures::compiledTitleMatchesTheSet()
{
    // The compiled resources must be registered before the ":/" path below can be opened.
    LoadCompiledResources();
    const QImage compiled(":/sensor/Source/SensorImage/Title.png");
    QVERIFY(!compiled.isNull());
    // Sizes are compared first because MaxChannelDifference walks only the first image's size.
    QCOMPARE(compiled.size(), CompiledTitleEntry().size);
    // The committed resource is a copy of the drawn marker; redraw it with the
    // generator's --resource-title when the drawing changes.
    QVERIFY(MaxChannelDifference(compiled, RenderPicture(CompiledTitleEntry())) <= 8);
    // The staged FormSetting title must also be within 8 per channel of the compiled one, tying
    // the resource, the drawing and the staged set together.
    const PictureEntry *staged = Find("FormSetting", "Title");
    QVERIFY(staged);
    QVERIFY(MaxChannelDifference(compiled, Staged(*staged)) <= 8);
}

VOGM_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
