/*
 * Builds the fifteen notices from the shared template. Each layout function describes how one
 * notice's form differs, and its constructor passes that to NoticeDialog. Every constructor then
 * follows the same order: it follows language changes, binds the button slots once they exist, and
 * loads the texts of the stored language. Each SlotChangeLanguage maps language tags to targets.
 * Most targets are the widgets of the same name; lambdas decide which tag's text reaches the label
 * when a notice's message depends on a kind or verdict. Question notices set accepted_ before each
 * close(), so openers read accepted() after exec().
 */
#include "notices.h"

#include "postmsg.h"
#include "settingsimport.h"

#include <QCheckBox>
#include <QPalette>
#include <QPixmap>
#include <QLabel>
#include <QToolButton>

namespace {

using FrameLimits = NoticeLayout::FrameLimits;

// Default texts of the text buttons; they stay until LoadTexts hands in a text for the button's
// tag.
const QString kConfirm = QStringLiteral("确定");
const QString kCancel = QStringLiteral("取消");

// The single-button entry. Naming it NewHong lets BindButtonSlots connect it to the concrete
// notice's on_NewHong_clicked.
NoticeTextButton NewHongAt(int x, int y, const QString &text = kConfirm)
{
    return {"NewHong", QPoint(x, y), text};
}

// OK at x 40 and Cancel at cancelX, both at y 110 and 90 wide. With cancelX 170, OK covers x 40 to
// 130 and Cancel covers 170 to 260.
std::vector<NoticeTextButton> OkCancelAt(int cancelX)
{
    return {{"OK", QPoint(40, 110), kConfirm}, {"Cancel", QPoint(cancelX, 110), kCancel}};
}

// No text button, so the close button is the only way out. The frame is limited to 300 x 130,
// which leaves a strip of the dialog visible below it.
NoticeLayout QuestiondialogBLayout()
{
    NoticeLayout layout{"QuestiondialogB", "QuestionB", QRect(0, 30, 301, 60),
                        QStringLiteral("  Do not insert multiple identical devices"), {}};
    layout.frameLimits = FrameLimits::Fixed300x130;
    return layout;
}

NoticeLayout MouseOffLineLayout()
{
    // Its default message stays only for kind 0 until the language text arrives; the constructor
    // replaces it for the other kinds.
    NoticeLayout layout{"MouseOffLine", "MouseOffLineA", QRect(0, 20, 301, 71),
                        QStringLiteral("   The mouse is offline. Please move first"),
                        {NewHongAt(100, 100, QStringLiteral("确认"))}};
    // Two pixels higher than the template's default of (275, 5).
    layout.closeButtonPos = QPoint(275, 3);
    return layout;
}

NoticeLayout LeftButtonOnlyLayout()
{
    NoticeLayout layout{"LeftButtonOnly", "ButtonOnly", QRect(0, 19, 301, 91),
                        QStringLiteral("Left button must be retained"), {}};
    // Equal minimum and maximum pin the dialog to 300 x 140.
    layout.dialogMinimum = QSize(300, 140);
    layout.dialogMaximum = QSize(300, 140);
    return layout;
}

NoticeLayout MakeMacroLayout()
{
    return {"MakeMacro", "MakeMacroA", QRect(6, 29, 291, 71),
            QStringLiteral("Please create a macro first"), {NewHongAt(100, 110)}};
}

NoticeLayout SameMacroLayout()
{
    return {"SameMacro", "SameMacroA", QRect(0, 30, 301, 71),
            QStringLiteral("Already have a same name macro"), {NewHongAt(100, 110)}};
}

NoticeLayout GroupMaxThreeLayout()
{
    return {"GroupMaxThree", "MaxThree", QRect(0, 30, 301, 71),
            QStringLiteral("  Key can only have up to three buttons"), {NewHongAt(105, 110)}};
}

NoticeLayout ContainResetLayout()
{
    return {"ContainReset", "ContainResetA", QRect(10, 30, 281, 71),
            QStringLiteral(" Is need to restore the default settings"), OkCancelAt(170)};
}

NoticeLayout KeyNumberLimitLayout()
{
    return {"KeyNumberLimit", "LimitA", QRect(0, 30, 301, 71),
            QStringLiteral("Macro Key reached the Max limit"), {NewHongAt(100, 110)}};
}

NoticeLayout RePairLayout()
{
    NoticeLayout layout{"RePair", "RePairA", QRect(0, 30, 301, 71),
                        QStringLiteral("        Do you need to pair again"), OkCancelAt(180)};
    // Free drops the frame's fixed size.
    layout.frameLimits = FrameLimits::Free;
    return layout;
}

NoticeLayout DeleteConfirmLayout()
{
    NoticeLayout layout{"DeleteConfirm", "DeleteConfirmA", QRect(5, 30, 291, 71),
                        QStringLiteral("Confirm Delete"), {NewHongAt(100, 110)}};
    layout.frameLimits = FrameLimits::Free;
    return layout;
}

NoticeLayout ExeIsRunLayout()
{
    NoticeLayout layout{"ExeIsRun", "DeleteConfirmA", QRect(0, 30, 301, 71),
                        QStringLiteral("The program is already running"), {NewHongAt(100, 110)}};
    // The width may range from 298 to 300 while the height stays at 140.
    layout.frameLimits = FrameLimits::Free;
    layout.dialogMinimum = QSize(298, 140);
    layout.dialogMaximum = QSize(300, 140);
    return layout;
}

NoticeLayout InportFailLayout()
{
    return {"InportFail", "InportFailA", QRect(0, 30, 301, 71),
            QStringLiteral("Config does not match the device"), {NewHongAt(100, 110)}};
}

NoticeLayout UpDateWarningLayout()
{
    // No default message: the opener sets it with SetLabelText, and the language load never
    // touches the label.
    NoticeLayout layout{"UpDateWarning", "WarningFrame", QRect(5, 30, 291, 71), QString(),
                        {NewHongAt(100, 110)}};
    layout.frameLimits = FrameLimits::Free;
    // Its message comes from the opener and may name a long path.
    layout.growsToFit = true;
    return layout;
}

NoticeLayout LessThreeLayout()
{
    NoticeLayout layout{"LessThree", "LessThreeframe", QRect(0, 30, 301, 61),
                        QStringLiteral("Please wait, we are updating the setting"),
                        {NewHongAt(100, 110)}};
    layout.frameLimits = FrameLimits::Free;
    return layout;
}

NoticeLayout FindNewVerLayout()
{
    // The label is only 51 high and the button sits at y 90, leaving room for the NoApear check
    // box the constructor adds at y 120.
    return {"FindNewVer", "SameMacroA", QRect(0, 30, 301, 51),
            QStringLiteral("发现新固件,请更新!"), {NewHongAt(100, 90)}};
}

// Each notice reloads its texts whenever the language changes.
template <typename Notice>
void FollowLanguage(Notice *notice)
{
    // With the notice as the context object, Qt drops this connection when the notice is
    // destroyed.
    QObject::connect(PostMsg::GetInstance(), &PostMsg::SigChangeLanguage, notice,
                     &Notice::SlotChangeLanguage);
}

}  // namespace

// --- QuestiondialogB ---

QuestiondialogB::QuestiondialogB(QWidget *parent)
    : NoticeDialog(QuestiondialogBLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    // Freezes whatever size the base constructor produced, so the notice cannot be resized.
    setFixedSize(size());
    FillBelowFrame();
    SlotChangeLanguage(StoredLanguageIndex());
}

// The frame is only 130 high: the strip below it shows the dialog itself,
// which would stay in the plain window colour; it shows the background
// picture instead.
void QuestiondialogB::FillBelowFrame()
{
    // A missing picture gives a null pixmap, and the palette then stays unchanged.
    const QPixmap background(pictureDir + QStringLiteral("BackGround.png"));
    if (background.isNull())
        return;
    QPalette filled = palette();
    // The Window brush paints the dialog's own background, which is what shows below the frame.
    filled.setBrush(QPalette::Window, QBrush(background));
    setPalette(filled);
}

QuestiondialogB::~QuestiondialogB() = default;

void QuestiondialogB::on_CloseButton_clicked()
{
    close();
}

void QuestiondialogB::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("QuestionB"), WidgetTargets({QStringLiteral("label")}));
}

// --- MouseOffLine ---

namespace {
// The kinds that tell why a change did not reach a mouse that answers (or
// its receiver).
constexpr int kRefusedKind = 2;
constexpr int kLostKind = 3;
constexpr int kReceiverRefusedKind = 4;

// A refusal or a lost connection waits for nothing; the other kinds wait for
// the mouse to come back.
bool WaitsForTheMouse(int kind)
{
    // Kinds 0, 1 and any value other than 2, 3 or 4 count as waiting.
    return kind != kRefusedKind && kind != kLostKind && kind != kReceiverRefusedKind;
}

// Without the language file's text the cause is still named.
QString BuiltInCause(int kind)
{
    // Only called for kinds that do not wait, so the default case covers kLostKind.
    switch (kind) {
    case kRefusedKind:
        return QStringLiteral("The mouse did not take the change. Please try again");
    case kReceiverRefusedKind:
        return QStringLiteral("The receiver did not take the change. Please try again");
    default:
        return QStringLiteral("The connection to the mouse was lost. Please plug the receiver in again");
    }
}
}  // namespace

MouseOffLine::MouseOffLine(QWidget *parent)
    : NoticeDialog(MouseOffLineLayout(), parent), kind(g_OfflineNoticeKind)
{
    FollowLanguage(this);
    // The worker's online poll closes the offline notices when the device is
    // back; a refusal or a lost connection stays until the user closes it.
    if (WaitsForTheMouse(kind)) {
        // Only waiting kinds close on the worker's signal; the signal runs the same slot as the
        // close button.
        connect(PostMsg::GetInstance(), &PostMsg::SigCloseOffOnline, this,
                &MouseOffLine::on_CloseButton_clicked);
    } else {
        // Set before the language load, so a language file carrying the kind's tag replaces this
        // text, and one lacking it leaves the cause named.
        ui.label->setText(BuiltInCause(kind));
    }
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

MouseOffLine::~MouseOffLine() = default;

void MouseOffLine::on_NewHong_clicked()
{
    close();
}

void MouseOffLine::on_CloseButton_clicked()
{
    close();
}

void MouseOffLine::SlotChangeLanguage(int index)
{
    QLabel *label = ui.label;
    // A copy of the kind, captured by value so each lambda needs no pointer to the notice.
    const int shown = kind;
    TagMap targets = WidgetTargets({QStringLiteral("NewHong")});
    // Each message tag is handed its text, but only the tag of the notice's own kind writes the
    // label. For example, with kind 2 only Refused's text reaches it and the other four are
    // ignored.
    targets.insert(QStringLiteral("label"), [label, shown](const QString &text) {
        if (shown == 0)
            label->setText(text);
    });
    targets.insert(QStringLiteral("Timeout"), [label, shown](const QString &text) {
        if (shown == 1)
            label->setText(text);
    });
    targets.insert(QStringLiteral("Refused"), [label, shown](const QString &text) {
        if (shown == kRefusedKind)
            label->setText(text);
    });
    targets.insert(QStringLiteral("Lost"), [label, shown](const QString &text) {
        if (shown == kLostKind)
            label->setText(text);
    });
    targets.insert(QStringLiteral("ReceiverRefused"), [label, shown](const QString &text) {
        if (shown == kReceiverRefusedKind)
            label->setText(text);
    });
    LoadTexts(index, QStringLiteral("MouseOffLine"), targets);
}

// --- LeftButtonOnly ---

LeftButtonOnly::LeftButtonOnly(QWidget *parent)
    : NoticeDialog(LeftButtonOnlyLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

LeftButtonOnly::~LeftButtonOnly() = default;

void LeftButtonOnly::on_CloseButton_clicked()
{
    close();
}

void LeftButtonOnly::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("ButtonOnly"), WidgetTargets({QStringLiteral("label")}));
}

// --- MakeMacro ---

MakeMacro::MakeMacro(QWidget *parent)
    : NoticeDialog(MakeMacroLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

MakeMacro::~MakeMacro() = default;

void MakeMacro::on_CloseButton_clicked()
{
    close();
}

void MakeMacro::on_NewHong_clicked()
{
    close();
}

void MakeMacro::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("MakeMacro"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong")}));
}

// --- SameMacro ---

SameMacro::SameMacro(QWidget *parent)
    : NoticeDialog(SameMacroLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

SameMacro::~SameMacro() = default;

void SameMacro::on_NewHong_clicked()
{
    close();
}

void SameMacro::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("SameMacro"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong")}));
}

void SameMacro::on_CloseButton_clicked()
{
    close();
}

// --- GroupMaxThree ---

GroupMaxThree::GroupMaxThree(QWidget *parent)
    : NoticeDialog(GroupMaxThreeLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

GroupMaxThree::~GroupMaxThree() = default;

void GroupMaxThree::on_NewHong_clicked()
{
    close();
}

void GroupMaxThree::on_CloseButton_clicked()
{
    close();
}

void GroupMaxThree::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("MaxThree"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong")}));
}

// --- ContainReset ---

ContainReset::ContainReset(QWidget *parent)
    : NoticeDialog(ContainResetLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
    // Return clicks OK, which records acceptance just as a mouse click would.
    ui.OK->setShortcut(QKeySequence(Qt::Key_Return));
}

ContainReset::~ContainReset() = default;

void ContainReset::SetLabelText(QString text)
{
    ui.label->setText(text);
}

void ContainReset::on_CloseButton_clicked()
{
    // Every way of closing sets accepted_, so a close without OK reads false even if it was true
    // before.
    accepted_ = false;
    close();
}

void ContainReset::on_OK_clicked()
{
    accepted_ = true;
    close();
}

void ContainReset::on_Cancel_clicked()
{
    accepted_ = false;
    close();
}

void ContainReset::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("ContainReset"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("OK"), QStringLiteral("Cancel")}));
}

// --- KeyNumberLimit ---

KeyNumberLimit::KeyNumberLimit(QWidget *parent)
    : NoticeDialog(KeyNumberLimitLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

KeyNumberLimit::~KeyNumberLimit() = default;

void KeyNumberLimit::on_CloseButton_clicked()
{
    close();
}

void KeyNumberLimit::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("Limit"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong")}));
}

void KeyNumberLimit::on_NewHong_clicked()
{
    close();
}

// --- RePair ---

RePair::RePair(QWidget *parent)
    : NoticeDialog(RePairLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

RePair::~RePair() = default;

void RePair::on_CloseButton_clicked()
{
    accepted_ = false;
    close();
}

void RePair::on_OK_clicked()
{
    accepted_ = true;
    close();
}

void RePair::on_Cancel_clicked()
{
    accepted_ = false;
    close();
}

void RePair::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("RePair"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("OK"), QStringLiteral("Cancel")}));
}

// --- DeleteConfirm ---

DeleteConfirm::DeleteConfirm(QWidget *parent)
    : NoticeDialog(DeleteConfirmLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

DeleteConfirm::~DeleteConfirm() = default;

void DeleteConfirm::on_NewHong_clicked()
{
    // The single NewHong button is this question's positive answer.
    accepted_ = true;
    close();
}

void DeleteConfirm::on_CloseButton_clicked()
{
    accepted_ = false;
    close();
}

void DeleteConfirm::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("DeleteConfirm"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong")}));
}

// --- ExeIsRun ---

ExeIsRun::ExeIsRun(QWidget *parent)
    : NoticeDialog(ExeIsRunLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

ExeIsRun::~ExeIsRun() = default;

void ExeIsRun::ShowLabel2Text()
{
    ui.label->setText(label2Text);
}

void ExeIsRun::ShowPleaseStopText()
{
    ui.label->setText(pleaseStopText);
}

void ExeIsRun::on_NewHong_clicked()
{
    close();
}

void ExeIsRun::on_CloseButton_clicked()
{
    close();
}

void ExeIsRun::SlotChangeLanguage(int index)
{
    TagMap targets = WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong")});
    // These two tags go to members, not widgets. Their texts wait there until ShowLabel2Text or
    // ShowPleaseStopText puts them into the label, and each language change refreshes them.
    targets.insert(QStringLiteral("label_2"), StoreTarget(&label2Text));
    targets.insert(QStringLiteral("PleaseStop"), StoreTarget(&pleaseStopText));
    // The element name differs in case from the layout's dialog name.
    LoadTexts(index, QStringLiteral("EXEIsRun"), targets);
}

// --- InportFail ---

InportFail::InportFail(QWidget *parent) : InportFail(SettingsImport::Verdict(g_ImportCheckResult), parent) {}

// The int constructor above casts g_ImportCheckResult to a Verdict and delegates here, so both
// constructors share one path.
InportFail::InportFail(SettingsImport::Verdict verdict, QWidget *parent)
    : NoticeDialog(InportFailLayout(), parent), verdict(verdict)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

InportFail::~InportFail() = default;

void InportFail::ShowWriteFailText()
{
    // Set first so that later language changes route WriteFail's text to the label and mute the
    // verdict texts.
    writeFailed = true;
    ui.label->setText(writeFailText);
}

void InportFail::on_NewHong_clicked()
{
    close();
}

void InportFail::SlotChangeLanguage(int index)
{
    QLabel *label = ui.label;
    TagMap targets = WidgetTargets({QStringLiteral("NewHong")});
    // Both values are captured at the moment of the call; a later ShowWriteFailText takes effect
    // on the next language change and also sets the text directly.
    const bool write = writeFailed;
    const SettingsImport::Verdict shown = verdict;
    // Unreadable takes tag label's text and WrongModel takes label_1's. Any other verdict leaves
    // the layout's default message.
    targets.insert(QStringLiteral("label"), [label, write, shown](const QString &text) {
        if (!write && shown == SettingsImport::Verdict::Unreadable)
            label->setText(text);
    });
    targets.insert(QStringLiteral("label_1"), [label, write, shown](const QString &text) {
        if (!write && shown == SettingsImport::Verdict::WrongModel)
            label->setText(text);
    });
    // The text is stored whether or not it is shown, so a later ShowWriteFailText can show the
    // current language's text.
    targets.insert(QStringLiteral("WriteFail"), [this, label, write](const QString &text) {
        writeFailText = text;
        if (write)
            label->setText(text);
    });
    LoadTexts(index, QStringLiteral("InportFail"), targets);
}

void InportFail::on_CloseButton_clicked()
{
    close();
}

// --- UpDateWarning ---

UpDateWarning::UpDateWarning(QWidget *parent)
    : NoticeDialog(UpDateWarningLayout(), parent)
{
    // The message comes from the opener and may carry a name or a path of the
    // user's: it is shown as it is, never read as markup.
    ui.label->setTextFormat(Qt::PlainText);
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
    // Return clicks the single button, which closes the notice.
    ui.NewHong->setShortcut(QKeySequence(Qt::Key_Return));
}

UpDateWarning::~UpDateWarning() = default;

void UpDateWarning::SetLabelText(QString text)
{
    // Survives language changes, since SlotChangeLanguage loads only the button's tag. Growing to
    // fit the text happens when the notice is shown.
    ui.label->setText(text);
}

void UpDateWarning::on_CloseButton_clicked()
{
    close();
}

void UpDateWarning::SlotChangeLanguage(int index)
{
    // The message belongs to the opener; only the button follows the language.
    LoadTexts(index, QStringLiteral("NewVer"), WidgetTargets({QStringLiteral("NewHong")}));
}

void UpDateWarning::on_NewHong_clicked()
{
    close();
}

// --- LessThree ---

LessThree::LessThree(QWidget *parent)
    : NoticeDialog(LessThreeLayout(), parent)
{
    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

LessThree::~LessThree() = default;

void LessThree::on_NewHong_clicked()
{
    close();
}

void LessThree::on_CloseButton_clicked()
{
    close();
}

void LessThree::SlotChangeLanguage(int index)
{
    LoadTexts(index, QStringLiteral("LessThree"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong")}));
}

// --- FindNewVer ---

FindNewVer::FindNewVer(QWidget *parent)
    : NoticeDialog(FindNewVerLayout(), parent)
{
    // The template never builds this box, so it is added here as a child of the frame and deleted
    // with it.
    ui.NoApear = new QCheckBox(ui.frame);
    // The object name must match the NoApear tag, because WidgetTargets finds widgets by name. The
    // box therefore has to exist before SlotChangeLanguage runs below.
    ui.NoApear->setObjectName(QStringLiteral("NoApear"));
    // At y 120 it sits below the button, which spans y 90 to 114.
    ui.NoApear->setGeometry(QRect(0, 120, 291, 18));
    ui.NoApear->setText(QStringLiteral("下次不再显示"));
    ui.NoApear->setFocusPolicy(Qt::NoFocus);
    // Without a sheet of its own the box would show black text on the dark
    // background; it takes the label colour and the notices' check pictures.
    ui.NoApear->setStyleSheet(
        QStringLiteral("QCheckBox{color: rgb(") + LabelColour()
        + QStringLiteral(");padding-left: 8px;}QCheckBox::indicator{width: 16px;height: 16px;"
                         "image: url(")
        + pictureDir + QStringLiteral("CheckBox.png);}QCheckBox::indicator:checked{image: url(")
        + pictureDir + QStringLiteral("CheckBoxCheck.png);}"));
    ui.CloseButton->setFocusPolicy(Qt::NoFocus);
    ui.NewHong->setFocusPolicy(Qt::NoFocus);

    FollowLanguage(this);
    BindButtonSlots();
    SlotChangeLanguage(StoredLanguageIndex());
}

FindNewVer::~FindNewVer() = default;

void FindNewVer::on_NewHong_clicked()
{
    close();
}

void FindNewVer::SlotChangeLanguage(int index)
{
    // NoApear is listed so the check box follows the language too.
    LoadTexts(index, QStringLiteral("NewVer"),
              WidgetTargets({QStringLiteral("label"), QStringLiteral("NewHong"),
                             QStringLiteral("NoApear")}));
}

void FindNewVer::on_CloseButton_clicked()
{
    close();
}
