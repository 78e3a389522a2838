// The report-rate panel in both layouts, the sensor page's row of buttons and
// the alternative one-row check boxes: each rate's code in image byte 0, the
// high/low signal to the sensor page only after the mouse took the rate, the
// link classes, and each layout's form.

#include "panelfixture.h"
#include "sensorrate.h"
#include "sensorrateb.h"
#include "testsupport.h"

#include "globals.h"
#include "postmsg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <memory>

using namespace PanelFixture;

namespace {

enum Layout { Buttons, Boxes };  // the sensor page's, the alternative one

// Indexes 0 to 6 run from 125 Hz to 8000 Hz, and Rate, Checked and the data rows all index
// kRateNames the same way.
constexpr int kRates = SensorRate::kRateCount;
const char *const kRateNames[kRates] = {"125HZ", "250HZ", "500HZ", "1000HZ", "2000HZ", "4000HZ", "8000HZ"};

// A report-rate panel of either layout, hosted on a page; the rates are
// buttons named "Button<rate>" in both.
class RatePanel
{
public:
    // Exactly one of buttons and boxes is created, and each forwarding method dispatches on
    // buttons. The page is built around the finished panel and kept for the RatePanel's lifetime.
    explicit RatePanel(int layout)
    {
        if (layout == Boxes)
            boxes = new SensorRateB;
        else
            buttons = new SensorRate;
        page = std::make_unique<Page>(Widget());
    }

    QWidget *Widget() const { return buttons ? static_cast<QWidget *>(buttons) : boxes; }
    void SetCurrentIndex(int index) { buttons ? buttons->SetCurrentIndex(index) : boxes->SetCurrentIndex(index); }
    void SetRateClass(int rateClass) { buttons ? buttons->SetRateClass(rateClass) : boxes->SetRateClass(rateClass); }
    void SetLabelText(const QString &text) { buttons ? buttons->SetLabelText(text) : boxes->SetLabelText(text); }

    QAbstractButton *Rate(int index) const
    {
        // In both layouts the object name is "Button" plus the rate name, e.g. "Button1000HZ".
        // qFatal stops the run when it is absent.
        const QString name = QStringLiteral("Button") + kRateNames[index];
        auto *rate = Widget()->findChild<QAbstractButton *>(name);
        if (!rate)
            qFatal("no %s", qPrintable(name));
        return rate;
    }
    void Click(int index) const { QTest::mouseClick(Rate(index), Qt::LeftButton); }
    QList<int> Checked() const
    {
        // Collects the index of every checked rate. The tests expect one element, or none before
        // any rate is set.
        QList<int> checked;
        for (int i = 0; i < kRates; ++i) {
            if (Rate(i)->isChecked())
                checked << i;
        }
        return checked;
    }
    // 2000, 4000 and 8000 Hz: 1 shown, 0 hidden.
    QString HighRatesShown() const
    {
        QString shown;
        // Indexes 4 to 6 are the high rates. Visibility is judged relative to the panel, so the
        // page need not be shown.
        for (int i = 4; i < kRates; ++i)
            shown += Rate(i)->isVisibleTo(Widget()) ? '1' : '0';
        return shown;
    }

    std::unique_ptr<Page> page;

private:
    SensorRate *buttons = nullptr;
    SensorRateB *boxes = nullptr;
};

const char *LayoutName(int layout)
{
    return layout == Boxes ? "boxes" : "buttons";
}

void AddLayoutColumn()
{
    QTest::addColumn<int>("layout");
}

void AddLayoutRows()
{
    AddLayoutColumn();
    for (int layout : {Buttons, Boxes})
        QTest::newRow(LayoutName(layout)) << layout;
}

}  // namespace

class TestSensorRate : public QObject
{
    Q_OBJECT

private slots:
    void init() { OpenMouse(); }

    void clickWritesCodeThenSignalsRateKind_data()
    {
        AddLayoutColumn();
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        // The rate codes written to byte 0, one per index: 125 Hz writes 8, 1000 Hz writes 1, 2000
        // Hz writes 16 and 8000 Hz writes 64. kind is 1 for index 4 and up, 2000 Hz and above, and
        // 0 below.
        const int codes[kRates] = {8, 4, 2, 1, 16, 32, 64};
        for (int layout : {Buttons, Boxes}) {
            for (int row = 0; row < kRates; ++row)
                QTest::addRow("%s, %s", LayoutName(layout), kRateNames[row])
                    << layout << row << codes[row] << (row >= 4 ? 1 : 0);
        }
    }
    void clickWritesCodeThenSignalsRateKind()
    {
        QFETCH(int, layout);
        QFETCH(int, row);
        QFETCH(int, code);
        QFETCH(int, kind);
        RatePanel panel(layout);
        // Byte 0 is seeded to 0, which equals no rate code, so every click changes exactly that
        // byte.
        SeedByte(0, 0);
        QSignalSpy hide(PostMsg::GetInstance(), &PostMsg::SigHideModel);
        const QByteArray before = StoredImage();

        panel.Click(row);
        QCOMPARE(panel.Checked(), QList<int>{row});
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(ChangedBytes(before, StoredImage()), QList<int>{0});
        QCOMPARE(StoredByte(0), code);
        // The signal's first argument carries the kind, and the signal fires once per accepted
        // write.
        QCOMPARE(hide.count(), 1);
        QCOMPARE(hide.at(0).at(0).toInt(), kind);

        // The rate already checked sends again.
        panel.Click(row);
        QCOMPARE(panel.Checked(), QList<int>{row});
        QCOMPARE(ImagesSent(), 2);
        QCOMPARE(hide.count(), 2);
    }

    void refusedWritesSignalNothing_data()
    {
        AddLayoutColumn();
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("notices");
        for (int layout : {Buttons, Boxes}) {
            QTest::addRow("%s, cable pulled", LayoutName(layout)) << layout << true << 1;
            QTest::addRow("%s, writes not allowed", LayoutName(layout)) << layout << false << 0;
        }
    }
    void refusedWritesSignalNothing()
    {
        QFETCH(int, layout);
        QFETCH(bool, offline);
        QFETCH(int, notices);
        RatePanel panel(layout);
        // 1000 Hz is checked first, so the refused click on 8000 Hz moves away from a different
        // rate.
        panel.SetCurrentIndex(3);
        if (offline)
            UnplugMouse();
        else
            g_WritesAllowed = 0;
        // Both spies are made after the gate is closed, so they count only what the click causes.
        // That is one offline notice when unplugged, none when writes are merely disallowed, and
        // never the hide signal.
        QSignalSpy hide(PostMsg::GetInstance(), &PostMsg::SigHideModel);
        std::unique_ptr<QSignalSpy> offlineNotices(OfflineNoticeSpy());

        panel.Click(6);
        QCOMPARE(panel.Checked(), QList<int>{6});  // stays as the user left it
        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(offlineNotices->count(), notices);
        QCOMPARE(hide.count(), 0);
    }

    void setCurrentIndexChecksWithoutSending_data() { AddLayoutRows(); }
    void setCurrentIndexChecksWithoutSending()
    {
        QFETCH(int, layout);
        RatePanel panel(layout);
        QSignalSpy hide(PostMsg::GetInstance(), &PostMsg::SigHideModel);
        // A new panel has no rate checked.
        QCOMPARE(panel.Checked(), QList<int>());
        for (int step = 0; step < 2 * kRates; ++step) {  // up the rates, then down again
            // Steps 0 to 6 give rows 0 to 6, and steps 7 to 13 give 6 down to 0 (step 7 gives 13 -
            // 7 = 6). So each rate is set after its lower neighbour and again after its higher
            // one.
            const int row = step < kRates ? step : 2 * kRates - 1 - step;
            panel.SetCurrentIndex(row);
            QCOMPARE(panel.Checked(), QList<int>{row});
        }
        panel.SetCurrentIndex(2);
        // 7 and -1 fall outside the seven rates and leave 500 Hz, index 2, checked. None of these
        // calls sends or signals.
        panel.SetCurrentIndex(7);
        panel.SetCurrentIndex(-1);
        QCOMPARE(panel.Checked(), QList<int>{2});
        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(hide.count(), 0);
    }

    void rateClassShowsTheLinksHighRates_data()
    {
        AddLayoutColumn();
        QTest::addColumn<int>("rateClass");
        QTest::addColumn<QString>("shown");  // 2000, 4000, 8000 Hz
        for (int layout : {Buttons, Boxes}) {
            // Class 0 hides all three high rates, class 1 shows 2000 and 4000 Hz, class 2 shows
            // only 2000 Hz, and class 3 shows all three.
            QTest::addRow("%s, class 0", LayoutName(layout)) << layout << 0 << "000";
            QTest::addRow("%s, class 1", LayoutName(layout)) << layout << 1 << "110";
            QTest::addRow("%s, class 2", LayoutName(layout)) << layout << 2 << "100";
            QTest::addRow("%s, class 3", LayoutName(layout)) << layout << 3 << "111";
        }
    }
    void rateClassShowsTheLinksHighRates()
    {
        QFETCH(int, layout);
        QFETCH(int, rateClass);
        QFETCH(QString, shown);
        RatePanel panel(layout);
        QCOMPARE(panel.HighRatesShown(), QString("111"));
        // 8000 Hz is checked before the class is set, to show that hiding it does not uncheck it.
        panel.SetCurrentIndex(6);
        panel.SetRateClass(rateClass);
        QCOMPARE(panel.HighRatesShown(), shown);
        // The four low rates stay visible under every class.
        for (int i = 0; i < 4; ++i)
            QVERIFY(panel.Rate(i)->isVisibleTo(panel.Widget()));
        // Unknown classes change nothing.
        panel.SetRateClass(4);
        panel.SetRateClass(-1);
        QCOMPARE(panel.HighRatesShown(), shown);
        QCOMPARE(panel.Checked(), QList<int>{6});  // hidden or not
    }

    void formTextsAndPictures_data()
    {
        AddLayoutColumn();
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("texts");
        // The buttons layout places 125 Hz at (0, 51) with size 74 by 26, and the boxes layout at
        // (100, 7) with size 101 by 20. 8000 Hz therefore sits at x 600 or at x 700.
        QTest::addColumn<QRect>("firstRate");  // 125 Hz; each next one 100 pixels to the right
        QTest::addColumn<QString>("shot");
        QTest::newRow("buttons") << int(Buttons) << QSize(725, 82)
                                 << QStringList{"125Hz", "250Hz", "500Hz", "1000Hz", "2000Hz", "4000Hz", "8000Hz"}
                                 << QRect(0, 51, 74, 26) << "sensorrate";
        QTest::newRow("boxes") << int(Boxes) << QSize(820, 38)
                               << QStringList{"125HZ", "250HZ", "500HZ", "1000HZ", "2000HZ", "4000HZ", "8000HZ"}
                               << QRect(100, 7, 101, 20) << "sensorrateb";
    }
    void formTextsAndPictures()
    {
        QFETCH(int, layout);
        QFETCH(QSize, size);
        QFETCH(QStringList, texts);
        QFETCH(QRect, firstRate);
        QFETCH(QString, shot);
        RatePanel panel(layout);
        QCOMPARE(panel.Widget()->size(), size);
        for (int i = 0; i < kRates; ++i) {
            QCOMPARE(panel.Rate(i)->text(), texts.at(i));
            // translated(100 * i, 0) checks the fixed 100-pixel spacing between neighbouring
            // rates.
            QCOMPARE(panel.Rate(i)->geometry(), firstRate.translated(100 * i, 0));
        }
        auto *label = panel.Widget()->findChild<QLabel *>("label");
        // The default caption is compared as written before SetLabelText replaces it.
        QCOMPARE(label->text(), QString("回报率"));
        panel.SetLabelText("Polling rate");
        QCOMPARE(label->text(), QString("Polling rate"));
        QCOMPARE(MissingPictures(panel.Widget()), QStringList());
        // The shot shows class 1, which hides 8000 Hz, with 1000 Hz checked.
        panel.SetRateClass(1);
        panel.SetCurrentIndex(3);
        QVERIFY(panel.page->Shoot(shot));
    }
};

VOGM_TEST_MAIN(TestSensorRate)
#include "tst_sensorrate.moc"
