// The pages' scrolling parts sideways, through the real main window and the
// simulated default world. Each part keeps its content where it stands
// sideways whatever has the focus: Tab, walked through every control of the
// page that takes it, moves no content sideways (a scroll area scrolls to
// show the control Tab focuses, bar or no bar), nor does a wheel turned
// sideways; a part without a sideways scroll bar has nothing to scroll
// sideways at all.

#include "dialog.h"
#include "dialogmain.h"
#include "macrofile.h"
#include "programwindow.h"
#include "testsupport.h"
#include "worldfixtures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

const QString kReceiverMouse = QStringLiteral("0xFF14");  // m2, with the receiver options
const QString kCableMouse = QStringLiteral("0xFF01");     // m1

QList<QAbstractScrollArea *> ScrollingParts(const QWidget *page)
{
    QList<QAbstractScrollArea *> parts;
    for (QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisibleTo(page))
            parts << area;
    }
    return parts;
}

// Where the content of each scrolling part of `page` stands sideways: a
// scroll area's content widget by its place on the page, any other scrolling
// view (a list) by its sideways scroll position.
QStringList SidewaysPlaces(const QWidget *page)
{
    QStringList places;
    for (const QAbstractScrollArea *area : ScrollingParts(page)) {
        const auto *scrollArea = qobject_cast<const QScrollArea *>(area);
        if (scrollArea && scrollArea->widget())
            places << area->objectName() + " content at x " + QString::number(scrollArea->widget()->mapTo(page, QPoint()).x());
        else
            places << area->objectName() + " scrolled " + QString::number(area->horizontalScrollBar()->value());
    }
    return places;
}

// The scrolling parts that have no sideways bar and could still be scrolled
// sideways, with how far.
QStringList SidewaysScrollWithoutBar(const QWidget *page)
{
    QStringList parts;
    for (const QAbstractScrollArea *area : ScrollingParts(page)) {
        const int range = area->horizontalScrollBar()->maximum();
        if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && range != 0)
            parts << area->objectName() + " by " + QString::number(range);
    }
    return parts;
}

// The controls below `widget` that Tab gives the focus to.
QSet<QWidget *> TabStops(const QWidget *widget)
{
    QSet<QWidget *> stops;
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(widget) && child->isEnabled()
            && !child->focusProxy())
            stops.insert(child);
    }
    return stops;
}

QString Describe(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName();
}

}  // namespace

class TestPageFocus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void contentStaysInPlaceWhereverTheFocusIs_data();
    void contentStaysInPlaceWhereverTheFocusIs();

private:
    // The page of the device page that `navigationButton` shows, on the
    // device `pid` opened afresh from the device list, with the window active.
    QWidget *OpenPage(const QString &pid, const QString &navigationButton, const QString &pageClass);

    DialogMain *m_window = nullptr;
};

void TestPageFocus::initTestCase()
{
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    // A macro, so that the button page lists macros rather than asking for one.
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    QFile macro(MacroFile::Folder() + QStringLiteral("/focus.ini"));
    QVERIFY(macro.open(QIODevice::WriteOnly));
    macro.write("1\n0x04 1 0\n10ms\n0x04 1 1\n");
    macro.close();
    m_window = new DialogMain;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window, TestSupport::kHangGuardMs));
}

void TestPageFocus::cleanupTestCase()
{
    delete m_window;
    m_window = nullptr;
}

QWidget *TestPageFocus::OpenPage(const QString &pid, const QString &navigationButton, const QString &pageClass)
{
    if (!TestSupport::BackToList(m_window) || !TestSupport::OpenTile(m_window, pid))
        return nullptr;
    // The keys go where the window system sends them: to the focus of the
    // active window.
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window, TestSupport::kHangGuardMs))
        return nullptr;
    Dialog *device = m_window->DevicePage();
    QTest::mouseClick(device->findChild<QToolButton *>(navigationButton), Qt::LeftButton);
    for (QWidget *child : device->findChildren<QWidget *>()) {
        if (QLatin1String(child->metaObject()->className()) == pageClass && child->isVisible())
            return child;
    }
    return nullptr;
}

void TestPageFocus::contentStaysInPlaceWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("navigationButton");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QStringList>("clicks");  // on the page before the look
    QTest::addColumn<bool>("tabbable");       // the page has controls Tab focuses

    QTest::newRow("settings, receiver options shown")
        << kReceiverMouse << "FormSetting" << "FormSetting" << QStringList() << true;
    QTest::newRow("settings, cable mouse") << kCableMouse << "FormSetting" << "FormSetting" << QStringList() << true;
    QTest::newRow("buttons") << kReceiverMouse << "ButtonMain" << "Buttoninterface" << QStringList() << false;
    QTest::newRow("buttons, function list")
        << kReceiverMouse << "ButtonMain" << "Buttoninterface" << QStringList{"RightKey"} << false;
    // Each list the function list opens beside it.
    for (const char *list : {"DPI_7", "DPI_11", "DPI_13", "DPI_9", "DPI_12", "DPI_4", "DPI_10"}) {
        QTest::addRow("buttons, function list and %s", list)
            << kReceiverMouse << "ButtonMain" << "Buttoninterface" << QStringList{"RightKey", list} << false;
    }
    QTest::newRow("macros") << kReceiverMouse << "MacroButton" << "Macro" << QStringList() << false;
    QTest::newRow("sensor") << kReceiverMouse << "SensorButton" << "Sensor" << QStringList() << false;
}

void TestPageFocus::contentStaysInPlaceWhereverTheFocusIs()
{
    QFETCH(QString, pid);
    QFETCH(QString, navigationButton);
    QFETCH(QString, pageClass);
    QFETCH(QStringList, clicks);
    QFETCH(bool, tabbable);
    QWidget *page = OpenPage(pid, navigationButton, pageClass);
    QVERIFY(page);
    for (const QString &name : clicks)
        QTest::mouseClick(page->findChild<QToolButton *>(name), Qt::LeftButton);
    QVERIFY(TestSupport::Settled());
    // The scroll areas take their sizes from the layout requests of the show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QStringList places = SidewaysPlaces(page);
    QCOMPARE(!TabStops(page).isEmpty(), tabbable);

    // Once round the window's focus chain: every stop of the page, and the
    // window's others between.
    const int presses = TabStops(m_window).size() + 1;
    QSet<QWidget *> reached;
    QWidget *first = nullptr;
    for (int press = 0; press < presses; ++press) {
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        const QString focused = focus ? Describe(focus) : QStringLiteral("nothing");
        QVERIFY2(SidewaysPlaces(page) == places,
                 qPrintable("with the focus on " + focused + ": " + SidewaysPlaces(page).join(", ")));
        if (!focus || focus == page || !page->isAncestorOf(focus))
            continue;
        if (focus == first)
            break;
        if (!first)
            first = focus;
        reached.insert(focus);
    }
    // Counted after the walk: of a group of exclusive boxes, Tab stops at the
    // checked one only, once the focus has been in the group.
    QStringList missed;
    for (const QWidget *stop : TabStops(page) - reached)
        missed << Describe(stop);
    QVERIFY2(missed.isEmpty(), qPrintable("Tab never reached " + missed.join(", ")));

    // A wheel turned sideways (a tilt wheel, a touchpad) over each part.
    for (QAbstractScrollArea *area : ScrollingParts(page)) {
        for (const int notches : {-1, 1}) {
            TestSupport::TurnWheel(area->viewport(), area->viewport()->rect().center(), notches, Qt::Horizontal);
            QVERIFY2(SidewaysPlaces(page) == places,
                     qPrintable("wheel sideways over " + area->objectName() + ": " + SidewaysPlaces(page).join(", ")));
        }
    }
    const QStringList scrollable = SidewaysScrollWithoutBar(page);
    QVERIFY2(scrollable.isEmpty(), qPrintable("sideways without a bar: " + scrollable.join(", ")));
}

VOGM_TEST_MAIN(TestPageFocus)
#include "tst_pagefocus.moc"
