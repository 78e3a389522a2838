/*
 * Builds and runs the device selection page: its pictures and theme colours, the language texts,
 * the repair button that follows the update run's failure record, the page arrows of the tile
 * stack and the window buttons, which only post requests to the PostMsg hub. The constructor's
 * order matters: the form and the picture folder come before the styles, and the run record comes
 * before the first language load so that the hint gets the right text. The page pointer and the
 * device total are set before the USB-change callback starts building tiles through this page. The
 * texts the language reader stores are shared globals that the tile code also reads.
 */
#include "dialogchange.h"

#include "ui_dialogchange.h"

#include "combotheme.h"
#include "configini.h"
#include "deviceallinfo.h"
#include "dialog.h"
#include "dialogmain.h"
#include "firstshow.h"
#include "globals.h"
#include "hidusb.h"
#include "languagereader.h"
#include "macroini.h"
#include "myconmbobox.h"
#include "noticedialog.h"
#include "pagebackground.h"
#include "paths.h"
#include "picturecache.h"
#include "picturedress.h"
#include "postmsg.h"
#include "updatefailinfo.h"
#include "updaterepair.h"
#include "usbcallbacks.h"
#include "wheelguard.h"

#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>

// Texts filled by ChangeDialogLanguage. They are kept so that ShowRepairHint can switch the hint
// between the connect prompt and the repair text without reading the language file again.
QString g_ConnectPromptText;
QString g_RepairDeviceText;
QString g_OfflineTips1Text;
QString g_OfflineTips2Text;
QString g_MouseIsNewTipsText;

namespace {

// SigChangeSize arguments of this page.
constexpr int kHideToTray = 2;
// The device page sends 0 and 1 with the same signal; this page sends 2 to hide to the tray and 3
// to quit.
constexpr int kCloseApplication = 3;
// The number of rows the language drop-down list shows at once.
constexpr int kLanguageListRows = 5;

// "r,g,b" of a theme colour of Config.ini.
QString Theme(const char *key)
{
    // Gives an "r,g,b" string that is pasted inside rgb( ) in style sheets; ThemeColor gives the
    // same key as a QColor for ComboTheme.
    return ConfigIni::GetInstance()->ColorTriple(QStringLiteral("Option"), QLatin1String(key));
}

QColor ThemeColor(const char *key)
{
    return ConfigIni::GetInstance()->Color(QStringLiteral("Option"), QLatin1String(key));
}

// Used only by the firmware-news popup's close button, whose pictures live in the WarningDialog
// folder.
QString ThreeStateButtonStyle(const QString &dir, const QString &stem)
{
    return QStringLiteral("QToolButton{border:0px;background-image: url(") + dir + stem
        + QStringLiteral(".png);background-position:center;background-repeat:no-repeat;}"
                         "QToolButton:hover{background-image: url(")
        + dir + stem + QStringLiteral("Hover.png);}QToolButton:pressed{background-image: url(") + dir + stem
        + QStringLiteral("Click.png);}");
}

// The pictures of a close or minimise button: <stem>.png, <stem>Hover.png
// under the pointer, <stem>Click.png held down.
PictureDress::States ThreeStatePictures(const QString &dir, const QString &stem)
{
    return {dir + stem + QStringLiteral(".png"), dir + stem + QStringLiteral("Hover.png"),
            dir + stem + QStringLiteral("Click.png")};
}

// A page arrow: <stem>.png, <stem>Click.png under the pointer.
PictureDress::States ArrowPictures(const QString &dir, const QString &stem)
{
    // An arrow has no held-down picture, so its third state stays empty.
    return {dir + stem + QStringLiteral(".png"), dir + stem + QStringLiteral("Click.png"), QString()};
}

// The tooltip of every offline icon: the two tip texts on separate lines.
QString OfflineTip()
{
    return g_OfflineTips1Text + QLatin1Char('\n') + g_OfflineTips2Text;
}

}  // namespace

DialogChange::DialogChange(QWidget *parent, UpdateRun *run, RepairDialogSource repairDialog)
    : QWidget(parent), ui(new Ui_DialogChange), run(run), repairDialog(std::move(repairDialog))
{
    ui->setupUi(this);
    // The first paint's large pictures are decoded on a thread of their own
    // while the rest of the page is built (started after the form: the
    // form's fonts are read meanwhile, and the two slow each other down).
    PictureCache::Prefetch(FirstPaintPictures());
    // The hint overlaps the lower edge of the tiles: let clicks through to them.
    ui->label_3->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set before the USB-change callback starts, which builds the tiles through this page.
    g_DialogChange = this;
    ui->comboBox->setCurrentIndex(0);
    // Must be set before ApplyStyleSheets, which reads it for every picture path.
    g_DialogChangePictureDir = Paths::AppFolder() + QStringLiteral("/Picture/DialogChange/");
    ApplyStyleSheets();

    ui->label_2->show();
    ui->label_3->show();
    ui->RightButton->hide();
    ui->LeftButton->hide();

    ConnectHub();
    // Comes before the language load: the label_2 and RepairDevice targets pick their text by
    // whether Repair is hidden.
    FollowRunRecord();
    // Read before the first USB callback, because device identification compares each DriveIndex
    // with it.
    g_DeviceTotal = ConfigIni::GetInstance()->IntValue(QStringLiteral("Option"), QStringLiteral("DeviceTotal"));

    const int language = CurrentLanguageIndex();
    ui->comboBox->setCurrentIndex(language);
    ChangeDialogLanguage(language);
    ui->FindVer->hide();
    WheelGuard::InstallOn(this);

    // No scan of our own: the library calls the callback soon after this.
    StartUsbChanged(SelectionUsbChangedCallback, kUsbChangedIntervalMs);
}

// The background grain and brand pictures plus two tile pictures, handed to the prefetch thread
// before the page first paints.
QStringList DialogChange::FirstPaintPictures()
{
    const QString root = Paths::AppFolder() + QStringLiteral("/Picture/");
    const QString tiles = root + QStringLiteral("DialogChange/");
    return {PageBackground::GrainPath(root), PageBackground::BrandPath(root), tiles + QStringLiteral("DisOnlin0.png"),
            tiles + QStringLiteral("OnLine0.png")};
}

DialogChange::~DialogChange()
{
    // The tiles die with the page; the lists must not keep their addresses.
    g_DeviceTiles.clear();
    g_OfflineIcons.clear();
    g_LinkIcons.clear();
    g_RateBadges.clear();
    // Clears the pointer only if it still names this page, so a newer page's pointer is never
    // wiped.
    if (g_DialogChange == this)
        g_DialogChange = nullptr;
    delete ui;
}

void DialogChange::ApplyStyleSheets()
{
    const QString &D = g_DialogChangePictureDir;
    new PageBackground(ui->frameChange, PageScene::Kind::DeviceList, Paths::AppFolder() + QStringLiteral("/Picture/"));
    using PictureDress::Fit;
    PictureDress::Dress(ui->CloseButton, ThreeStatePictures(D, QStringLiteral("Close")), Fit::Centre);
    PictureDress::Dress(ui->MinButton, ThreeStatePictures(D, QStringLiteral("Min")), Fit::Centre);
    // Repair has a single picture and no hover or pressed state.
    PictureDress::Dress(ui->Repair, {D + QStringLiteral("Repair.png"), QString(), QString()}, Fit::Centre);
    PictureDress::Dress(ui->RightButton, ArrowPictures(D, QStringLiteral("Right")), Fit::Stretch);
    PictureDress::Dress(ui->LeftButton, ArrowPictures(D, QStringLiteral("Left")), Fit::Stretch);

    const ComboTheme::Colors colors{ThemeColor("ComboxTextColor"), ThemeColor("ComboxBackGroundColor"),
                                    ThemeColor("ComboxSelectColor")};
    ComboTheme::Apply(ui->comboBox, colors, D, ComboTheme::Ending::Plain, true, kLanguageListRows);

    // Nothing shows the firmware-news popup today: its looks wait for its first show.
    FirstShow::Dress(ui->FindVer, [this] {
        ApplyPopupStyleSheets(Paths::AppFolder() + QStringLiteral("/Picture/WarningDialog/"));
    });
}

// The firmware-news popup wears the notice dialogs' look.
void DialogChange::ApplyPopupStyleSheets(const QString &W)
{
    ui->FindVerlaebl->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + Theme("LabelColor")
                                    + QStringLiteral(";);}"));
    ui->NewHong->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;color: rgb(")
        + Theme("ButtonColor") + QStringLiteral(";);border-image: url(") + W
        + QStringLiteral("Confirm.png);}QToolButton:pressed{border-image: url(") + W
        + QStringLiteral("ConfirmClick.png); }"));
    ui->CloseButton_2->setStyleSheet(ThreeStateButtonStyle(W, QStringLiteral("Close")));
    ui->FindVer->setStyleSheet(
        QStringLiteral("#FindVer{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(")
        + W + QStringLiteral("BackGround.png);}"));
    ui->NoApear->setStyleSheet(QStringLiteral("QCheckBox{color: rgb(") + Theme("LabelColor")
                               + QStringLiteral(";);}QCheckBox::indicator:checked {image: url(") + W
                               + QStringLiteral("CheckBoxCheck.png);}QCheckBox::indicator:unchecked {image: url(")
                               + W + QStringLiteral("CheckBox.png);}"));
}

void DialogChange::ConnectHub()
{
    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigLanguageSameA, this, &DialogChange::SlotSameLanguageA);
    connect(hub, &PostMsg::SigUpDateButton, this, &DialogChange::SlotUpDateButton);
    connect(hub, &PostMsg::SigEnterKey, this, &DialogChange::SlotEnterKey);
    connect(hub, &PostMsg::SigChangeLanguage, this, &DialogChange::ChangeDialogLanguage);
}

// Repair shows while the run's record of a failed update stands. At
// construction the language that follows gives the hint its text.
void DialogChange::FollowRunRecord()
{
    // Without a run, Repair keeps the visibility the form gave it and never changes.
    if (!run)
        return;
    // The shown record is cached so that a Changed signal carrying the same record leaves the hint
    // text alone.
    shownRecord = run->CurrentState().record;
    ui->Repair->setVisible(!shownRecord.isEmpty());
    connect(run, &UpdateRun::Changed, this, [this](const UpdateRun::State &state) {
        if (state.record == shownRecord)
            return;
        shownRecord = state.record;
        ShowRepairHint(!shownRecord.isEmpty());
    });
}

void DialogChange::ShowRepairHint(bool repairVisible)
{
    ui->Repair->setVisible(repairVisible);
    ui->label_2->setText(repairVisible ? g_RepairDeviceText : g_ConnectPromptText);
}

void DialogChange::ChangeDialogLanguage(int index)
{
    // Each key of the DialogChange section maps to a target: a lambda, a widget property, or a
    // global string.
    const LanguageReader reader(
        QStringLiteral("DialogChange"),
        {
            {QStringLiteral("label_2"),
             [this](const QString &text) {
                 g_ConnectPromptText = text;
                 // The prompt goes on the label only while Repair is hidden, and the repair text
                 // only while it shows, so the label is right whichever key loads second.
                 if (ui->Repair->isHidden())
                     ui->label_2->setText(text);
             }},
            {QStringLiteral("RepairDevice"),
             [this](const QString &text) {
                 g_RepairDeviceText = text;
                 if (!ui->Repair->isHidden())
                     ui->label_2->setText(text);
             }},
            {QStringLiteral("label_3"), PropertyTarget(ui->label_3)},
            {QStringLiteral("label"), PropertyTarget(ui->FindVerlaebl)},
            {QStringLiteral("NewHong"), PropertyTarget(ui->NewHong)},
            {QStringLiteral("NoApear"), PropertyTarget(ui->NoApear)},
            {QStringLiteral("OfflineTips1"), StoreTarget(&g_OfflineTips1Text)},
            {QStringLiteral("OfflineTips2"), StoreTarget(&g_OfflineTips2Text)},
            {QStringLiteral("MouseIsNewTips"), StoreTarget(&g_MouseIsNewTipsText)},
        });
    reader.Load(index);
    // Tiles built before a language change get the new tooltip too.
    for (QLabel *icon : qAsConst(g_OfflineIcons))
        icon->setToolTip(OfflineTip());
}

void DialogChange::on_MinButton_clicked()
{
    PostMsg::GetInstance()->EmitChangeSize(kHideToTray);
}

void DialogChange::on_CloseButton_clicked()
{
    PostMsg::GetInstance()->EmitChangeSize(kCloseApplication);
}

// The arrows change their visibility only on the way to the first and the
// last page; every page stays reachable.
void DialogChange::on_LeftButton_clicked()
{
    ui->label_2->hide();
    ui->label_3->show();
    const int current = ui->stackedWidget->currentIndex();
    if (current <= 0)
        return;
    if (current == 1) {
        ui->LeftButton->hide();
        ui->RightButton->show();
    }
    ui->stackedWidget->setCurrentIndex(current - 1);
}

void DialogChange::on_RightButton_clicked()
{
    ui->label_2->hide();
    ui->label_3->show();
    const int pages = ui->stackedWidget->count();
    const int current = ui->stackedWidget->currentIndex();
    if (current + 1 >= pages)
        return;
    // Example with three pages: from page 1 (pages minus 2), Right shows Left, hides itself and
    // moves to page 2.
    if (current == pages - 2) {
        ui->LeftButton->show();
        ui->RightButton->hide();
    }
    ui->stackedWidget->setCurrentIndex(current + 1);
}

void DialogChange::on_Repair_clicked()
{
    // The source may be empty or may return null; then the click does nothing.
    UpDateRepair *repair = repairDialog ? repairDialog() : nullptr;
    if (!repair)
        return;
    PlaceOnOpener(repair, this);
    repair->ResetUi();
    repair->setModal(true);
    // The hub is told to check for updates before the dialog shows, so the check starts while the
    // dialog is still being placed.
    PostMsg::GetInstance()->EmitRepairCheckUpdate();
    // Not exec(): the dialog reports through the hub and the slot returns at once.
    repair->show();
}

void DialogChange::on_comboBox_activated(int index)
{
    // The choice is stored as a number under Language/Language. It is then broadcast;
    // ChangeDialogLanguage hears SigChangeLanguage, so this page reloads its own texts too.
    MacroIni::GetInstance()->SetValue(QStringLiteral("Language"), QStringLiteral("Language"),
                                      QString::number(index));
    PostMsg::GetInstance()->EmitChangeLanguage(index);
    PostMsg::GetInstance()->EmitLanguageSameB(index);
}

void DialogChange::SlotSameLanguageA(int index)
{
    // setCurrentIndex does not emit activated, so this does not broadcast the language back.
    ui->comboBox->setCurrentIndex(index);
}

void DialogChange::SlotUpDateButton(bool IsHide)
{
    // A true argument hides Repair and shows the connect prompt; false shows Repair with the
    // repair text.
    ShowRepairHint(!IsHide);
}

void DialogChange::SlotEnterKey()
{
    // Enter first closes the firmware-news popup if it is open; otherwise it acts like a Repair
    // click while Repair is visible.
    if (!ui->FindVer->isHidden()) {
        ui->FindVer->hide();
        return;
    }
    if (!ui->Repair->isHidden())
        on_Repair_clicked();
}

void DialogChange::on_CloseButton_2_clicked()
{
    ui->FindVer->hide();
}

void DialogChange::on_NewHong_clicked()
{
    ui->FindVer->hide();
}

void DialogChange::on_NoApear_clicked(bool checked)
{
    // The checkbox state is stored as "1" or "0" under FindNew/IsShow.
    MacroIni::GetInstance()->SetValue(QStringLiteral("FindNew"), QStringLiteral("IsShow"),
                                      checked ? QStringLiteral("1") : QStringLiteral("0"));
}

// slotButtonClicked(), what a tile click does, is in devicechoice.cpp.

void DialogChange::WindowClosedA()
{
    close();
}

void DialogChange::WindowMinA()
{
    showMinimized();
}

void DialogChange::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi rebuilds the combo box items, and the blocker keeps that rebuild and the
        // index reset below from emitting the box's signals.
        const QSignalBlocker blocker(ui->comboBox);
        ui->retranslateUi(this);
        ui->comboBox->setCurrentIndex(0);
    }
    QWidget::changeEvent(event);
}
