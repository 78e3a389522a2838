// The button page's key-combination function: the real DPI_8 button opens the
// key-combination dialog over the page, keys typed into it reach the
// simulated mouse as the row's key record, and Cancel or an offline mouse
// leave the row as it was.

#include "buttoninterface.h"
#include "buttonpagesuite.h"
#include "groupkey.h"
#include "keycombination.h"
#include "keyrecord.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "testsupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <functional>

using namespace ButtonPageKit;
using namespace PanelFixture;

namespace {


// Flattens the stored form of a key record into a QByteArray, so it compares byte for byte with
// what StoredKeyRecord reads back from the simulated mouse.
QByteArray BytesOf(const KeyRecord &record)
{
    const KeyRecordBytes bytes = StoreKeyRecord(record);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// Runs `script` on the key-combination dialog once it is the modal window.
void WhenDialogOpens(QObject *owner, const std::function<void(GroupKey *)> &script)
{
    // The timer is created before the click that opens the dialog, because the dialog runs modally
    // and the test gets control back only once it has closed. The timer fires inside the dialog's
    // own event loop, and parenting it to `owner` frees it if no dialog ever opens.
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, script] {
        if (auto *dialog = qobject_cast<GroupKey *>(QApplication::activeModalWidget())) {
            // Stopping first makes the script run once, even if the script spins an event loop of
            // its own.
            timer->stop();
            // The timer is deleted later, not at once, because this code is still running inside
            // the timer's own timeout handler.
            timer->deleteLater();
            // `script` is captured by value, so it is still valid after WhenDialogOpens has
            // returned.
            script(dialog);
        }
    });
    timer->start(10);
}

// The Ctrl box comes before the key in OK's result, so confirming after this call gives "Ctrl+C".
void TypeCtrlC(GroupKey *dialog)
{
    dialog->findChild<QCheckBox *>("Ctrl")->setChecked(true);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_C);
}

void Press(GroupKey *dialog, const char *button)
{
    // "NewHong" is the dialog's OK button and "NewHong_2" is its Cancel button.
    dialog->findChild<QToolButton *>(button)->click();
}

}  // namespace

class TestKeyCombination : public ButtonPageSuite
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void confirmedCombinationReachesTheMouse_data();
    void confirmedCombinationReachesTheMouse();
    void pastedTextReachesTheMouseAsShown();
    void cancelChangesNothing();
    void offlineRaisesTheNoticeOnce();

private:
    // Gives the object name of the page the named stack shows, so a test can check which page the
    // user would see.
    QString Page(const char *stack) const
    {
        return m_page->findChild<QStackedWidget *>(stack)->currentWidget()->objectName();
    }
    // Selects the row with its marker, opens the function list and shows
    // the media-key list with a highlighted key.
    void PrepareRow(const QString &marker);
    // DPI_8 is the function that opens the key-combination dialog over the page.
    void ClickCombination() { QTest::mouseClick(Button("DPI_8"), Qt::LeftButton); }
};

void TestKeyCombination::init()
{
    // Each case builds a new page and opens the mouse only after the page is exposed, so no
    // highlight or page choice carries over from the case before.
    m_page = new Buttoninterface(nullptr);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    OpenMouse();
}

void TestKeyCombination::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

void TestKeyCombination::PrepareRow(const QString &marker)
{
    // Selecting the row, going to page_2 and opening the media list (page_3) with Mute highlighted
    // gives the later checks something to clear or keep.
    QTest::mouseClick(Button(marker), Qt::LeftButton);
    m_page->findChild<QStackedWidget *>("stackedWidget")->setCurrentWidget(m_page->findChild<QWidget *>("page_2"));
    QTest::mouseClick(Button("DPI_12"), Qt::LeftButton);
    Button("Mute")->setChecked(true);
    QCOMPARE(Page("stackedWidget_2"), QString("page_3"));
}

void TestKeyCombination::confirmedCombinationReachesTheMouse_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("device");

    // The marker, the row's caption and the device button are numbered differently: Number4 is
    // StartPause on button 4, while Number5 is TopMusic on button 3.
    QTest::newRow("StartPause") << "Number4" << "StartPause" << 4;
    QTest::newRow("TopMusic") << "Number5" << "TopMusic" << 3;
}

void TestKeyCombination::confirmedCombinationReachesTheMouse()
{
    QFETCH(QString, marker);
    QFETCH(QString, row);
    QFETCH(int, device);
    PrepareRow(marker);

    QPoint dialogPos;
    WhenDialogOpens(m_page, [&](GroupKey *dialog) {
        dialogPos = dialog->pos();
        TypeCtrlC(dialog);
        Press(dialog, "NewHong");
    });
    ClickCombination();

    const QPoint page = m_page->mapToGlobal(QPoint(0, 0));
    // The dialog is centred on the page, then moved 50 left and 70 up. For an 800×600 page at
    // (100,100) that is (100+250-50, 100+230-70) = (300,260), using integer division.
    QCOMPARE(dialogPos, page + QPoint((m_page->width() - 300) / 2 - 50, (m_page->height() - 140) / 2 - 70));
    // The entry holds type 5 with both parameters zero, which matches the type the page lists for
    // the row.
    QCOMPARE(StoredEntry(device), QByteArray::fromHex("050000"));
    QCOMPARE(StoredKeyRecord(device), BytesOf(ComboTextToKeyRecord("Ctrl+C")));
    QCOMPARE(Button(row)->text(), QString("Ctrl+C"));
    QCOMPARE(m_page->Assignments().Types().value(device), 5);
    QCOMPARE(Page("stackedWidget"), QString("page_2"));
    QCOMPARE(Page("stackedWidget_2"), QString("page_9"));
    QCOMPARE(m_page->DetailGroup->checkedButton(), nullptr);
    QVERIFY(Button("DPI_8")->isChecked());
    QVERIFY(Button(row)->isChecked());
    QCOMPARE(ImagesSent(), 1);
}

// A paste shows in upper case; the parts still name the keys, so record and
// caption say Ctrl+A.
void TestKeyCombination::pastedTextReachesTheMouseAsShown()
{
    PrepareRow("Number4");
    WhenDialogOpens(m_page, [](GroupKey *dialog) {
        emit dialog->findChild<QLineEdit *>("lineEdit")->textEdited(QStringLiteral("ctrl+a"));
        Press(dialog, "NewHong");
    });
    ClickCombination();

    QCOMPARE(StoredKeyRecord(4), BytesOf(ComboTextToKeyRecord("Ctrl+A")));
    QCOMPARE(Button("StartPause")->text(), QString("Ctrl+A"));
}

void TestKeyCombination::cancelChangesNothing()
{
    PrepareRow("Number4");
    const QString caption = Button("StartPause")->text();
    // These snapshots are taken before the dialog opens, so any write made by Cancel would show up
    // as a difference.
    const QByteArray image = StoredImage();
    const QVector<int> types = m_page->Assignments().Types();

    WhenDialogOpens(m_page, [](GroupKey *dialog) {
        TypeCtrlC(dialog);
        Press(dialog, "NewHong_2");
    });
    ClickCombination();

    QCOMPARE(Button("StartPause")->text(), caption);
    QCOMPARE(StoredImage(), image);
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(m_page->Assignments().Types(), types);
    QCOMPARE(Page("stackedWidget"), QString("page_2"));
    // Unlike OK, Cancel keeps the media list on show and keeps Mute highlighted.
    QCOMPARE(Page("stackedWidget_2"), QString("page_3"));
    QVERIFY(Button("Mute")->isChecked());
}

void TestKeyCombination::offlineRaisesTheNoticeOnce()
{
    PrepareRow("Number5");
    const QString caption = Button("TopMusic")->text();
    const QVector<int> types = m_page->Assignments().Types();
    UnplugMouse();
    // The spy is made after the unplug, so it counts only the notice raised by confirming.
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    WhenDialogOpens(m_page, [](GroupKey *dialog) {
        TypeCtrlC(dialog);
        Press(dialog, "NewHong");
    });
    ClickCombination();

    QCOMPARE(offline.count(), 1);
    QCOMPARE(offline.first().first().toInt(), 0);
    QCOMPARE(Button("TopMusic")->text(), caption);
    QCOMPARE(m_page->Assignments().Types(), types);
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(Page("stackedWidget"), QString("page_2"));
    // The page moves on to page_9 as it does after OK, although the caption, the types and the
    // mouse stay as they were.
    QCOMPARE(Page("stackedWidget_2"), QString("page_9"));
}

VOGM_TEST_MAIN(TestKeyCombination)
#include "tst_keycombination.moc"
