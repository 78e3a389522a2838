/*
 * Exercises the program's custom widgets one behaviour at a time: the slider that jumps to a
 * press, the combo box that remembers its index from before its popup, the tool button that clicks
 * on the press, the tile that reports the number in its name, the hand cursor of the link button,
 * the combo theme's style sheet and popup list, the staged progress bar, the wheel guard, picture
 * dressing and the picture cache's decoding ahead. TestWidgets is a QtTest object whose slots run
 * in their declared order, many fed by a matching _data function of rows. Small helpers in
 * anonymous namespaces send raw mouse events, find the progress bar's timers by name, build a
 * window for the wheel rows and write one-colour pictures. main either runs the prefetch child
 * body, when its environment variable is set, or isolates the user folders, fixes the DPI at 96
 * and runs the whole class.
 */
#include "combotheme.h"
#include "mybutton.h"
#include "myconmbobox.h"
#include "myprogressbar.h"
#include "myslider.h"
#include "mytoolbutton.h"
#include "mytoolbuttonenter.h"
#include "picturecache.h"
#include "picturedress.h"
#include "programwindow.h"
#include "startup.h"
#include "testsupport.h"
#include "wheelguard.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// Counts the slider's jump events reaching its parent.
class JumpCounter : public QWidget
{
public:
    // Number of MySlider::kJumpEventType events this parent has received; the slider tests expect
    // 1 after a jump and 0 when the press is ignored.
    int jumps = 0;

protected:
    // Counts the event and still hands it to QWidget::event, so the parent's usual handling is
    // unchanged.
    bool event(QEvent *event) override
    {
        if (event->type() == MySlider::kJumpEventType)
            ++jumps;
        return QWidget::event(event);
    }
};

// Delivers a press and its release straight to the widget with sendEvent, so both are handled
// before this returns, with no event loop and no window needed; the release carries no held
// buttons, as a real one does.
void Press(QWidget *widget, Qt::MouseButton button, const QPoint &pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Looks the timer up by object name among the bar's children; it gives null when no child has that
// name, so the progress tests depend on the bar naming its timers "SlowTimer" and "FastTimer".
QTimer *Timer(MyProgressBar &bar, const char *name)
{
    return bar.findChild<QTimer *>(QString::fromLatin1(name));
}

}  // namespace

// QtTest runs the private slots in the order they are declared here, which is why the font check
// comes first even though it is defined further down.
class TestWidgets : public QObject
{
    Q_OBJECT
private slots:
    // First: it looks at the fonts this process has opened.
    void placeholderItemsAreNotMeasured();
    void sliderJumpsToThePressedPosition_data();
    void sliderJumpsToThePressedPosition();
    void sliderWithoutWidthIgnoresThePress();
    void pressOnTheKnobTakesHoldWithoutAJump();

    void comboKeepsTheIndexFromBeforeThePopup();

    void toolButtonClicksOnThePress();
    void toolButtonIgnoresOtherButtons();

    void tileReportsTheIndexInItsName_data();
    void tileReportsTheIndexInItsName();

    void linkButtonShowsTheHandWhileHovered();

    void comboSheetFollowsTheTemplate_data();
    void comboSheetFollowsTheTemplate();
    void comboThemeInstallsThePopupList();

    void stageBounds_data();
    void stageBounds();
    void progressBeforeStartDoesNothing();
    void progressRunsToTheEnd();
    void progressCreepStopsBelowTheNextBound();

    void wheelGoesWhereItIsMeant_data();
    void wheelGoesWhereItIsMeant();

    void dressedWidgetDrawsThePictureOfItsState_data();
    void dressedWidgetDrawsThePictureOfItsState();
    void prefetchedPictureIsThePictureOnFile();
    void prefetchingEndsWithTheApplication();
};

// Each row gives a range, a slider width, a press x, the mouse button and the value the press must
// land on; for example, in 1 to 10 on a 151-pixel slider, x 75 gives 5 and the last pixel, x 150,
// gives 9, not the maximum.
void TestWidgets::sliderJumpsToThePressedPosition_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    // Stored as int because the row carries a Qt::MouseButton, which is cast back before the
    // press.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    QTest::newRow("middle") << 1 << 10 << 151 << 75 << int(Qt::LeftButton) << 5;
    QTest::newRow("left edge gives the minimum") << 1 << 10 << 151 << 0 << int(Qt::LeftButton) << 1;
    QTest::newRow("right edge stays inside") << 1 << 10 << 151 << 150 << int(Qt::LeftButton) << 9;
    QTest::newRow("right button jumps too") << 1 << 10 << 151 << 75 << int(Qt::RightButton) << 5;
    QTest::newRow("dpi range") << 50 << 32000 << 561 << 280 << int(Qt::LeftButton) << 15996;
}

void TestWidgets::sliderJumpsToThePressedPosition()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, button);
    QFETCH(int, expected);
    JumpCounter parent;
    MySlider slider(&parent);
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(minimum, maximum);
    // The knob stands at the far end from the press (a press on the knob
    // itself takes hold of it instead).
    slider.setValue(x < width / 2 ? maximum : minimum);
    // The width is set after the value but before the press, since the pressed position is read
    // against the slider's own width.
    slider.resize(width, 20);
    // Created after the setup, so the setValue above is not counted among the changes.
    QSignalSpy changed(&slider, &QSlider::valueChanged);

    Press(&slider, Qt::MouseButton(button), QPoint(x, 10));

    // One change, to the pressed point; nothing pages on while the button is held.
    QCOMPARE(slider.value(), expected);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toInt(), expected);
    QCOMPARE(TestSupport::RunningTimers(&slider), QStringList());
    // The jump is also announced to the parent, exactly once per press.
    QCOMPARE(parent.jumps, 1);
}

void TestWidgets::sliderWithoutWidthIgnoresThePress()
{
    JumpCounter parent;
    MySlider slider(&parent);
    slider.setRange(1, 10);
    slider.setValue(7);
    // A zero width leaves no span to map a press onto, so the press must neither change the value
    // nor send a jump event.
    slider.resize(0, 20);

    Press(&slider, Qt::LeftButton, QPoint(0, 10));

    QCOMPARE(slider.value(), 7);
    QCOMPARE(parent.jumps, 0);
}

// The popup list of a themed box lays out its items only once it is used (the
// box opens it), so placeholder texts in another script that the page replaces
// before that are never measured (and their font is never opened). Then the
// list is laid out as usual, with the theme's row height.
void TestWidgets::placeholderItemsAreNotMeasured()
{
    // Reads the process's own memory map (a Linux file) and looks for "CJK" in it, taken here as a
    // sign that a font file with that in its path has been mapped.
    const auto cjkFontOpen = [] {
        QFile maps("/proc/self/maps");
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("CJK");
    };
    // Must hold before anything in this process has drawn text in that script, which only this
    // first slot can count on.
    QVERIFY(!cjkFontOpen());
    QWidget page;
    auto *box = new MyConmboBox(&page);
    box->addItems({QString::fromUtf8("关闭"), QString::fromUtf8("常亮"), QString::fromUtf8("呼吸")});
    // Themes the box with a popup list of at most five visible rows, as
    // comboThemeInstallsThePopupList checks; the picture folder does not exist, so no pictures
    // load.
    ComboTheme::Apply(box, ComboTheme::Colors{Qt::white, Qt::darkGray, Qt::red}, "/nowhere/", ComboTheme::Ending::Plain,
                      true, 5);
    page.setStyleSheet("QWidget{border: 0px;}");  // a later style change, as the pages make
    const QStringList english{"Off", "Steady", "Breathing"};
    // The placeholders are replaced before the box is shown, as a page does before it is first
    // seen.
    for (int i = 0; i < english.size(); ++i)
        box->setItemText(i, english.at(i));
    QVERIFY(!cjkFontOpen());

    box->setGeometry(10, 10, 142, 26);
    page.resize(300, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, TestSupport::kHangGuardMs));
    // Showing and painting the closed box must not measure the popup's items either.
    QVERIFY(!cjkFontOpen());

    // The press opens the popup; the wait is needed because the popup is shown through the event
    // loop.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 13));
    QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), TestSupport::kHangGuardMs);
    for (int row = 0; row < english.size(); ++row)
        QCOMPARE(box->view()->visualRect(box->model()->index(row, 0)).height(), 25);
    // The view must at least fit the three rows at 25 pixels each.
    QVERIFY(box->view()->height() >= 3 * 25);
    QVERIFY(!cjkFontOpen());
    box->hidePopup();
}

// A press on the knob itself (a style-sheet knob, as the DPI panel has)
// moves nothing; only the release after a drag changes the value.
void TestWidgets::pressOnTheKnobTakesHoldWithoutAJump()
{
    JumpCounter parent;
    MySlider slider(&parent);
    slider.setOrientation(Qt::Horizontal);
    slider.setStyleSheet("QSlider:handle:horizontal{width: 5px; height: 50px; margin-top: -20px; "
                         "margin-bottom: -20px; background: red;}");
    slider.setRange(50, 32000);
    // Without tracking, a drag changes the value only on release, so a press alone must emit
    // nothing.
    slider.setTracking(false);
    slider.setValue(800);
    slider.resize(561, 20);
    // Polishes now so the style-sheet knob size is in force before its rectangle is measured
    // below.
    slider.ensurePolished();
    QSignalSpy changed(&slider, &QSlider::valueChanged);
    // The option is filled by hand from the slider's own state, so the style reports the knob
    // where the slider itself will draw it.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.sliderPosition = option.sliderValue = slider.value();
    // The press goes to the knob's centre as the style places it, whatever width and margins the
    // sheet gives it.
    const QPoint knob = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();

    Press(&slider, Qt::LeftButton, knob);

    QCOMPARE(slider.value(), 800);
    QCOMPARE(changed.count(), 0);
    // Taking hold of the knob is no jump, so the parent hears nothing.
    QCOMPARE(parent.jumps, 0);
}

void TestWidgets::comboKeepsTheIndexFromBeforeThePopup()
{
    MyConmboBox box;
    box.addItems({"zero", "one", "two"});
    box.resize(130, 30);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, TestSupport::kHangGuardMs));
    // PressIndex starts at the first item before any press.
    QCOMPARE(box.PressIndex, 0);

    box.setCurrentIndex(2);
    // Opening the popup by a press records the index current at that moment, 2.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(20, 15));
    QTRY_VERIFY_WITH_TIMEOUT(box.view()->isVisible(), TestSupport::kHangGuardMs);
    QCOMPARE(box.PressIndex, 2);

    // Pick another item in the popup: the remembered index stays.
    QAbstractItemView *view = box.view();
    // Up then Return picks item 1 in the popup, which changes the current index but must not touch
    // the remembered one.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), TestSupport::kHangGuardMs);
    QCOMPARE(box.currentIndex(), 1);
    QCOMPARE(box.PressIndex, 2);

    // A change by the wheel is no press.
    QWheelEvent wheel(QPointF(20, 15), box.mapToGlobal(QPoint(20, 15)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&box, &wheel);
    QCOMPARE(box.currentIndex(), 2);
    QCOMPARE(box.PressIndex, 2);
}

void TestWidgets::toolButtonClicksOnThePress()
{
    MyToolButton button;
    button.setCheckable(true);
    button.resize(164, 22);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button, TestSupport::kHangGuardMs));
    // Both signals are watched, since the button must click on the press and never report a
    // pressed signal.
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy pressed(&button, &QAbstractButton::pressed);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The click comes already on the press, before any release; its argument is false even though
    // the button ends up checked.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toBool(), false);
    QVERIFY(button.isChecked());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);  // no second click on release
    QVERIFY(button.isChecked());   // and the release does not toggle it back
    QVERIFY(pressed.isEmpty());

    clicked.clear();
    // A double click must add exactly one click whose argument is true, it must be the last one,
    // and the button must stay checked.
    QTest::mouseDClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!clicked.isEmpty());
    QCOMPARE(clicked.last().at(0).toBool(), true);
    int doubles = 0;
    for (const QList<QVariant> &args : clicked)
        doubles += args.at(0).toBool() ? 1 : 0;
    QCOMPARE(doubles, 1);
    QVERIFY(button.isChecked());
}

void TestWidgets::toolButtonIgnoresOtherButtons()
{
    MyToolButton button;
    button.setCheckable(true);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button, TestSupport::kHangGuardMs));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);

    // Press, release and double click with the right button must neither click nor check the
    // button.
    QTest::mousePress(&button, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseDClick(&button, Qt::RightButton, {}, QPoint(5, 5));

    QVERIFY(clicked.isEmpty());
    QVERIFY(!button.isChecked());
}

void TestWidgets::tileReportsTheIndexInItsName_data()
{
    QTest::addColumn<QString>("name");
    // Only a plain run of digits right after "btn" is reported; a missing number, letters, a minus
    // sign or an empty name report nothing.
    QTest::addColumn<int>("expected");  // -1: nothing is reported
    QTest::newRow("btn2") << "btn2" << 2;
    QTest::newRow("btn0") << "btn0" << 0;
    QTest::newRow("btn12") << "btn12" << 12;
    QTest::newRow("no number") << "btn" << -1;
    QTest::newRow("not a number") << "btnx" << -1;
    QTest::newRow("negative") << "btn-1" << -1;
    QTest::newRow("unnamed") << "" << -1;
}

void TestWidgets::tileReportsTheIndexInItsName()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    mytoolButtonEnter tile;
    tile.setObjectName(name);
    QSignalSpy entered(&tile, &mytoolButtonEnter::tileEntered);

    // Enter then leave; at most the enter may report, so the signal count must be exactly one for
    // valid names.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&tile, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tile, &leave);

    if (expected < 0) {
        QVERIFY(entered.isEmpty());
    } else {
        QCOMPARE(entered.count(), 1);
        QCOMPARE(entered.at(0).at(0).toInt(), expected);
    }
}

void TestWidgets::linkButtonShowsTheHandWhileHovered()
{
    MyButton button;
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    // The hand shows on enter and the arrow comes back on leave.
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
}

void TestWidgets::comboSheetFollowsTheTemplate_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("tail");
    // The three endings share the whole template and differ only in what follows the selection
    // colour, the closing of the item view rule and an optional disabled colour.
    QTest::newRow("plain") << int(ComboTheme::Ending::Plain) << QString("); }");
    QTest::newRow("disabled black") << int(ComboTheme::Ending::DisabledBlack)
                                    << QString("); }QComboBox:disabled{color: rgb(0, 0, 0);}");
    QTest::newRow("disabled grey") << int(ComboTheme::Ending::DisabledGrey)
                                   << QString("); }QComboBox:disabled{color: rgb(63, 63, 63);}");
}

void TestWidgets::comboSheetFollowsTheTemplate()
{
    QFETCH(int, ending);
    QFETCH(QString, tail);
    const ComboTheme::Colors colors{QColor(230, 230, 235), QColor(30, 31, 36), QColor(255, 122, 26)};
    const QString dir = "/opt/app/Picture/Sensor/";
    // Colours appear as rgb(r,g,b) with no spaces, and picture paths are the folder followed
    // directly by the file name, so the folder must end with a slash.
    const QString expected =
        "QComboBox{border: 1px solid gray; color: rgb(230,230,235); border-image: url(/opt/app/Picture/Sensor/"
        "ComboboxBack.png);}QComboBox::drop-down:button{border-radius:5px; background:rgb(30,31,36);} "
        "QComboBox::down-arrow{image: url(/opt/app/Picture/Sensor/Menu.png); right: 8px; }"
        "QComboBox::down-arrow:on{ image: url(/opt/app/Picture/Sensor/MenuClicked.png);}"
        "QComboBox QAbstractItemView::item{height:25px;}QComboBox QAbstractItemView {outline: 0px solid gray; "
        "border: 1px  solid gray;color: rgb(230,230,235); border-image: url(/opt/app/Picture/Sensor/"
        "ComboboxTextBack.png);selection-background-color: rgb(255,122,26"
        + tail;
    QCOMPARE(ComboTheme::StyleSheet(colors, dir, ComboTheme::Ending(ending)), expected);
}

void TestWidgets::comboThemeInstallsThePopupList()
{
    // Three distinct colours, so the selection colour, the third, can be told apart where it shows
    // up in the list rules.
    const ComboTheme::Colors colors{QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9)};
    MyConmboBox withPopup;
    ComboTheme::Apply(&withPopup, colors, "/p/", ComboTheme::Ending::Plain, true, 5);
    // With the popup option the box gets a QListView whose selected and hover rows take the
    // selection colour.
    auto *view = qobject_cast<QListView *>(withPopup.view());
    QVERIFY(view);
    QCOMPARE(view->styleSheet(),
             QString("QListView::item:selected{background-color: rgb(7,8,9);}"
                     "QListView::item:hover{background-color: rgb(7,8,9);}"));
    // The last argument of Apply becomes the number of visible rows.
    QCOMPARE(withPopup.maxVisibleItems(), 5);
    // The template, plus the rule that keeps the list below the box.
    QCOMPARE(withPopup.styleSheet(), ComboTheme::StyleSheet(colors, "/p/", ComboTheme::Ending::Plain)
                                         + "QComboBox{combobox-popup: 0;}");

    MyConmboBox plain;
    QAbstractItemView *original = plain.view();
    ComboTheme::Apply(&plain, colors, "/p/", ComboTheme::Ending::Plain, false, 0);
    // Without the popup option the box keeps its own view and Qt's default of ten visible rows.
    QCOMPARE(plain.view(), original);
    QCOMPARE(plain.maxVisibleItems(), 10);
}

void TestWidgets::stageBounds_data()
{
    // Each row lists stages plus one bounds from 0 to 100; zero stages are treated like one,
    // giving just 0 and 100, and 150 stages give 150 zeros before the final 100.
    QTest::addColumn<int>("stages");
    QTest::addColumn<QVector<int>>("bounds");
    QTest::newRow("3") << 3 << QVector<int>{0, 33, 66, 100};
    QTest::newRow("4") << 4 << QVector<int>{0, 25, 50, 75, 100};
    QTest::newRow("1") << 1 << QVector<int>{0, 100};
    QTest::newRow("0") << 0 << QVector<int>{0, 100};
    QVector<int> many(150, 0);
    many.append(100);
    QTest::newRow("150: all but the last stay at 0") << 150 << many;
}

void TestWidgets::stageBounds()
{
    QFETCH(int, stages);
    QFETCH(QVector<int>, bounds);
    QCOMPARE(MyProgressBar::BuildStageBounds(stages), bounds);
}

void TestWidgets::progressBeforeStartDoesNothing()
{
    MyProgressBar bar;
    // Before Start the bar reads 0.0%, and reports to it must change nothing and start no timer.
    QCOMPARE(bar.format(), QString("0.0%"));
    bar.mUpdate();
    bar.mUpdate();
    QCOMPARE(bar.value(), 0);
    QCOMPARE(bar.format(), QString("0.0%"));
    QVERIFY(!Timer(bar, "SlowTimer")->isActive());
    QVERIFY(!Timer(bar, "FastTimer")->isActive());
}

void TestWidgets::progressRunsToTheEnd()
{
    MyProgressBar bar;
    bar.Start(4, 100000);  // no creep during the test: only the stage ends move it
    QVERIFY(Timer(bar, "SlowTimer")->isActive());
    // One report for each of the four stages ends the last one.
    for (int i = 0; i < 4; ++i)
        bar.mUpdate();

    QVERIFY(!Timer(bar, "SlowTimer")->isActive());
    // The fast timer animates the bar to the end through the event loop, hence the waiting
    // compare; it then stops.
    QTRY_COMPARE_WITH_TIMEOUT(bar.format(), QString("100.0%"), TestSupport::kHangGuardMs);
    QCOMPARE(bar.value(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(!Timer(bar, "FastTimer")->isActive(), TestSupport::kHangGuardMs);

    // A fifth report and a stray slow tick leave the finished bar alone.
    bar.mUpdate();
    // Emits the slow timer's timeout signal by hand, as a stray tick arriving after the finish
    // would.
    QVERIFY(QMetaObject::invokeMethod(Timer(bar, "SlowTimer"), "timeout"));
    QCOMPARE(bar.value(), 100);
    QVERIFY(!Timer(bar, "FastTimer")->isActive());
}

void TestWidgets::progressCreepStopsBelowTheNextBound()
{
    MyProgressBar bar;
    // A second argument of 1 lets the slow creep run fast, where 100000 above kept it still.
    bar.Start(4, 1);
    // With four stages the first bound ahead is 25, and the creep must stop one below it, at 24.
    QTRY_COMPARE_WITH_TIMEOUT(bar.value(), 24, TestSupport::kHangGuardMs);
    QSignalSpy ticks(Timer(bar, "SlowTimer"), &QTimer::timeout);  // after the creep's own connection
    // Twenty more slow ticks must leave the bar at 24, so the creep is capped, not just slow.
    QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 20; }, TestSupport::kHangGuardMs));
    QCOMPARE(bar.value(), 24);
    QCOMPARE(bar.format(), QString("24.0%"));

    // Ending the first stage lets the creep go on up to 49, one below the next bound of 50.
    bar.mUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(bar.value(), 49, TestSupport::kHangGuardMs);

    // A new run starts over from 0.
    bar.Start(3, 100000);
    QCOMPARE(bar.value(), 0);
    QCOMPARE(bar.format(), QString("0.0%"));
}

namespace {

// A window with a combo box, a slider, a spin box and a menu, each once in a
// scroll area whose content scrolls, once in a scroll area whose content fits
// and once on a plain panel.
struct WheelWindow {
    QWidget window;
    // areas[0] scrolls its content and areas[1] does not; places holds both contents and then the
    // plain panel.
    QScrollArea *areas[2];
    QWidget *places[3];

    WheelWindow()
    {
        window.resize(600, 200);
        for (int i = 0; i < 2; ++i) {
            areas[i] = new QScrollArea(&window);
            areas[i]->setGeometry(200 * i, 0, 200, 200);
            auto *content = new QWidget;
            // The first content is 600 high in a 200-high area, so it scrolls; the second, 180
            // high, fits.
            content->resize(180, i == 0 ? 600 : 180);
            areas[i]->setWidget(content);
            places[i] = content;
        }
        places[2] = new QWidget(&window);
        places[2]->setGeometry(400, 0, 200, 200);
        for (QWidget *place : places) {
            auto *combo = new QComboBox(place);
            combo->setObjectName("combo");
            auto *menu = new QComboBox(place);
            menu->setObjectName("menu");
            for (QComboBox *box : {combo, menu}) {
                box->addItems({"a", "b", "c"});
                // No focus for these, so the rows test where the wheel goes without keyboard focus
                // getting involved.
                box->setFocusPolicy(Qt::NoFocus);
            }
            auto *slider = new QSlider(Qt::Horizontal, place);
            slider->setObjectName("slider");
            slider->setFocusPolicy(Qt::NoFocus);
            slider->setValue(50);
            auto *spin = new QSpinBox(place);
            spin->setObjectName("spin");
            // The spin box takes focus on a click, so one row can check a clicked spin box
            // separately.
            spin->setFocusPolicy(Qt::ClickFocus);
            spin->setValue(50);
            int y = 10;
            // Controls stack 40 pixels apart from y 10, so the last ends at 160, inside the
            // 180-pixel content.
            for (QWidget *control : std::initializer_list<QWidget *>{combo, menu, slider, spin}) {
                control->setGeometry(10, y, 150, 30);
                y += 40;
            }
        }
        // The guard is installed on the whole window, and only the boxes named "menu" are marked
        // as menus.
        WheelGuard::InstallOn(&window);
        for (QWidget *place : places)
            WheelGuard::MarkAsMenu(place->findChild<QComboBox *>("menu"));
    }

    // A combo gives its text, a spin box its number, and anything else is read as a slider, so it
    // must only be handed these three kinds.
    static QString Value(QWidget *control)
    {
        if (auto *combo = qobject_cast<QComboBox *>(control))
            return combo->currentText();
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            return QString::number(spin->value());
        return QString::number(static_cast<QSlider *>(control)->value());
    }
};

}  // namespace

void TestWidgets::wheelGoesWhereItIsMeant_data()
{
    // Unfocused controls in the scrolling area leave the wheel to the area; elsewhere they take
    // it; a clicked spin box keeps it; a menu never changes and only lets the scrolling area move.
    QTest::addColumn<int>("place");  // 0 scrolling area, 1 area that fits, 2 plain panel
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("controlChanges");
    QTest::addColumn<bool>("areaScrolls");
    for (const char *control : {"combo", "slider", "spin"}) {
        QTest::addRow("%s in a scrolling area", control) << 0 << control << false << false << true;
        QTest::addRow("%s in an area that fits", control) << 1 << control << false << true << false;
        QTest::addRow("%s on a plain panel", control) << 2 << control << false << true << false;
    }
    QTest::addRow("clicked spin box in a scrolling area") << 0 << "spin" << true << true << false;
    for (int place = 0; place < 3; ++place)
        QTest::addRow("menu at place %d", place) << place << "menu" << false << false << (place == 0);
}

void TestWidgets::wheelGoesWhereItIsMeant()
{
    QFETCH(int, place);
    QFETCH(QString, control);
    QFETCH(bool, focused);
    QFETCH(bool, controlChanges);
    QFETCH(bool, areaScrolls);

    WheelWindow fixture;
    fixture.window.show();
    // The window must be active for the click below to give the spin box focus.
    fixture.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window, TestSupport::kHangGuardMs));
    QWidget *target = fixture.places[place]->findChild<QWidget *>(control);
    if (focused) {
        // Clicks near the left edge at half height to give the spin box focus before the wheel
        // turns.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, target->height() / 2));
        QVERIFY(target->hasFocus());
    }
    const QString before = WheelWindow::Value(target);
    // Scrolled a little, with every control in view.
    QScrollBar *bar = fixture.areas[0]->verticalScrollBar();
    // The bar is always that of the scrolling area, so rows at the other places also check that
    // the wheel never reaches it; starting at 5 shows a move either way.
    bar->setValue(5);

    // One wheel step downward at the control's centre.
    TestSupport::TurnWheel(target, target->rect().center(), -1);
    QCOMPARE(WheelWindow::Value(target) != before, controlChanges);
    QCOMPARE(bar->value() != 5, areaScrolls);
}


namespace {

// A picture file of one colour.
QString SolidPicture(const QTemporaryDir &dir, const QString &name, const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    // Gives an empty path when the picture cannot be written.
    return image.save(path, "PNG") ? path : QString();
}

}  // namespace

// A dressed button shows its normal, hover or pressed picture as its state
// is, where its fit puts it, and nothing of its own painting; a state without
// a picture of its own shows the normal one, a missing picture nothing.
void TestWidgets::dressedWidgetDrawsThePictureOfItsState_data()
{
    // On a 30 by 30 button with 10 by 10 pictures, centring covers pixels 10 to 19, so (15,15) is
    // inside and (1,1) outside; top left covers 0 to 9, and stretching covers the whole button up
    // to (29,29).
    QTest::addColumn<QString>("state");  // normal, hover, pressed
    QTest::addColumn<int>("fit");
    QTest::addColumn<bool>("withStates");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");  // transparent: nothing drawn
    const int centre = int(PictureDress::Fit::Centre);
    const int topLeft = int(PictureDress::Fit::TopLeft);
    const int stretch = int(PictureDress::Fit::Stretch);
    QTest::newRow("normal, centred") << "normal" << centre << true << QPoint(15, 15) << QColor(Qt::red);
    QTest::newRow("centred leaves the edge") << "normal" << centre << true << QPoint(1, 1) << QColor(Qt::transparent);
    QTest::newRow("hover") << "hover" << centre << true << QPoint(15, 15) << QColor(Qt::green);
    QTest::newRow("pressed") << "pressed" << centre << true << QPoint(15, 15) << QColor(Qt::blue);
    QTest::newRow("pressed without its picture") << "pressed" << centre << false << QPoint(15, 15) << QColor(Qt::red);
    QTest::newRow("top left") << "normal" << topLeft << true << QPoint(1, 1) << QColor(Qt::red);
    QTest::newRow("top left leaves the rest") << "normal" << topLeft << true << QPoint(25, 25) << QColor(Qt::transparent);
    QTest::newRow("stretched to the corner") << "normal" << stretch << true << QPoint(29, 29) << QColor(Qt::red);
    QTest::newRow("missing picture") << "missing" << centre << true << QPoint(15, 15) << QColor(Qt::transparent);
}

void TestWidgets::dressedWidgetDrawsThePictureOfItsState()
{
    QFETCH(QString, state);
    QFETCH(int, fit);
    QFETCH(bool, withStates);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QSize pictureSize(10, 10);
    // Normal, hover and pressed, in that order; only the normal picture is always there.
    PictureDress::States pictures{SolidPicture(dir, "n.png", pictureSize, Qt::red), QString(), QString()};
    if (withStates) {
        pictures.hover = SolidPicture(dir, "h.png", pictureSize, Qt::green);
        pictures.pressed = SolidPicture(dir, "p.png", pictureSize, Qt::blue);
    }
    // Points the normal picture at a file that does not exist, so the button must draw nothing at
    // all.
    if (state == "missing")
        pictures.normal = dir.filePath("none.png");
    QToolButton button;
    button.setText("text");  // a button's own painting would show it
    button.resize(30, 30);
    PictureDress::Dress(&button, pictures, PictureDress::Fit(fit));
    QCOMPARE(PictureDress::PictureOf(&button), pictures.normal);
    if (state == "hover")
        button.setAttribute(Qt::WA_UnderMouse);
    if (state == "pressed")
        button.setDown(true);

    // Starts from full transparency, so any pixel the button does not paint reads as transparent.
    QImage shot(button.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    // Only DrawChildren is passed, so no window background is painted under the button.
    button.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(QColor::fromRgba(shot.pixel(probe)), expected);
}

// A picture decoded ahead on its own thread is the picture on file, handed
// out once and then kept; a picture that cannot be read stays null.
void TestWidgets::prefetchedPictureIsThePictureOnFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Colours change across the picture and its right half is half transparent, so a wrong decode
    // or a lost alpha would show in the comparison.
    QImage picture(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 6, y * 12, 200, x < 20 ? 255 : 128));
    const QString path = dir.filePath("picture.png");
    QVERIFY(picture.save(path, "PNG"));
    const QString missing = dir.filePath("missing.png");

    PictureCache::Prefetch({path, missing});
    const QPixmap first = PictureCache::Get(path);
    // Both sides are converted to the same premultiplied format, so only pixel values are
    // compared, not how they are stored.
    QCOMPARE(first.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // The same cache key means the same pixmap is handed out again, not decoded anew.
    QCOMPARE(PictureCache::Get(path).cacheKey(), first.cacheKey());
    QVERIFY(PictureCache::Get(missing).isNull());
    PictureCache::Prefetch({path});  // already decoded: nothing to do
    QCOMPARE(PictureCache::Get(path).cacheKey(), first.cacheKey());
}

namespace {

// Environment variable that makes main run the child body below instead of the tests.
const char kPrefetchRun[] = "VOGM_TEST_PREFETCH_RUN";

// The run of prefetchingEndsWithTheApplication: an application object that
// ends while a hundred large pictures are still being decoded ahead. Once it
// is gone, no decoding may go on: Qt has taken down its thread pool, which
// the conversion of a decoded picture uses.
int PrefetchUntilTheApplicationEnds(int &argc, char **argv)
{
    // The folder outlives the application scope, so the pictures stay on disk while the count is
    // taken.
    QTemporaryDir dir;
    {
        QApplication app(argc, argv);
        QImage picture(1600, 1000, QImage::Format_ARGB32);
        quint32 noise = 12345;  // noise, so that decoding the picture takes its time
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = (noise = noise * 1664525u + 1013904223u) | 0x80000000u;
        }
        const QString original = dir.filePath("picture.png");
        if (!picture.save(original, "PNG"))
            return 2;
        QStringList paths;
        for (int i = 0; i < 100; ++i) {
            paths << dir.filePath(QStringLiteral("copy%1.png").arg(i));
            // A hundred paths to one picture, made as links rather than written a hundred times.
            QFile::link(original, paths.last());
        }
        // The application object ends at the closing brace right after this, while the decoding is
        // still under way.
        PictureCache::Prefetch(paths);
    }
    // Exits 0 when no prefetch is left running, 1 when some is, and 2 earlier when the picture
    // could not be written.
    const int running = PictureCache::PrefetchesRunning();
    std::printf("prefetching threads left after the application: %d\n", running);
    return running == 0 ? 0 : 1;
}

}  // namespace

// Pictures still being decoded ahead when the application object ends are
// given up, and their thread ends with it; before, the thread went on into the
// process's exit and crashed there.
void TestWidgets::prefetchingEndsWithTheApplication()
{
    QByteArray output;
    // Runs this program again with the child variable, allowing four times the hang guard, and
    // shows the child's output if it fails.
    QVERIFY2(TestSupport::RunThisProgramAgain(kPrefetchRun, 4 * TestSupport::kHangGuardMs, &output), output.constData());
}

int main(int argc, char **argv)
{
    Startup::HandOverProductFolder();
    // The child branch comes before the folders are isolated and before any application object,
    // since the child builds and ends its own.
    if (qEnvironmentVariableIsSet(kPrefetchRun))
        return PrefetchUntilTheApplicationEnds(argc, argv);
    TestSupport::IsolateUserFolders();
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps text and row measurements, such as the 25-pixel rows, independent of
    // the screen the tests run on.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWidgets tc;
    return TestSupport::RunTest(&tc, argc, argv);
}

#include "tst_widgets.moc"
