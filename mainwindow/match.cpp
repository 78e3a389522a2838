#include "match.h"

#include "ui_match.h"

#include "configini.h"
#include "connection.h"
#include "hidusb.h"
#include "keypresses.h"
#include "languagereader.h"
#include "noticedialog.h"
#include "paths.h"
#include "postmsg.h"
#include "usbcallbacks.h"
#include "waits.h"
#include "writers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTimer>

QTimer *g_PairUsbTimer = nullptr;
QTimer *g_PairTextTimer = nullptr;
int g_PairTextStep = 0;
QString g_PairButtonColor;
QString g_PairPictureDir;
bool g_PairFromDevicePage = false;
DeviceAllInfo g_PairDevice;

namespace {
constexpr int kUsbPollMs = 100;
constexpr int kTextStepMs = 500;
// The animation shows "", ".", ".." and "..." after the text, then starts over.
constexpr int kTextDotSteps = 4;
// The wired-mode hint's line in the form.
constexpr int kHintLineHeight = 16;

// Opened from the settings page, the dialog stands this far left of and above
// the page's centre.
constexpr int kSettingsPageDx = -70;
constexpr int kSettingsPageDy = -30;

const char kNormalPicture[] = "Pair.png";
const char kSuccessPicture[] = "PairSuccess.png";
const char kFailPicture[] = "PairFail.png";

QString ButtonStyle(const QString &textColor, const QString &picture)
{
    return QStringLiteral("QPushButton{border:0px;background-position:center;background-repeat:no-repeat;color: rgb(")
           + textColor + QStringLiteral(";);border-image: url(") + g_PairPictureDir + picture + QStringLiteral(");}");
}

// The button style while pairing cannot start: black text.
QString DisabledButtonStyle()
{
    return QStringLiteral("QPushButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(0,0,0);border-image: url(")
           + g_PairPictureDir + QLatin1String(kNormalPicture) + QStringLiteral(");}");
}

void ForgetTimer(QTimer *&global, QTimer *mine)
{
    if (global == mine)
        global = nullptr;
}

}  // namespace

// Space answers through the start button's Space shortcut, once for each
// press that began while the dialog was open. The press that opened the
// dialog (the device page's Space) goes on repeating into it while it is
// held, and the repeats of a press held during a pairing would start the
// pairing again: neither is a press. A focused push button would also click
// on its own when Space goes up (one press, two pairings): the shortcut alone
// answers the key. Watches the button's key events and the shortcut's.
class SpacePresses : public QObject
{
public:
    explicit SpacePresses(QObject *parent) : QObject(parent) { KeyPresses::Watch(); }

    // The presses that began before now are not the dialog's.
    void StartFromNow() { answered = KeyPresses::Number(Qt::Key_Space); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        case QEvent::Shortcut: {
            if (static_cast<QShortcutEvent *>(event)->key() != QKeySequence(Qt::Key_Space))
                break;
            const quint64 press = KeyPresses::Number(Qt::Key_Space);
            if (press <= answered)
                return true;
            answered = press;
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    quint64 answered = 0;
};

Match::Match(QWidget *parent) : QDialog(parent), ui(new Ui_Match)
{
    ui->setupUi(this);
    connect(PostMsg::GetInstance(), &PostMsg::SigChangeLanguage, this, &Match::SlotChangeLanguage);
    g_PairPictureDir = Paths::AppFolder() + QStringLiteral("/Picture/Setting/");
    setWindowFlags(Qt::SubWindow | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);
    setFixedSize(width(), height());
    setAttribute(Qt::WA_TranslucentBackground);
    ApplyStyleSheets();
    ui->label->hide();
    CreateTimers();
    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigTimerStop, this, &Match::SlotStopTimer);
    connect(hub, &PostMsg::SigButtonEnable, this, &Match::SlotButtonenable);
    connect(&session, &PairingSession::ReceiverGone, this, &Match::ShowReceiverGone);
    connect(ui->CloseButton, &QToolButton::clicked, this, &Match::WindowClosedSet);
    spacePresses = new SpacePresses(this);
    ui->MatchButton->installEventFilter(spacePresses);
    CreateSpaceShortcut();
    SlotChangeLanguage(CurrentLanguageIndex());
}

Match::~Match()
{
    // Nobody waits for a result any more: a connection set aside comes back.
    session.HandBackConnection();
    ForgetTimer(g_PairUsbTimer, usbTimer);
    ForgetTimer(g_PairTextTimer, textTimer);
    delete ui;
}

void Match::ApplyStyleSheets()
{
    ConfigIni *config = ConfigIni::GetInstance();
    const QString labelColor = config->ColorTriple(QStringLiteral("Option"), QStringLiteral("LabelColor"));
    const QString &dir = g_PairPictureDir;
    ui->textEdit->setStyleSheet(QStringLiteral("#textEdit{border: transparent;background-color: transparent;color: rgb(")
                                + labelColor + QStringLiteral(";);}"));
    ui->label->setStyleSheet(QStringLiteral("#label{color: rgb(") + labelColor + QStringLiteral(";);}"));
    g_PairButtonColor = config->ColorTriple(QStringLiteral("Option"), QStringLiteral("ButtonColor"));
    ui->MatchButton->setStyleSheet(ButtonStyle(g_PairButtonColor, QLatin1String(kNormalPicture)));
    ui->toolButton_2->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                       "color: rgb(255,255,255);background-image: url(")
        + dir + QStringLiteral("Picture.png);}"));
    ui->CloseButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-image: url(") + dir
        + QStringLiteral("CloseSecondPage.png);background-position:center;background-repeat:no-repeat;}"
                         "QToolButton:hover{background-image: url(")
        + dir + QStringLiteral("CloseSecondPageHover.png);}QToolButton:pressed{background-image: url(") + dir
        + QStringLiteral("CloseSecondPageClick.png);}"));
    ui->MatchA->setStyleSheet(
        QStringLiteral("#MatchA{border:0px;background-position:center;background-repeat:no-repeat;background-image: url(")
        + dir + QStringLiteral("BackSecondPage.png); }"));
}

QTimer *Match::NewTimer(int intervalMs, void (Match::*slot)())
{
    auto *timer = new QTimer(this);
    timer->setInterval(Waits::Scaled(intervalMs));
    connect(timer, &QTimer::timeout, this, slot);
    return timer;
}

// The newest dialog owns the global timer pointers (its session the status poll's).
void Match::CreateTimers()
{
    g_PairUsbTimer = usbTimer = NewTimer(kUsbPollMs, &Match::onUSBTimeupDestroy);
    g_PairTextTimer = textTimer = NewTimer(kTextStepMs, &Match::onTextTimeupDestroy);
}

// The start button's Space shortcut is an object of its own: the button's
// built-in shortcut is replaced by the mnemonic of every text it is given
// (none for ours), so the first "Pairing" text would take Space away from
// every later press. Like the built-in one it answers only while the button
// is shown and enabled in the active window, and clicks it visibly.
void Match::CreateSpaceShortcut()
{
    QPushButton *button = ui->MatchButton;
    spaceShortcut = new QShortcut(QKeySequence(Qt::Key_Space), button);
    spaceShortcut->setEnabled(false);
    spaceShortcut->installEventFilter(spacePresses);
    connect(spaceShortcut, &QShortcut::activated, button, [button] { button->animateClick(); });
}

void Match::PrepareShow()
{
    spaceShortcut->setEnabled(true);
    spacePresses->StartFromNow();
    g_PairTextStep = 0;
    session.Prepare(g_PairFromDevicePage, g_PairDevice);
    ui->MatchButton->setEnabled(true);
    ShowButton(matchButtonText, QLatin1String(kNormalPicture));
    usbTimer->start();
}

void Match::ShowButton(const QString &text, const QString &picture)
{
    ui->MatchButton->setText(text);
    ui->MatchButton->setStyleSheet(ButtonStyle(g_PairButtonColor, picture));
}

void Match::on_MatchButton_clicked()
{
    if (g_PairState.load() == kPairSucceeded || !canPair)
        return;
    textTimer->start();
    ShowButton(matchingText, QLatin1String(kNormalPicture));
    session.Start();
}

void Match::EnterPair()
{
    session.EnterPair();
}

void Match::SlotStopTimer()
{
    session.StopPolling();
    textTimer->stop();
}

void Match::SlotButtonenable(int index)
{
    if (index == kShowSuccess) {
        ShowButton(matchSuccessText, QLatin1String(kSuccessPicture));
        ui->MatchButton->setEnabled(false);
    } else if (index == kShowFailure) {
        ShowButton(matchFailText, QLatin1String(kFailPicture));
    }
}

// The session polls every second while pairing; this is one poll.
void Match::onPairTimeupDestroy()
{
    session.PollStatus();
}

// The receiver left the device list while pairing.
void Match::ShowReceiverGone()
{
    SlotStopTimer();
    ShowButton(matchFailText, QLatin1String(kFailPicture));
}

void Match::onTextTimeupDestroy()
{
    const int dots = g_PairTextStep % kTextDotSteps;
    ui->MatchButton->setText(matchingText + QString(dots, QLatin1Char('.')));
    g_PairTextStep = dots + 1;
}

// Every 100 ms while the dialog is open: a wired target shows the hint and
// keeps the button disabled. The button stays disabled after a success too.
void Match::onUSBTimeupDestroy()
{
    if (!g_PairStarted.load()) {
        const PairingTarget &target = session.Target();
        const bool wiredHint = target.exists && target.wired;
        canPair = target.Pairable();
        ui->label->setVisible(wiredHint);
        ui->textEdit->setVisible(!wiredHint);
    }
    if (!canPair) {
        ui->MatchButton->setEnabled(false);
        ui->MatchButton->setStyleSheet(DisabledButtonStyle());
    } else if (g_PairState.load() != kPairSucceeded) {
        ui->MatchButton->setEnabled(true);
    }
}

// The close button waits for the receiver's answer while a pairing runs.
void Match::WindowClosedSet()
{
    if (g_PairStarted.load())
        return;
    CloseDialog();
}

// Escape and the window's own close end a running pairing, so a receiver
// that never answers cannot keep the program behind the dialog.
void Match::reject()
{
    session.Abandon();
    CloseDialog();
}

// The close button's steps: the selection page's USB-change callback is
// registered again, the timers stop and a connection set aside for the
// pairing is handed back.
void Match::CloseDialog()
{
    StartUsbChanged(SelectionUsbChangedCallback, kUsbChangedIntervalMs);
    usbTimer->stop();
    SlotStopTimer();
    session.HandBackConnection();
    QDialog::reject();
}

void Match::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void Match::SlotChangeLanguage(int index)
{
    QPushButton *button = ui->MatchButton;
    LanguageReader reader(QStringLiteral("Match"),
                          {
                              {QStringLiteral("label"), PropertyTarget(ui->label)},
                              {QStringLiteral("textEdit"), PropertyTarget(ui->textEdit, "plainText")},
                              {QStringLiteral("MatchButton"),
                               [this, button](const QString &text) {
                                   matchButtonText = text;
                                   button->setText(text);
                               }},
                              {QStringLiteral("Matching"), StoreTarget(&matchingText)},
                              {QStringLiteral("MatchFail"), StoreTarget(&matchFailText)},
                              {QStringLiteral("MatchSuccess"), StoreTarget(&matchSuccessText)},
                          });
    reader.Load(index);
    FitWiredHint();
}

// The hint's line was sized for the short original text; longer translations
// wrap onto further lines instead of being cut off.
void Match::FitWiredHint()
{
    QLabel *hint = ui->label;
    hint->setWordWrap(true);
    hint->resize(hint->width(), qMax(kHintLineHeight, hint->heightForWidth(hint->width())));
}

// ---- the openers ----------------------------------------------------------

namespace {
void RunPrepared(Match &match, const QWidget *over, int dx = 0, int dy = 0)
{
    match.PrepareShow();
    if (over)
        PlaceOnOpener(&match, over, dx, dy);
    match.exec();
}
}  // namespace

void RunPairingWithHandBack(bool fromDevicePage, const QWidget *over)
{
    Match match;
    g_PairFromDevicePage = fromDevicePage;
    RunPrepared(match, over);
    // Pairing replaced the data callback of the open connection. Opening
    // again drops what was asked before, and the receiver may now talk to
    // another mouse: read the whole image again, so the writers send only
    // what this mouse holds.
    OpenCurrentDevice();
    ReadWholeImage();
}

void RunPairingForTile(const DeviceAllInfo &device, const QWidget *over)
{
    g_PairFromDevicePage = true;
    g_PairDevice = device;
    Match match;
    RunPrepared(match, over);
}

void RunPairingFromSettingsPage(const QWidget *over)
{
    if (!CheckDeviceOnline())
        return;
    Match match;
    RunPrepared(match, over, kSettingsPageDx, kSettingsPageDy);
    StartUsbChanged(MainUsbChangedCallback, kUsbChangedIntervalMs);
    // Pairing replaced the data callback of the open connection; without it
    // back, battery, version and settings reports would be dropped. As after
    // the Space key, the reopened connection reads the whole image again.
    OpenCurrentDevice();
    ReadWholeImage();
}
