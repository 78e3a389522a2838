/*
 * Implements the firmware dialog's looks, texts and buttons on top of the run in updaterun.h. The
 * constructor wires the hub's language, progress and result signals and the run's Changed signal,
 * then loads styles and texts before showing the run's current state. ShowRunState turns run
 * stages into looks and outcomes into hints, while SlotProgress and SlotAutoRepair apply the
 * numeric result codes. The buttons decide what to do from two pieces of shared state:
 * confirmShown and whether progressBar_2 is visible. A visible bar marks a dialog that has shown a
 * run.
 */
#include "updaterepair.h"

#include "configini.h"
#include "globals.h"
#include "languagereader.h"
#include "paths.h"
#include "postmsg.h"
#include "ui_updaterepair.h"

#include <QHideEvent>
#include <QKeySequence>

namespace {

ConfigIni *Config()
{
    // Every call goes to the shared settings singleton, so colours are read fresh each time the
    // style sheets are built.
    return ConfigIni::GetInstance();
}

}  // namespace

// ---- the dialog -----------------------------------------------------------------

UpDateRepair::UpDateRepair(QWidget *parent, UpdateRun *run) : QDialog(parent), ui(new Ui_UpDateRepair), run(run)
{
    ui->setupUi(this);
    // These stay hidden until a look shows them. The bar must start hidden because its visibility
    // later tells CloseAfterRun and on_NewHong_2_clicked whether a run was shown.
    ui->NewHong->hide();
    ui->NewHong_2->hide();
    ui->ToolText_2->hide();
    ui->progressBar_2->hide();

    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigChangeLanguage, this, &UpDateRepair::SlotChangeLanguage);
    connect(hub, &PostMsg::SigAutoRepair, this, &UpDateRepair::SlotAutoRepair);
    connect(hub, &PostMsg::SigAutoRepairProgress, this, &UpDateRepair::SlotAutoRepairProgress);
    // SlotProgress takes a value and a code; the code decides which look change applies.
    connect(hub, &PostMsg::SigProgress, this, &UpDateRepair::SlotProgress);
    // The check the hub asks for is the run's (SigRepairCheckUpdate reaches
    // the run); its answer comes with the run's state.
    if (run)
        connect(run, &UpdateRun::Changed, this, &UpDateRepair::ShowRunState);

    // This must be set before ApplyStyleSheets, because every image url there is built from
    // PictureDir.
    PictureDir = Paths::AppFolder() + QStringLiteral("/Picture/WarningDialog/");
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    ApplyStyleSheets();
    // Texts are loaded before the first look is shown. Otherwise the looks would put the empty
    // strings of texts on the buttons and hint.
    SlotChangeLanguage(CurrentLanguageIndex());
    // A dialog built while a run is under way matches the run's current stage at once.
    if (run)
        ShowRunState(run->CurrentState());
}

UpDateRepair::~UpDateRepair()
{
    delete ui;
}

void UpDateRepair::ApplyStyleSheets()
{
    const QString &D = PictureDir;
    // The colour triple read from the settings is spliced between "rgb(" and the rest of the
    // sheet.
    const QString label = Config()->ColorTriple(QStringLiteral("Option"), QStringLiteral("LabelColor"));
    const QString button = Config()->ColorTriple(QStringLiteral("Option"), QStringLiteral("ButtonColor"));
    ui->ToolText->setStyleSheet(QStringLiteral("#ToolText{color: rgb(") + label
                                + QStringLiteral(";);background-color:rgba(0,0,0,0);}"));
    ui->ToolText_2->setStyleSheet(QStringLiteral("#ToolText_2{color: rgb(255,0,0);background-color:rgba(0,0,0,0);}"));
    // Both bottom buttons share this sheet: ok_nr.png normally, ok_enter.png under the mouse.
    const QString textButton
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;color: rgb(")
        + button + QStringLiteral(";);border-image: url(") + D + QStringLiteral("ok_nr.png);}QToolButton:hover{"
                                                                           "border-image: url(")
        + D + QStringLiteral("ok_enter.png); }");
    ui->NewHong->setStyleSheet(textButton);
    ui->NewHong_2->setStyleSheet(textButton);
    ui->CloseButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-image: url(") + D
        + QStringLiteral("Close.png);background-position:center;background-repeat:no-repeat;}"
                         "QToolButton:hover{background-image: url(")
        + D + QStringLiteral("CloseHover.png);}QToolButton:pressed{background-image: url(") + D
        + QStringLiteral("CloseClick.png);}"));
    ui->AutoRepair->setStyleSheet(
        QStringLiteral("#AutoRepair{border:0px;background-position:center;background-repeat:no-repeat;"
                       "border-image: url(")
        + D + QStringLiteral("BackGround.png);}"));
}

void UpDateRepair::SlotChangeLanguage(int index)
{
    // ToolText is the only tag bound to a widget. The others fill texts, so after a language
    // change the buttons and hint show new words only when a look next sets them.
    const TagMap tags{
        {QStringLiteral("ToolText"), PropertyTarget(ui->ToolText)},
        {QStringLiteral("NewHong_2"), StoreTarget(&texts.Upgrade)},
        {QStringLiteral("Cancel"), StoreTarget(&texts.Cancel)},
        {QStringLiteral("Confirm"), StoreTarget(&texts.Confirm)},
        {QStringLiteral("ReadyUpdate"), StoreTarget(&texts.ReadyUpdate)},
        {QStringLiteral("UpdateNotMove"), StoreTarget(&texts.UpdateNotMove)},
        {QStringLiteral("UpdateSuccess"), StoreTarget(&texts.UpdateSuccess)},
        {QStringLiteral("UpdateFail"), StoreTarget(&texts.UpdateFail)},
        {QStringLiteral("NoDevice"), StoreTarget(&texts.NoDevice)},
        {QStringLiteral("SameDevice"), StoreTarget(&texts.SameDevice)},
        {QStringLiteral("MultiDongle"), StoreTarget(&texts.MultiDongle)},
        {QStringLiteral("MultiMouse"), StoreTarget(&texts.MultiMouse)},
        {QStringLiteral("NoUSB"), StoreTarget(&texts.NoUSB)},
        {QStringLiteral("NoRecieve"), StoreTarget(&texts.NoRecieve)},
        {QStringLiteral("FileError"), StoreTarget(&texts.FileError)},
    };
    // Both elements are read for the same index. Tags such as NoDevice exist in both, with
    // separate wording for a repair and an update.
    LanguageReader(QStringLiteral("AutoRepair"), tags).Load(index);
    const TagMap updateTags{
        {QStringLiteral("NoDevice"), StoreTarget(&updateTexts.NoDevice)},
        {QStringLiteral("SameDevice"), StoreTarget(&updateTexts.SameDevice)},
        {QStringLiteral("VerNew"), StoreTarget(&updateTexts.VerNew)},
        {QStringLiteral("NoRecieve"), StoreTarget(&updateTexts.NoRecieve)},
        {QStringLiteral("NoUSB"), StoreTarget(&updateTexts.NoUSB)},
        {QStringLiteral("Error"), StoreTarget(&updateTexts.Error)},
        {QStringLiteral("MultiDongle"), StoreTarget(&updateTexts.MultiDongle)},
        {QStringLiteral("MultiMouse"), StoreTarget(&updateTexts.MultiMouse)},
        {QStringLiteral("WiredMode"), StoreTarget(&updateTexts.WiredMode)},
    };
    // These texts are used only by UpdateHintOf, for runs whose kind is Update.
    LanguageReader(QStringLiteral("FormSetting"), updateTags).Load(index);
}

// ---- looks ----------------------------------------------------------------------

void UpDateRepair::SetKeys()
{
    // The shortcuts are set again on every call. Qt fires a button's shortcut only while that
    // button is visible and enabled, so hiding or disabling a button also turns off its key.
    ui->NewHong_2->setShortcut(QKeySequence(Qt::Key_Return));
    ui->NewHong->setShortcut(QKeySequence(Qt::Key_Escape));
    // Focusing a shown, enabled NewHong_2 lets Space press it too.
    if (!ui->NewHong_2->isHidden() && ui->NewHong_2->isEnabled())
        ui->NewHong_2->setFocus();
}

void UpDateRepair::ShowConfirm()
{
    // Only the text and the flag change here; the caller decides what is visible and enabled.
    ui->NewHong_2->setText(texts.Confirm);
    confirmShown = true;
}

void UpDateRepair::ResetUi()
{
    // Enabled states are left as they are, so a dialog left in the updating look keeps its close
    // button disabled here.
    ui->NewHong_2->setText(texts.Upgrade);
    confirmShown = false;
    ui->NewHong_2->show();
    ui->NewHong->setText(texts.Cancel);
    ui->NewHong->show();
    ui->CloseButton->show();
    ui->ToolText_2->clear();
    ui->ToolText_2->show();
    ui->progressBar_2->setValue(0);
    ui->progressBar_2->hide();
    SetKeys();
}

void UpDateRepair::ShowReady()
{
    ui->NewHong_2->setText(texts.Upgrade);
    confirmShown = false;
    ui->NewHong_2->show();
    ui->NewHong->setText(texts.Cancel);
    ui->NewHong->show();
    // Re-enables what ShowUpdating disabled, so a new check after a run leaves the buttons usable.
    ui->NewHong->setEnabled(true);
    ui->CloseButton->show();
    ui->CloseButton->setEnabled(true);
    ui->ToolText_2->setText(texts.ReadyUpdate);
    ui->ToolText_2->show();
    ui->progressBar_2->hide();
    SetKeys();
}

void UpDateRepair::ShowError()
{
    // The hint stays whatever the caller put there; ErrorWithHint sets it first.
    ShowConfirm();
    ui->NewHong_2->show();
    ui->NewHong->show();
    ui->NewHong->setEnabled(true);
    ui->CloseButton->show();
    ui->CloseButton->setEnabled(true);
    ui->ToolText_2->show();
    ui->progressBar_2->hide();
    SetKeys();
}

void UpDateRepair::ShowUpdating()
{
    ui->NewHong_2->hide();
    ui->NewHong->hide();
    ui->NewHong->setEnabled(false);
    ui->CloseButton->show();
    // The close button stays visible but disabled. IsShowingUpdating tests exactly this pair
    // together with the shown bar.
    ui->CloseButton->setEnabled(false);
    ui->ToolText_2->setText(texts.UpdateNotMove);
    ui->ToolText_2->show();
    ui->progressBar_2->show();
    SetKeys();
}

bool UpDateRepair::IsShowingUpdating() const
{
    // Both tests are needed: after result codes 1, 2, 5 or 6 the bar is still shown but the close
    // button is enabled again, so this returns false.
    return !ui->progressBar_2->isHidden() && !ui->CloseButton->isEnabled();
}

void UpDateRepair::SetHintText(const QString &text)
{
    ui->ToolText_2->setText(text);
}

void UpDateRepair::ErrorWithHint(const QString &hint)
{
    SetHintText(hint);
    ShowError();
}

// ---- results --------------------------------------------------------------------

void UpDateRepair::SlotAutoRepairProgress(int index)
{
    ui->progressBar_2->setValue(index);
}

void UpDateRepair::SlotAutoRepair(int index)
{
    // Index 0 means success; any other value shows the failure text.
    SetHintText(index == 0 ? texts.UpdateSuccess : texts.UpdateFail);
    ShowConfirm();
    ui->NewHong->show();
    SetKeys();
}

void UpDateRepair::SlotProgress(int schedue, int Discrib)
{
    // Codes: 0 moves the bar, 1 is failure, 2 is success, 3 hides Cancel, 4 hides Cancel and
    // zeroes the bar, 5 is failure with the bar at 50, and 6 is failure text without the Confirm
    // text. For example, SlotProgress(37, 0) only sets the bar to 37.
    switch (Discrib) {
    case 0:
        ui->progressBar_2->setValue(schedue);
        break;
    case 1:
    case 2:
        ShowConfirm();
        ui->NewHong->show();
        ui->NewHong_2->show();
        SetHintText(Discrib == 1 ? texts.UpdateFail : texts.UpdateSuccess);
        ui->ToolText_2->show();
        if (Discrib == 2)
            ui->progressBar_2->setValue(100);
        ui->CloseButton->setEnabled(true);
        ui->NewHong->setEnabled(true);
        break;
    case 3:
        ui->NewHong->hide();
        break;
    case 4:
        ui->NewHong->hide();
        ui->progressBar_2->setValue(0);
        break;
    case 5:
        ShowConfirm();
        ui->NewHong_2->show();
        SetHintText(texts.UpdateFail);
        ui->ToolText_2->show();
        ui->NewHong->show();
        ui->CloseButton->setEnabled(true);
        ui->NewHong->setEnabled(true);
        // 50 keeps CloseAfterRun from treating this failure as success, so closing goes the
        // session branch instead of EmitSetNewVer.
        ui->progressBar_2->setValue(50);
        break;
    case 6:
        SetHintText(texts.UpdateFail);
        ui->ToolText_2->show();
        ui->NewHong->show();
        ui->CloseButton->setEnabled(true);
        ui->NewHong->setEnabled(true);
        break;
    default:
        break;
    }
    // This runs after every code, so shortcuts and focus follow whatever visibility the code left.
    SetKeys();
}

// ---- buttons --------------------------------------------------------------------

void UpDateRepair::CloseAfterRun()
{
    // A hidden bar means no run was shown, so the dialog closes without telling the hub anything.
    // A bar at 100 announces the new version. Any other value returns the main window to dialog 0,
    // and only while g_SessionActive is nonzero.
    if (!ui->progressBar_2->isHidden()) {
        PostMsg *hub = PostMsg::GetInstance();
        if (ui->progressBar_2->value() == 100)
            hub->EmitSetNewVer();
        else if (g_SessionActive != 0)
            hub->EmitChangeMainDialog(0);
    }
    // done(), not close(): close() would come back through reject().
    done(QDialog::Rejected);
}

bool UpDateRepair::ImageFlashing() const
{
    // Without a run nothing ever counts as flashing, so the buttons are never blocked here.
    return run && run->ImageFlashing();
}

void UpDateRepair::on_CloseButton_clicked()
{
    // Clicks during an image flash are dropped, so the dialog stays open until the flash ends.
    if (ImageFlashing())
        return;
    CloseAfterRun();
}

void UpDateRepair::on_NewHong_clicked()
{
    on_CloseButton_clicked();
}

void UpDateRepair::on_NewHong_2_clicked()
{
    // After a run has been shown, this button closes through CloseAfterRun so the result reaches
    // the hub. Otherwise Confirm simply closes. Upgrade hands the start to the update when
    // g_SessionActive is nonzero, and starts the run's repair when it is zero.
    if (!ImageFlashing() && !ui->progressBar_2->isHidden()) {
        CloseAfterRun();
        return;
    }
    if (confirmShown)
        done(QDialog::Rejected);
    else if (g_SessionActive != 0)
        PostMsg::GetInstance()->EmitUpdateStart();
    else
        StartRepair();
}

void UpDateRepair::reject()
{
    // Escape and the window's close request do nothing while the close button is hidden or
    // disabled, as in the updating look.
    if (!ui->CloseButton->isHidden() && ui->CloseButton->isEnabled())
        on_CloseButton_clicked();
}

void UpDateRepair::hideEvent(QHideEvent *event)
{
    // Only hides made by the program end the run's check. A spontaneous hide, coming from the
    // window system, leaves the check running.
    if (run && !event->spontaneous())
        run->CloseCheck();
    QDialog::hideEvent(event);
}

// ---- the run ----------------------------------------------------------------------

void UpDateRepair::SlotRepairCheckUpdate()
{
    // The result is dropped; the look for a failed check arrives through the run's Changed signal
    // and ShowRunState.
    CheckRepair();
}

bool UpDateRepair::CheckRepair()
{
    return run && run->Check(UpdateRun::Kind::Repair);
}

void UpDateRepair::StartRepair()
{
    if (run)
        run->StartRepair();
}

void UpDateRepair::StartRepairFromKey(int receiverClass, const QString &driveGroup, int cid, int mid)
{
    // Nothing here clears this flag, so it stays true for the rest of the dialog's life.
    ExternalStart = true;
    ResetUi();
    if (run)
        run->StartRepairFromKey(receiverClass, driveGroup, cid, mid);
}

void UpDateRepair::ShowRunState(const UpdateRun::State &state)
{
    using Stage = UpdateRun::Stage;
    // This is computed before shownStage is overwritten. Ready then Flashing shows the updating
    // look once, while a later Flashing state changes nothing, so the hint and bar set meanwhile
    // are kept.
    const bool runBegins = state.stage == Stage::Flashing && shownStage != Stage::Flashing;
    shownStage = state.stage;
    switch (state.stage) {
    case Stage::Ready:
        ShowReady();
        break;
    case Stage::Flashing:
        if (runBegins)
            ShowUpdating();
        break;
    case Stage::CheckOpen:
    case Stage::Failed:
        // A check that found no way, or a run that flashed nothing, says why;
        // a flash's result comes with its result code.
        if (HasHint(state.outcome))
            ErrorWithHint(HintOf(state.kind, state.outcome));
        break;
    // Nothing changes for these stages; success is shown by the result codes from the hub.
    case Stage::Idle:
    case Stage::Succeeded:
        break;
    }
}

bool UpDateRepair::HasHint(UpdateRun::Outcome outcome)
{
    using Outcome = UpdateRun::Outcome;
    // These outcomes either need no hint or get their look elsewhere. Any outcome not listed,
    // including new ones, counts as having a hint.
    switch (outcome) {
    case Outcome::None:
    case Outcome::Ready:
    case Outcome::UnusableRecord:
    case Outcome::Failed:
    case Outcome::FailedHalfWay:
    case Outcome::Succeeded:
        return false;
    default:
        return true;
    }
}

QString UpDateRepair::HintOf(UpdateRun::Kind kind, UpdateRun::Outcome outcome) const
{
    // Only the Update kind reads the FormSetting texts; every other kind uses the AutoRepair ones.
    return kind == UpdateRun::Kind::Update ? UpdateHintOf(outcome) : RepairHintOf(outcome);
}

QString UpDateRepair::RepairHintOf(UpdateRun::Outcome outcome) const
{
    using Outcome = UpdateRun::Outcome;
    switch (outcome) {
    case Outcome::NoDevice: return texts.NoDevice;
    case Outcome::MultiMouse: return texts.MultiMouse;
    case Outcome::MultiDongle: return texts.MultiDongle;
    case Outcome::NoUSB: return texts.NoUSB;
    case Outcome::NoRecieve: return texts.NoRecieve;
    case Outcome::FileError: return texts.FileError;
    case Outcome::SameDevice: return texts.SameDevice;
    // Outcomes a repair does not name, such as NothingNewer or WiredMode, give an empty hint here.
    default: return QString();
    }
}

QString UpDateRepair::UpdateHintOf(UpdateRun::Outcome outcome) const
{
    using Outcome = UpdateRun::Outcome;
    switch (outcome) {
    case Outcome::NoDevice: return updateTexts.NoDevice;
    case Outcome::SameDevice: return updateTexts.SameDevice;
    case Outcome::NothingNewer: return updateTexts.VerNew;
    case Outcome::NoRecieve: return updateTexts.NoRecieve;
    case Outcome::NoUSB: return updateTexts.NoUSB;
    case Outcome::MultiDongle: return updateTexts.MultiDongle;
    case Outcome::MultiMouse: return updateTexts.MultiMouse;
    case Outcome::WiredMode: return updateTexts.WiredMode;
    // An update outcome without its own text falls back to the Error text, so an update hint is
    // never empty once the texts are loaded.
    default: return updateTexts.Error;
    }
}
