/*
 * Runs the key-combination dialog: the constructor installs a KeyCapture whose callback,
 * UpdateCapslockTip, turns each key press into the "A+B+C" text of the line edit, within a
 * sequence window and a limit of three shown keys. OK counts the checked modifier boxes together
 * with the edit's keys, shows a notice and stays open when there are more than three, and
 * otherwise joins modifiers first into ComboText and sets Confirmed. Cancel and the close button
 * clear Confirmed. Every way out uninstalls the capture, and the destructor does it once more.
 */
#include "groupkey.h"

#include "ui_groupkey.h"

#include "capturenotice.h"
#include "configini.h"
#include "dialogtheme.h"
#include "keylabels.h"
#include "keynames.h"
#include "languagereader.h"
#include "noticedialog.h"
#include "notices.h"
#include "paths.h"
#include "postmsg.h"
#include "waits.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

// The most parts OK accepts, counting each checked box and each key in the edit; the edit itself
// never shows more than this many keys.
constexpr int kMaxParts = 3;
// KeyName gives this virtual key no name, so Space never enters the edit.
constexpr int kVirtualKeySpace = 32;
const QChar kJoin('+');

}  // namespace

// The lambda forwards every key report to UpdateCapslockTip; reports begin only with Install
// below.
GroupKey::GroupKey(QWidget *parent)
    : QDialog(parent), ui(new Ui_GroupKey),
      Capture([this](int virtualKey, bool down, bool repeat) { UpdateCapslockTip(virtualKey, down, repeat); })
{
    ui->setupUi(this);
    connect(PostMsg::GetInstance(), &PostMsg::SigChangeLanguage, this, &GroupKey::SlotChangeLanguage);
    // Must be set before ApplyStyleSheets, which builds image urls from it.
    PictureDir = Paths::AppFolder() + QStringLiteral("/Picture/WarningDialog/");
    Capture.Install();
    setWindowFlags(NoticeDialog::NoticeWindowFlags());
    ui->lineEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Lets eventFilter swallow the keyboard-opened context menu of the edit.
    ui->lineEdit->installEventFilter(this);
    ui->lineEdit->setFocus(Qt::OtherFocusReason);
    ApplyStyleSheets();
    // Loads the current language once, so NotAssignableText is filled before any key arrives.
    SlotChangeLanguage(CurrentLanguageIndex());
}

GroupKey::~GroupKey()
{
    // Covers a dialog destroyed without being closed; the close paths uninstall too.
    Capture.Uninstall();
    delete ui;
}

// Returns an empty string for Space, for a key with no virtual-key name, and for a name whose code
// is not of the keyboard kind; an empty name makes UpdateCapslockTip add nothing.
QString GroupKey::KeyName(int virtualKey)
{
    if (virtualKey == kVirtualKeySpace)
        return QString();
    const std::optional<QString> name = KeyNames::VirtualKeyName(virtualKey);
    if (!name)
        return QString();
    const std::optional<KeyNames::KeyCode> code = KeyNames::LookUp(*name);
    if (!code || code->kind != kKindKeyboard)
        return QString();
    return KeyLabels::Current().Shown(*name);
}

bool GroupKey::eventFilter(QObject *watched, QEvent *event)
{
    // The Menu key is a key to capture: it opens no menu over the edit. The
    // right-click menu stays.
    if (watched == ui->lineEdit && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard)
        return true;
    return QDialog::eventFilter(watched, event);
}

void GroupKey::ApplyStyleSheets()
{
    const QString &P = PictureDir;
    ui->label->setStyleSheet(DialogTheme::LabelSheet());
    const QString boxSheet = QStringLiteral("QCheckBox{color: rgb(")
                             + ConfigIni::GetInstance()->ColorTriple(QStringLiteral("Option"), QStringLiteral("LabelColor"))
                             + QStringLiteral(";);}QCheckBox::indicator:checked {image: url(") + P
                             + QStringLiteral("CheckBoxCheck.png);}QCheckBox::indicator:unchecked {image: url(") + P
                             + QStringLiteral("CheckBox.png);}");
    for (QWidget *box : {ui->Shift, ui->Ctrl, ui->Alt, ui->Win})
        box->setStyleSheet(boxSheet);
    const QString buttonSheet = DialogTheme::TextButtonSheet(P);
    ui->NewHong->setStyleSheet(buttonSheet);
    ui->NewHong_2->setStyleSheet(buttonSheet);
    ui->lineEdit->setStyleSheet(DialogTheme::FieldSheet(QStringLiteral("QLineEdit")));
    ui->CloseButton->setStyleSheet(DialogTheme::CloseButtonSheet(P));
    ui->groupKeyA->setStyleSheet(DialogTheme::FrameSheet(ui->groupKeyA->objectName(), P));
}

void GroupKey::on_CloseButton_clicked()
{
    Confirmed = false;
    Capture.Uninstall();
    close();
}

void GroupKey::on_NewHong_2_clicked()
{
    Confirmed = false;
    Capture.Uninstall();
    close();
}

// Adds one to `parts` for each checked box, so callers start it at zero. Example: Ctrl and Win
// checked give "Ctrl+Win" and add 2.
QString GroupKey::CheckedModifiers(int &parts) const
{
    QString text;
    const std::pair<const QCheckBox *, const char *> boxes[] = {
        {ui->Shift, "Shift"}, {ui->Ctrl, "Ctrl"}, {ui->Alt, "Alt"}, {ui->Win, "Win"}};
    for (const auto &[box, word] : boxes) {
        if (!box->isChecked())
            continue;
        ++parts;
        if (!text.isEmpty())
            text += kJoin;
        text += QLatin1String(word);
    }
    return text;
}

// Example: Shift and Ctrl checked with "A+B" in the edit make 4 parts, so the notice shows and the
// dialog stays open; Shift alone gives "Shift+A+B".
void GroupKey::on_NewHong_clicked()
{
    int parts = 0;
    ComboText = CheckedModifiers(parts);
    const QString keys = ui->lineEdit->text();
    if (!keys.isEmpty())
        parts += KeyNames::SplitCombination(keys).size();
    if (parts > kMaxParts) {
        ShowTooManyKeys();
        return;
    }
    // Uninstalled only once accepted; a refusal keeps capturing.
    Capture.Uninstall();
    // With no boxes checked ComboText is the keys alone; with an empty edit it is the modifiers
    // alone; with both empty it stays empty while Confirmed is still set.
    if (ComboText.isEmpty())
        ComboText = keys;
    else if (!keys.isEmpty())
        ComboText += kJoin + keys;
    Confirmed = true;
    close();
}

// The notice covers the dialog; the capture goes on meanwhile, and what it
// took is cleared with the edit when the notice closes.
void GroupKey::ShowTooManyKeys()
{
    // The guard notices a dialog destroyed while the notice's nested exec ran; nothing is touched
    // then.
    QPointer<GroupKey> self(this);
    GroupMaxThree notice;
    PlaceAtOpenerCorner(&notice, this);
    notice.exec();
    if (!self)
        return;
    // The next captured key starts a fresh combination.
    PlusCount = 0;
    LastKey = -1;
    ui->lineEdit->clear();
}

void GroupKey::TellKeyNotAssignable()
{
    // Set at once, so only the first unassignable key of the dialog shows the notice.
    ToldNotAssignable = true;
    CaptureNotice::ShowLater(this, &Capture, &NotAssignableText);
}

void GroupKey::UpdateCapslockTip(int keyCode, bool downOrUp, bool /*aotu*/)
{
    // Key releases are ignored.
    if (!downOrUp)
        return;
    if (!ToldNotAssignable && !KeyNames::VirtualKeyName(keyCode))
        TellKeyNotAssignable();
    // The timer starts at the first key and restarts only when the window has passed.
    if (FirstKey) {
        SequenceTimer.start();
        FirstKey = false;
    } else if (SequenceTimer.elapsed() > Waits::Scaled(kSequenceWindowMs)) {
        // The window is measured from the first key of a combination: this
        // key begins a new one.
        ui->lineEdit->clear();
        LastKey = -1;
        SequenceTimer.restart();
    }
    if (keyCode == LastKey)
        return;  // a held key's repeats and the same key twice add nothing
    LastKey = keyCode;

    const QString name = KeyName(keyCode);
    const QString text = ui->lineEdit->text();
    const QStringList shown = KeyNames::SplitCombination(text);
    // The count of "+" before this key. Example: "A+B" gives 1, so this key is the third, and
    // LastKey is reset below.
    PlusCount = shown.size() - 1;
    // Example: "A+B+C" is shown and D arrives: the edit becomes "D"; an unnamed key here empties
    // it.
    if (PlusCount == kMaxParts - 1) {
        // Three keys are shown: a further key starts over with itself alone.
        PlusCount = 0;
        ui->lineEdit->setText(name);
        return;
    }
    // Unnamed keys add nothing.
    if (name.isEmpty() || shown.contains(name))
        return;
    if (text.isEmpty()) {
        ui->lineEdit->setText(name);
        return;
    }
    ui->lineEdit->setText(text + kJoin + name);
    if (PlusCount == 1)
        LastKey = -1;  // the third key: even the same key next starts over
}

// setText does not emit textEdited again, so this causes no recursion.
void GroupKey::on_lineEdit_textEdited(const QString &text)
{
    ui->lineEdit->setText(text.toUpper());
}

// Reads the "groupKey" texts into the widgets' properties and keeps the notice text for later.
void GroupKey::SlotChangeLanguage(int index)
{
    LanguageReader(QStringLiteral("groupKey"), {
                                                   {QStringLiteral("label"), PropertyTarget(ui->label)},
                                                   {QStringLiteral("NewHong"), PropertyTarget(ui->NewHong)},
                                                   {QStringLiteral("NewHong_2"), PropertyTarget(ui->NewHong_2)},
                                                   {QStringLiteral("KeyNotAssignable"),
                                                    StoreTarget(&NotAssignableText)},
                                               })
        .Load(index);
}

void GroupKey::keyPressEvent(QKeyEvent *event)
{
    // Swallowed so that QDialog's Escape handling never rejects the dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)
        return;
    QDialog::keyPressEvent(event);
}

void GroupKey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    activateWindow();
    raise();
}

void GroupKey::closeEvent(QCloseEvent *event)
{
    // Reached through close(); done() below covers accept and reject, so no exit leaves the
    // capture running.
    Capture.Uninstall();
    QDialog::closeEvent(event);
}

void GroupKey::done(int result)
{
    Capture.Uninstall();
    QDialog::done(result);
}
