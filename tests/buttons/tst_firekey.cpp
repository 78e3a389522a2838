// The fire key: the dialog's clamping, ways out, look and texts, and the
// button page's DPI_6 opening it over the page at the row's values and
// writing the confirmed entry to the simulated mouse.

#include "buttoninterface.h"
#include "buttonpagesuite.h"
#include "firekey.h"
#include "globals.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "testsupport.h"

#include <QButtonGroup>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace ButtonPageKit;
using namespace PanelFixture;

namespace {


// Tests for the fire-key dialog, both on its own and as opened from the button page's DPI_6
// button. Each test gets a fresh page in init, shown and with the simulated mouse open. cleanup
// resets the global refresh flag and deletes the page. The dialog runs modally inside the click
// that opens it, so a test arms WhenDialogOpens before clicking. That helper waits until the
// dialog is the active modal window, then reads or changes the dialog and closes it with one of
// its buttons, which lets the click return so the test can check the page and the stored mouse
// image.
QSpinBox *Spin(QWidget *dialog, const char *name)
{
    return dialog->findChild<QSpinBox *>(QLatin1String(name));
}

// Runs `script` on the fire-key dialog once it is the modal window.
void WhenDialogOpens(QObject *owner, const std::function<void(FireKey *)> &script)
{
    // The timer fires every 10 ms until a FireKey is the active modal widget. It must be started
    // before the click, because the click blocks in the dialog's loop. Parenting it to the owner
    // ends it with the page if the dialog never opens.
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, script] {
        if (auto *dialog = qobject_cast<FireKey *>(QApplication::activeModalWidget())) {
            // The timer is stopped and scheduled for deletion before the script runs, so the
            // script runs at most once. deleteLater is used because this code is still inside the
            // timer's own slot.
            timer->stop();
            timer->deleteLater();
            // The script runs inside the modal loop. Unless it closes the dialog, the click that
            // opened it never returns.
            script(dialog);
        }
    });
    timer->start(10);
}

void Press(FireKey *dialog, const char *button)
{
    QTest::mouseClick(dialog->findChild<QToolButton *>(QLatin1String(button)), Qt::LeftButton);
}

}  // namespace

class TestFireKey : public ButtonPageSuite
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogClampsItsPresets_data();
    void dialogClampsItsPresets();
    void dialogLookAndEnglishTexts();

    void opensAtTheRowsValues_data();
    void opensAtTheRowsValues();
    void confirmedValuesReachTheMouse_data();
    void confirmedValuesReachTheMouse();
    void waysOutChangeNothing_data();
    void waysOutChangeNothing();
    void offlineOnlyClosesTheLists();
    void doubleClickWritesBeforeTheDialogOpens();

private:
    QString Page(const char *stack) const
    {
        // Returns the object name of the named stack's current page. The stack must exist, or this
        // dereferences null.
        return m_page->findChild<QStackedWidget *>(stack)->currentWidget()->objectName();
    }
    // Selects the row with its marker and opens the function list.
    void PrepareRow(const QString &marker);
    void PressFireKey() { QTest::mouseClick(Button("DPI_6"), Qt::LeftButton); }
};

void TestFireKey::init()
{
    // The page is shown and exposed so that mouse clicks land and mapToGlobal gives real screen
    // positions.
    m_page = new Buttoninterface(nullptr);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    OpenMouse();
}

void TestFireKey::cleanup()
{
    // offlineOnlyClosesTheLists sets this flag to 1. Without the reset, later tests would run with
    // the page counted as filling itself.
    g_ButtonRefreshing = 0;
    delete m_page;
    m_page = nullptr;
}

void TestFireKey::PrepareRow(const QString &marker)
{
    QTest::mouseClick(Button(marker), Qt::LeftButton);
    // The function list is shown by switching the stack directly, not by clicking through the
    // page.
    m_page->findChild<QStackedWidget *>("stackedWidget")->setCurrentWidget(m_page->findChild<QWidget *>("page_2"));
}

void TestFireKey::dialogClampsItsPresets_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shownInterval");
    QTest::addColumn<int>("shownCount");

    // The accepted ranges are 10 to 255 for the interval and 0 to 3 for the count. For example, 5
    // is shown as 10, -1 as 0, 300 as 255 and 9 as 3.
    QTest::newRow("below") << 5 << -1 << 10 << 0;
    QTest::newRow("above") << 300 << 9 << 255 << 3;
    QTest::newRow("inside") << 200 << 0 << 200 << 0;
}

void TestFireKey::dialogClampsItsPresets()
{
    QFETCH(int, interval);
    QFETCH(int, count);
    QFETCH(int, shownInterval);
    QFETCH(int, shownCount);

    FireKey dialog;
    // These are the defaults, 10 and 3, before any value is set.
    QCOMPARE(Spin(&dialog, "Time")->value(), 10);
    QCOMPARE(Spin(&dialog, "Count")->value(), 3);
    dialog.SetInterval(interval);
    dialog.SetCount(count);
    QCOMPARE(Spin(&dialog, "Time")->value(), shownInterval);
    QCOMPARE(Spin(&dialog, "Count")->value(), shownCount);
    // Only OK takes the values.
    QCOMPARE(dialog.IntervalValue, 10);
    QCOMPARE(dialog.CountValue, 3);
}

void TestFireKey::dialogLookAndEnglishTexts()
{
    FireKey dialog;
    // The Qt::Window bit is masked off, and the remaining flags are compared as one number.
    QCOMPARE(int(dialog.windowFlags() & ~Qt::WindowType(Qt::Window)), 0x6C12);
    QCOMPARE(dialog.size(), QSize(406, 170));
    QCOMPARE(MissingPictures(&dialog), QStringList());
    QVERIFY(dialog.findChild<QFrame *>("FireKeyA")->styleSheet().contains("border-image: url(")
            && dialog.findChild<QFrame *>("FireKeyA")->styleSheet().contains("BackGround.png"));
    for (const char *name : {"Count", "Time"}) {
        QCOMPARE(Spin(&dialog, name)->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QCOMPARE(Spin(&dialog, name)->alignment(), Qt::AlignCenter);
    }

    // No language stored: the English file.
    QCOMPARE(dialog.findChild<QLabel *>("label")->text(), QString("Count (0-3)"));
    QCOMPARE(dialog.findChild<QLabel *>("label_2")->text(), QString("Interval (10-255)"));
    QVERIFY(dialog.findChild<QLabel *>("label_3")->text().startsWith("With a count of 0"));
    QCOMPARE(dialog.findChild<QToolButton *>("NewHong")->text(), QString("OK"));
    QCOMPARE(dialog.findChild<QToolButton *>("NewHong_2")->text(), QString("Cancel"));
}

void TestFireKey::opensAtTheRowsValues_data()
{
    QTest::addColumn<bool>("fireKeyRow");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("count");

    QTest::newRow("row without the fire key") << false << 10 << 3;
    QTest::newRow("row with the fire key") << true << 50 << 0;
}

void TestFireKey::opensAtTheRowsValues()
{
    QFETCH(bool, fireKeyRow);
    QFETCH(int, interval);
    QFETCH(int, count);
    FlashDataMap image{};
    // Entry 1 is either type 4, which a confirmed fire key writes, with 50 and 0, or an unrelated
    // type 1 entry.
    image.Keys[1] = fireKeyRow ? KeyEntry{4, 50, 0} : KeyEntry{1, 2, 0};
    m_page->SlotUpDataButtonUIButton(image);
    // The row's entry decides, not a caption that reads like the fire key.
    if (!fireKeyRow)
        Button("RightKey")->setText(Button("DPI_6")->text());
    PrepareRow("Number2");

    int shownInterval = -1;
    int shownCount = -1;
    QPoint dialogPos;
    WhenDialogOpens(m_page, [&](FireKey *dialog) {
        shownInterval = Spin(dialog, "Time")->value();
        shownCount = Spin(dialog, "Count")->value();
        dialogPos = dialog->pos();
        // Cancel closes the dialog without writing, because this test only reads what the dialog
        // opened with.
        Press(dialog, "NewHong_2");
    });
    PressFireKey();

    QCOMPARE(shownInterval, interval);
    QCOMPARE(shownCount, count);
    const QPoint page = m_page->mapToGlobal(QPoint(0, 0));
    // The dialog is centred over the page, then moved 50 left and 70 up. For an 800×600 page, that
    // is the page's origin plus (147, 145).
    QCOMPARE(dialogPos, page + QPoint((m_page->width() - 406) / 2 - 50, (m_page->height() - 170) / 2 - 70));
}

void TestFireKey::confirmedValuesReachTheMouse_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("device");

    QTest::newRow("BackKey") << "Number3" << "BackKey" << 2;
    QTest::newRow("StartPause") << "Number4" << "StartPause" << 4;
    QTest::newRow("TopMusic") << "Number5" << "TopMusic" << 3;
}

void TestFireKey::confirmedValuesReachTheMouse()
{
    QFETCH(QString, marker);
    QFETCH(QString, row);
    QFETCH(int, device);
    PrepareRow(marker);
    // Mute is checked so the test can show that confirming clears the detail group's selection.
    Button("Mute")->setChecked(true);

    WhenDialogOpens(m_page, [](FireKey *dialog) {
        Spin(dialog, "Time")->setValue(200);
        Spin(dialog, "Count")->setValue(0);
        Press(dialog, "NewHong");
    });
    PressFireKey();

    // Bytes 04 C8 00 are type 4, interval 200 (0xC8) and count 0, sent in exactly one write.
    QCOMPARE(StoredEntry(device), QByteArray::fromHex("04C800"));
    QCOMPARE(ImagesSent(), 1);
    QCOMPARE(Button(row)->text(), Button("DPI_6")->text());
    QCOMPARE(m_page->Assignments().Types().value(device), 4);
    QCOMPARE(m_page->Assignments().Params1().value(device), 200);
    QCOMPARE(m_page->Assignments().Params2().value(device), 0);
    QCOMPARE(m_page->FireInterval, 200);
    QCOMPARE(m_page->FireCount, 0);
    QCOMPARE(m_page->DetailGroup->checkedButton(), nullptr);
    // After confirming, both stacks return to their first pages.
    QCOMPARE(Page("stackedWidget"), QString("page"));
    QCOMPARE(Page("stackedWidget_2"), QString("page_9"));
}

void TestFireKey::waysOutChangeNothing_data()
{
    QTest::addColumn<QString>("way");

    QTest::newRow("Cancel") << "NewHong_2";
    QTest::newRow("Close") << "CloseButton";
    // An empty way means the dialog is left with the Escape key.
    QTest::newRow("Escape") << "";
}

void TestFireKey::waysOutChangeNothing()
{
    QFETCH(QString, way);
    PrepareRow("Number4");
    const QString caption = Button("StartPause")->text();
    const QByteArray image = StoredImage();
    const QVector<int> types = m_page->Assignments().Types();

    bool confirmed = true;
    FireKey *seen = nullptr;
    WhenDialogOpens(m_page, [&](FireKey *dialog) {
        seen = dialog;
        // The interval is edited but not confirmed, so FireInterval must stay at its default of
        // 10.
        Spin(dialog, "Time")->setValue(99);
        if (way.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            Press(dialog, qPrintable(way));
        // Confirmed is read after the chosen way out has closed the dialog.
        confirmed = dialog->Confirmed;
    });
    PressFireKey();

    QVERIFY(seen);
    QVERIFY(!confirmed);
    QCOMPARE(Button("StartPause")->text(), caption);
    QCOMPARE(StoredImage(), image);
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(m_page->Assignments().Types(), types);
    QCOMPARE(m_page->FireInterval, 10);
    // The page stays on the function list.
    QCOMPARE(Page("stackedWidget"), QString("page_2"));
}

void TestFireKey::offlineOnlyClosesTheLists()
{
    PrepareRow("Number2");
    // The second stack is moved off page_9 to show that the offline press brings it back.
    m_page->findChild<QStackedWidget *>("stackedWidget_2")->setCurrentWidget(m_page->findChild<QWidget *>("page_3"));
    UnplugMouse();
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    int opened = 0;
    WhenDialogOpens(m_page, [&](FireKey *dialog) {
        ++opened;
        Press(dialog, "NewHong_2");
    });
    PressFireKey();  // the dialog would run modal inside the click

    // With the mouse unplugged, the dialog never opens and no offline signal is sent. Only the
    // lists are closed.
    QCOMPARE(opened, 0);
    QCOMPARE(offline.count(), 0);
    QCOMPARE(Page("stackedWidget"), QString("page"));
    QCOMPARE(Page("stackedWidget_2"), QString("page_9"));

    // A page filling itself counts as online: the dialog opens.
    g_ButtonRefreshing = 1;
    PrepareRow("Number2");
    // The timer armed above is still polling, since no dialog opened, so this press runs its
    // script and opened becomes 1.
    PressFireKey();
    QCOMPARE(opened, 1);
    QCOMPARE(offline.count(), 0);
}

void TestFireKey::doubleClickWritesBeforeTheDialogOpens()
{
    PrepareRow("Number1");

    // A plain press: nothing is written before the dialog.
    int imagesWhenOpen = -1;
    WhenDialogOpens(m_page, [&](FireKey *dialog) {
        imagesWhenOpen = ImagesSent();
        Press(dialog, "NewHong_2");
    });
    PressFireKey();
    // With a plain press, nothing had been sent when the dialog appeared.
    QCOMPARE(imagesWhenOpen, 0);

    // A double click writes the last values first (the dialog's defaults
    // before any was confirmed), then opens the dialog.
    QByteArray entryWhenOpen;
    WhenDialogOpens(m_page, [&](FireKey *dialog) {
        entryWhenOpen = StoredEntry(0);
        Press(dialog, "NewHong_2");
    });
    PrepareRow("Number1");
    // The signal is emitted directly with true, so no real mouse click reaches the button.
    emit Button("DPI_6")->clicked(true);
    // The entry is read while the dialog is still open. Bytes 04 0A 03 are type 4 with the
    // defaults 10 and 3, so the write happened before the dialog showed.
    QCOMPARE(entryWhenOpen, QByteArray::fromHex("040A03"));
    QCOMPARE(m_page->Assignments().Types().value(0), 4);
    QCOMPARE(Button("FireKey")->text(), Button("DPI_6")->text());
}

VOGM_TEST_MAIN(TestFireKey)
#include "tst_firekey.moc"
