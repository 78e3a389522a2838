// The three on/off panels in both layouts, the sensor page's and the mirrored
// one of the alternative panels: a click writes the state the toggle now
// shows, in the panel's own byte, once; setting the toggle from an image
// writes nothing; each layout has its form.

#include "onoffpanel.h"
#include "onoffpanelsb.h"
#include "panelfixture.h"
#include "testsupport.h"

#include "devicestate.h"
#include "globals.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <memory>

using namespace PanelFixture;

namespace {

// Reads the image with ReadImage and returns the byte at offset within the FlashDataMap's raw
// storage. The value goes through uint8_t, so it lies in 0..255 and compares directly with the
// byte values the tests expect.
int ImageByte(int offset)
{
    const FlashDataMap image = ReadImage();
    return uint8_t(reinterpret_cast<const char *>(&image)[offset]);
}

enum Kind { Ripple, Straight, Motion };
enum Layout { SensorPage, Mirrored };

struct KindFacts {
    const char *name;
    int offset;
    const char *labelText;
};
// Indexed by Kind, so the rows must stay in the order Ripple, Straight, Motion. name is the stem
// of the toggle's and the frame's object names, and offset is the image byte each panel's click
// must change.
const KindFacts kKinds[] = {
    {"RippeControl", 10, "波纹控制"},
    {"StraightLine", 9, "直线修正"},
    {"MotionSync", 7, "motion sync"},
};

// Each case picks the Mirrored class or the sensor-page class for one kind. The static_cast gives
// both arms of the conditional the common type OnOffPanel *, and any kind other than Ripple or
// Straight falls to the motion-sync pair.
OnOffPanel *MakePanel(int layout, int kind)
{
    switch (kind) {
    case Ripple:
        return layout == Mirrored ? static_cast<OnOffPanel *>(new RippeControlB) : new RippeControl;
    case Straight:
        return layout == Mirrored ? static_cast<OnOffPanel *>(new StraightLineB) : new StraightLine;
    default:
        return layout == Mirrored ? static_cast<OnOffPanel *>(new MotionSyncB) : new MotionSync;
    }
}

// Both layouts name their toggle after the kind with "_2" appended, e.g. "StraightLine_2". qFatal
// ends the whole run when it is missing, so callers never get a null pointer.
QToolButton *Toggle(OnOffPanel *panel, int kind)
{
    const QString name = QString::fromLatin1(kKinds[kind].name) + "_2";
    auto *toggle = panel->findChild<QToolButton *>(name);
    if (!toggle)
        qFatal("no toggle %s", qPrintable(name));
    return toggle;
}

// One row per layout and panel: the columns "layout" and "kind".
void AddPanelRows()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("kind");
    // Yields six rows named after the kind, with "B" added for the mirrored layout, e.g.
    // "MotionSync" and "MotionSyncB".
    for (int layout : {SensorPage, Mirrored}) {
        for (int kind : {Ripple, Straight, Motion})
            QTest::addRow("%s%s", kKinds[kind].name, layout == Mirrored ? "B" : "") << layout << kind;
    }
}

}  // namespace

class TestOnOffPanels : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before every data row, so each row begins from what OpenMouse sets up.
    void init() { OpenMouse(); }

    void clickWritesNewStateOnceInOwnByte_data() { AddPanelRows(); }
    void clickWritesNewStateOnceInOwnByte()
    {
        QFETCH(int, layout);
        QFETCH(int, kind);
        const int offset = kKinds[kind].offset;
        auto *panel = MakePanel(layout, kind);
        Page page(panel);
        // The byte starts at 0 and the toggle unchecked, so the first click must move both to 1.
        // Without the seed the stored byte could already hold 1, and the change list would be
        // empty.
        SeedByte(offset, 0);
        panel->SetChecked(false);
        QToolButton *toggle = Toggle(panel, kind);

        const QByteArray before = StoredImage();
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QCOMPARE(ImagesSent(), 1);
        // Only the panel's own offset may differ from the snapshot, e.g. byte 9 for StraightLine.
        QCOMPARE(ChangedBytes(before, StoredImage()), QList<int>{offset});
        QCOMPARE(StoredByte(offset), 1);

        // The second click puts the byte back to 0. A second image goes out, yet the stored image
        // again equals the snapshot taken before the first click.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(ImagesSent(), 2);
        QCOMPARE(ChangedBytes(before, StoredImage()), QList<int>());
    }

    void settingOrDisallowedClickWritesNothing_data() { AddPanelRows(); }
    void settingOrDisallowedClickWritesNothing()
    {
        QFETCH(int, layout);
        QFETCH(int, kind);
        auto *panel = MakePanel(layout, kind);
        Page page(panel);
        QToolButton *toggle = Toggle(panel, kind);

        // Setting the toggle in both directions must move the button without sending. The final
        // count of zero covers these calls as well as the click.
        panel->SetChecked(true);
        QVERIFY(toggle->isChecked());
        panel->SetChecked(false);
        QVERIFY(!toggle->isChecked());

        // With the write gate closed, the click still flips the toggle on screen, but no image is
        // sent.
        g_WritesAllowed = 0;
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());  // the screen follows the user all the same
        QCOMPARE(ImagesSent(), 0);
    }

    void offlineClickWritesNothingAndNotifiesOnce_data() { AddPanelRows(); }
    void offlineClickWritesNothingAndNotifiesOnce()
    {
        QFETCH(int, layout);
        QFETCH(int, kind);
        const int offset = kKinds[kind].offset;
        auto *panel = MakePanel(layout, kind);
        Page page(panel);
        panel->SetChecked(false);
        // The byte is read before the mouse is unplugged and compared after the click, showing
        // that the refused write left it unchanged.
        const int imageByte = ImageByte(offset);
        UnplugMouse();
        // The spy is made after UnplugMouse, so it counts only the notice the click raises, which
        // must be exactly one.
        std::unique_ptr<QSignalSpy> notices(OfflineNoticeSpy());

        QTest::mouseClick(Toggle(panel, kind), Qt::LeftButton);
        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(notices->count(), 1);
        QCOMPARE(ImageByte(offset), imageByte);
        QVERIFY(!Toggle(panel, kind)->isChecked());  // back to what the mouse holds
    }

    void formTextsAndPictures_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("frameName");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("toggleAt");
        QTest::addColumn<QRect>("labelAt");
        QTest::addColumn<int>("labelAlignment");
        // Each kind gets a sensor-page row and a mirrored row. The sensor page's is 275 by 31 with
        // the toggle at the left and the label from x 40. The mirrored one is 204 by 31 with the
        // label from x 0 to 160 and the toggle at x 165.
        for (int kind : {Ripple, Straight, Motion}) {
            const QString name = QString::fromLatin1(kKinds[kind].name);
            // The sensor page's: the toggle first, the label after it aligned left.
            QTest::addRow("%s", kKinds[kind].name)
                << int(SensorPage) << kind << name << QSize(275, 31) << QRect(0, 0, 36, 18) << QRect(40, 0, 232, 31)
                << int(Qt::AlignLeft | Qt::AlignTop);
            // Mirrored: the label first, aligned right, the toggle after it.
            QTest::addRow("%sB", kKinds[kind].name)
                << int(Mirrored) << kind << name + "B" << QSize(204, 31) << QRect(165, 0, 36, 18)
                << QRect(0, 0, 161, 31) << int(Qt::AlignRight | Qt::AlignTop);
        }
    }
    void formTextsAndPictures()
    {
        QFETCH(int, layout);
        QFETCH(int, kind);
        QFETCH(QString, frameName);
        QFETCH(QSize, size);
        QFETCH(QRect, toggleAt);
        QFETCH(QRect, labelAt);
        QFETCH(int, labelAlignment);
        auto *panel = MakePanel(layout, kind);
        Page page(panel);
        QCOMPARE(panel->objectName(), frameName);
        QCOMPARE(panel->size(), size);
        QToolButton *toggle = Toggle(panel, kind);
        QCOMPARE(toggle->geometry(), toggleAt);
        QCOMPARE(toggle->focusPolicy(), Qt::NoFocus);
        auto *label = panel->findChild<QLabel *>("label");
        QVERIFY(label);
        QCOMPARE(label->geometry(), labelAt);
        QCOMPARE(int(label->alignment()), labelAlignment);
        QCOMPARE(label->text(), QString::fromUtf8(kKinds[kind].labelText));
        // The setters replace the default label text and add a tool tip, and both must reach the
        // same QLabel.
        panel->SetLabelText("Ripple");
        panel->SetLabelToolTip("Smooths the path");
        QCOMPARE(label->text(), QString("Ripple"));
        QCOMPARE(label->toolTip(), QString("Smooths the path"));
        QCOMPARE(MissingPictures(panel), QStringList());
        // Only the motion-sync panel is shot checked. Mirrored shots are named "onoffb-" plus the
        // frame name, e.g. "onoffb-RippeControlB", and the others "onoff-" plus the toggle name,
        // e.g. "onoff-RippeControl_2".
        panel->SetChecked(kind == Motion);
        QVERIFY(page.Shoot(layout == Mirrored ? "onoffb-" + frameName : "onoff-" + toggle->objectName()));
    }
};

VOGM_TEST_MAIN(TestOnOffPanels)
#include "tst_onoffpanels.moc"
