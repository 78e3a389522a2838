// Changes the mouse or its receiver did not take, as a person meets them in
// the program with the simulated world's faults: one table, a row per fault.
// After each row the mouse holds what the device state holds, the controls
// the row touched show the state, the notices are counted by kind, and a
// notice that a change was not taken (kind 2, or 4 by the receiver) is still
// open 3 s of the program's time later: after as many ticks of the online
// poll, which closes an offline notice once the mouse answers, and after the
// signal by which it does so.

#include "buttoninterface.h"
#include "connection.h"
#include "debouncetime.h"
#include "devicelist.h"
#include "devicestate.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "formsetting.h"
#include "globals.h"
#include "hidusb_control.h"
#include "keyrecord.h"
#include "macro.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macrorecord.h"
#include "mouseimages.h"
#include "noticedialog.h"
#include "postmsg.h"
#include "programwindow.h"
#include "testsupport.h"
#include "worker.h"
#include "worldfixtures.h"
#include "writers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>

namespace {

constexpr int kMacroButton = 3;
constexpr int kRefusalOpenMs = 3000;
// Ticks of the online poll that span the time a refusal stays open at least
// on the program's clock (the named wait, divided as the suite divides it):
// the first may come at once after the notice opened.
constexpr int kPollsAOpenNoticeOutlives = (kRefusalOpenMs + kOnlinePollMs - 1) / kOnlinePollMs + 1;

// Answers the dialogs of a row as a person does (ProgramUser). A refusal
// (kind 2 or 4) is left open until the online poll has ticked
// kPollsAOpenNoticeOutlives times (or at once while the poll is stopped, as
// during a reset); then the signal that closes offline notices is given, and
// whether the notice was still open after it is noted before it is closed.
class Answers : public TestSupport::ProgramUser
{
public:
    explicit Answers(QTimer *onlinePoll) : m_onlinePoll(onlinePoll)
    {
        connect(onlinePoll, &QTimer::timeout, this, [this] { ++m_polls; });
    }

    bool refusalOutlivedPolls = true;

protected:
    void Appeared(QWidget *) override { m_pollsAtShow = m_polls; }

    bool HoldOffline(QWidget *notice) override
    {
        // A poll that is stopped (during a reset) closes nothing.
        const bool pollsToCome = m_onlinePoll->isActive();
        const bool refusal = kinds.last() == kNoticeRefused || kinds.last() == kNoticeReceiverRefused;
        if (refusal && pollsToCome && m_polls - m_pollsAtShow < kPollsAOpenNoticeOutlives)
            return true;
        if (refusal) {
            PostMsg::GetInstance()->EmitCloseOffOnline();
            refusalOutlivedPolls = refusalOutlivedPolls && notice->isVisible();
        }
        return false;
    }

private:
    QTimer *m_onlinePoll;
    int m_polls = 0;
    int m_pollsAtShow = 0;
};

// What a row sees of the program.
struct Scene : TestSupport::DevicePageView {
    Answers *answers = nullptr;
    QTemporaryDir *dir = nullptr;
    // The macro file as it stood before the refusal.
    QDateTime macroWritten;
    QByteArray macroContent;
};

using Step = std::function<bool(Scene &)>;
using Check = std::function<void(Scene &)>;

bool OpenOffline(DialogMain *window, const QString &pid)
{
    return TestSupport::ClickTile(window, pid)
           && QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs);
}

// m2 plays a macro "Jump" on device button 3, and the file of a saved
// macro "Jump" is in the user's folder.
void GiveMacroToMouse()
{
    const MacroItems items{MacroItem::Key("A", true), MacroItem::Delay(20), MacroItem::Key("A", false)};
    const QByteArray record = Fixtures::RecordBytes(QStringLiteral("Jump"), items);
    HidSim::SetStoredImage("m2", Fixtures::WithMacroRow(HidSim::StoredImage("m2", 0), kMacroButton, record, 254), 0);
    QDir().mkpath(MacroFile::Folder());
    MacroFile::Write(MacroFile::Folder() + "/Jump.ini", 254, items);
}

QString MacroFilePath()
{
    return MacroFile::Folder() + "/Jump.ini";
}

int CurrentRow(QListView *view)
{
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

void ClickRow(QListView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

}  // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Check)

class TestWriteFaults : public TestSupport::MainWindowSuite
{
    Q_OBJECT
private slots:
    void aChangeNotTakenSaysWhy_data();
    void aChangeNotTakenSaysWhy();

private:
    void Shot(const QString &name);
};

void TestWriteFaults::Shot(const QString &name)
{
    QVERIFY(TestSupport::SaveShot(m_window->grab().toImage(), "writefaults-" + name + ".png"));
}

void TestWriteFaults::aChangeNotTakenSaysWhy_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<Step>("steps");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<Check>("check");

    const QList<int> refused{kNoticeRefused};
    const QList<int> refusedByReceiver{kNoticeReceiverRefused};

    QTest::newRow("assignment refused by the mouse")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               s.Click("ButtonMain");
               if (!Fixtures::World("failwrite m2"))
                   return false;
               s.Click("RightKey");
               s.Click("MidKey");
               return true;
           })
        << refused << Check([](Scene &s) {
               // The row shows the mouse's entry: the right button.
               QCOMPARE(s.Child("RightKey")->text(), s.Child("RightKey_3")->text());
               QCOMPARE(int(ReadImage().Keys[1].Param1), 0x02);
           });

    for (const char *fault : {"failwrite m2 1", "failwrite m2 3"}) {
        QTest::newRow(qPrintable(QString("import refused (%1)").arg(fault)))
            << "0xFF14" << "m2"
            << Step([fault](Scene &s) {
                   s.answers->filePath = s.dir->filePath("settings.bin");
                   s.Click("ButtonMain");
                   s.Click("OutputData");
                   s.Click("SensorButton");
                   s.Click("Button125HZ");
                   if (int(HidSim::StoredImage("m2").at(0)) != 8 || !Fixtures::World(fault))
                       return false;
                   s.Click("ButtonMain");
                   s.Click("ImportData");
                   return QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs);
               })
            << refused << Check([](Scene &s) {
                   // The mouse keeps 125 Hz, and so do the state and the pages.
                   QCOMPARE(int(ReadImage().ReportRate), 8);
                   s.Click("SensorButton");
                   QVERIFY(s.Child("Button125HZ")->isChecked());
               });
    }

    QTest::newRow("offline mouse without a cache")
        << "0xFF18" << "m3"
        << Step([](Scene &s) {
               s.Click("SensorButton");
               s.Click("Button500HZ");
               return true;
           })
        << QList<int>{kNoticeOffline} << Check([](Scene &s) {
               // The page shows the defaults of the 8 kHz link; the clicked rate is not lit.
               QVERIFY(DeviceState::Instance()->NeverRead());
               QVERIFY(!s.Child("Button500HZ")->isChecked());
               QVERIFY(s.Child("Button8000HZ")->isChecked());
           });

    QTest::newRow("debounce refused beside a macro row")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               s.Click("MacroButton");
               auto *macros = s.Child<QListView>("listWidgetHong");
               auto *events = s.Child<QListView>("listWidgetKey");
               const int row = [macros] {
                   for (int r = 0; r < macros->model()->rowCount(); ++r) {
                       if (macros->model()->index(r, 0).data().toString() == QLatin1String("Jump"))
                           return r;
                   }
                   return -1;
               }();
               if (row < 0)
                   return false;
               ClickRow(macros, row);
               ClickRow(events, 1);
               // The user's file differs from the mouse's record: it is the truth.
               const MacroItems edited{MacroItem::Key("A", true), MacroItem::Delay(35), MacroItem::Key("A", false)};
               if (!MacroFile::Write(MacroFilePath(), 254, edited))
                   return false;
               s.macroWritten = QFileInfo(MacroFilePath()).lastModified();
               s.macroContent = MacroFile::Content(254, edited);
               s.Click("ButtonMain");
               if (!Fixtures::World("failwrite m2"))
                   return false;
               s.Child<DebounceTime>("DebunceButton")->ChooseIndex(12);
               return true;
           })
        << refused << Check([](Scene &s) {
               QCOMPARE(s.Child<QComboBox>("Debunce")->currentIndex(), int(ReadImage().DebounceTime));
               s.Click("MacroButton");
               QCOMPARE(s.Child<QListView>("listWidgetHong")->currentIndex().data().toString(), QString("Jump"));
               QCOMPARE(CurrentRow(s.Child<QListView>("listWidgetKey")), 1);
           });

    QTest::newRow("reset refused by the mouse")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               s.Click("ButtonMain");
               if (!Fixtures::World("failreset m2"))
                   return false;
               s.Click("Reset");
               return true;
           })
        << refused << Check([](Scene &s) {
               // No wait popup followed the question.
               QCOMPARE(s.answers->others, QStringList{"ContainReset"});
           });

    QTest::newRow("long range refused by the receiver")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               s.Click("FormSetting");
               if (!Fixtures::World("failoption r4k"))
                   return false;
               QTest::mouseClick(s.SettingsBox("checkBox_2"), Qt::LeftButton);
               return true;
           })
        << refusedByReceiver << Check([](Scene &s) {
               QVERIFY(!HidSim::CurrentWorld().receivers.at(0).longRange);
               QVERIFY(!DeviceState::Instance()->Receiver().longRange);
               QVERIFY(!s.SettingsBox("checkBox_2")->isChecked());
           });

    QTest::newRow("receiver LED refused by the receiver")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               s.Click("FormSetting");
               if (!s.SettingsBox("ReUntil")->isChecked() || !Fixtures::World("failoption r4k"))
                   return false;
               QTest::mouseClick(s.SettingsBox("ReUntil_2"), Qt::LeftButton);
               return true;
           })
        << refusedByReceiver << Check([](Scene &s) {
               QCOMPARE(int(DeviceState::Instance()->Receiver().led.Mode), 1);
               QVERIFY(s.SettingsBox("ReUntil")->isChecked());
               QVERIFY(!s.SettingsBox("ReUntil_2")->isChecked());
           });

    QTest::newRow("receiver options of a reset refused")
        << "0xFF14" << "m2"
        << Step([](Scene &) {
               return Fixtures::World("failoption r4k 2") && Fixtures::World("reset-report m2")
                      && QTest::qWaitFor([] { return g_CheckDefaultMacros == 0 && ImageIsDevicesOwn() && Settled(); },
                                         TestSupport::kHangGuardMs);
           })
        << refusedByReceiver << Check([](Scene &s) {
               // The model's options (long range on, LED mode 2) did not reach the receiver.
               const HidSim::Receiver receiver = HidSim::CurrentWorld().receivers.at(0);
               const ReceiverState shown = DeviceState::Instance()->Receiver();
               QCOMPARE(shown.longRange, receiver.longRange);
               QCOMPARE(int(shown.led.Mode), int(receiver.led[0]));
               s.Click("FormSetting");
               QCOMPARE(s.SettingsBox("checkBox_2")->isChecked(), receiver.longRange);
           });
}

void TestWriteFaults::aChangeNotTakenSaysWhy()
{
    QFETCH(QString, pid);
    QFETCH(QString, mouse);
    QFETCH(Step, steps);
    QFETCH(QList<int>, kinds);
    QFETCH(Check, check);
    if (QTest::currentDataTag() == QLatin1String("debounce refused beside a macro row"))
        GiveMacroToMouse();
    if (pid == QLatin1String("0xFF18"))
        QVERIFY(OpenOffline(m_window, pid));
    else
        QVERIFY(TestSupport::OpenTile(m_window, pid));
    QVERIFY(HidSim::WaitUntilIdle());
    // A mouse that holds a macro: the library's look at its profile, which
    // agrees on the copy and the file, is over before the user works.
    if (QTest::currentDataTag() == QLatin1String("debounce refused beside a macro row"))
        QVERIFY(QTest::qWaitFor([] { return MacroLibrary::LookedAtShownProfile(); }, TestSupport::kHangGuardMs));

    QTemporaryDir dir;
    Answers answers(g_OnlineTimer);
    Scene scene{{m_window}, &answers, &dir, {}, {}};
    QSignalSpy toEditor(MacroLibrary::Instance(), &MacroLibrary::TakenFromMouse);

    QVERIFY(steps(scene));
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    // A notice the last of it raised opens now, and is answered.
    QCoreApplication::processEvents();
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));

    QCOMPARE(answers.kinds, kinds);
    QVERIFY(answers.refusalOutlivedPolls);
    // Besides the offline notices only the dialogs the row asked for opened.
    for (const QString &other : qAsConst(answers.others))
        QVERIFY2(QStringList({"ContainReset", "QFileDialog", "UpDataParam"}).contains(other), qPrintable(other));
    // A refusal touches no macro: nothing goes to the editor, no file is written.
    QCOMPARE(toEditor.count(), 0);
    if (scene.macroWritten.isValid()) {
        QCOMPARE(QFileInfo(MacroFilePath()).lastModified(), scene.macroWritten);
        QFile file(MacroFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), scene.macroContent);
    }
    if (!DeviceState::Instance()->NeverRead())
        QCOMPARE(HidSim::StoredImage(mouse), Fixtures::ImageBytes(ReadImage()));
    check(scene);
    Shot(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
}

VOGM_TEST_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
