#include "dialog.h"

#include "ui_dialog.h"

#include "buttoninterface.h"
#include "configini.h"
#include "connection.h"
#include "crashdump.h"
#include "eventwait.h"
#include "formsetting.h"
#include "devicestate.h"
#include "globals.h"
#include "imagecache.h"
#include "macro.h"
#include "match.h"
#include "noticedialog.h"
#include "pagebackground.h"
#include "paths.h"
#include "picturecache.h"
#include "postmsg.h"
#include "sensor.h"
#include "sensormodel.h"
#include "trace.h"
#include "updataparam.h"
#include "worker.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QHideEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <utility>

namespace {
// The wait on the back arrow between the last request and closing the connection.
constexpr int kBackArrowWaitMs = 100;
// SigChangeSize arguments of this page.
constexpr int kHideFromDevicePage = 0;
constexpr int kCloseFromDevicePage = 1;
// SigChangeMainDialog: back to the device list.
constexpr int kSelectionPage = 0;
// SigUpDataParam: 1 is a re-read that the mouse asked for.
constexpr int kReReadWait = 1;
// SigStartRecord arguments.
constexpr int kRecordingStarted = 0;
constexpr int kRecordingStopped = 1;
// The popup sits centred over the page, this much higher.
constexpr int kPopupOffsetY = -20;
// A battery level below this shows a red bar.
constexpr int kLowBatteryLevel = 16;

QString CheckableButtonStyle(const QString &dir, const QString &stem, const QString &checkedSuffix)
{
    return QStringLiteral("QToolButton{border: 0px;background-position:center;background-repeat:no-repeat;"
                          "background-image: url(")
        + dir + stem + QStringLiteral(".png);}QToolButton:hover{background-image:  url(") + dir + stem
        + QStringLiteral("Hover.png);}QToolButton:checked{background-image: url(") + dir + stem + checkedSuffix
        + QStringLiteral(".png);}");
}

QString PushButtonStyle(const QString &dir, const QString &stem)
{
    return QStringLiteral("QToolButton{border:0px;background-image: url(") + dir + stem
        + QStringLiteral(".png);background-position:center;background-repeat:no-repeat;}"
                         "QToolButton:hover{background-image: url(")
        + dir + stem + QStringLiteral("Hover.png);}QToolButton:pressed{background-image: url(") + dir + stem
        + QStringLiteral("Click.png);}");
}

QString BatteryBarStyle(int level)
{
    const QString chunk = level < kLowBatteryLevel ? QStringLiteral("rgb(152, 43, 34)")
                                                   : QStringLiteral("rgb(0, 255, 153)");
    return QStringLiteral("#progressBar{border: none;background-color: transparent;}"
                          "#progressBar::chunk {background-color: ")
        + chunk + QStringLiteral(";}");
}
}  // namespace

Dialog::Dialog(QWidget *parent, UpdateRun *run, RepairDialogSource repairDialog)
    : QWidget(parent), ui(new Ui_Dialog), m_run(run), m_repairDialog(std::move(repairDialog))
{
    // The button page comes with the first tile click: its largest picture is
    // decoded meanwhile, on a thread of its own.
    PictureCache::Prefetch({Buttoninterface::MousePicturePath()});
    ui->setupUi(this);
    ShowNoBattery();
    ui->line_6->hide();
    ui->LightsButton->hide();
    m_pictureDir = Paths::AppFolder() + QStringLiteral("/Picture/Dialog/");
    // The one worker of the program (not its child); its online poll starts now.
    g_Worker = new Worker(this);
    qCDebug(lcTrace) << "Start";
    ApplyStyleSheets();
    ui->label->hide();
    ui->SetButton->hide();
    SetupButtonGroup();
    connect(ui->MinButton, &QToolButton::clicked, this, &Dialog::WindowMin);
    ui->ButtonMain->setChecked(true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(width(), height());
    m_crashDumpHandler = new CrashDumpHandler;
    m_crashDumpHandler->Install();
    ReserveStackPlaces();
    ConnectHub();
    // The button page's reset and import wait in the same popup as a read.
    SettingsWait::SetRunner(&UpDataParam::RunFor);
    // The settings page's pairing button opens the pairing dialog.
    FormSetting::SetPairingOpener(&RunPairingFromSettingsPage);
    FormSetting::LoadWiredModeText(CurrentLanguageIndex());
    ui->label_3->hide();
}

Dialog::~Dialog()
{
    // A worker pass may wait for the GUI thread to take its result: end it
    // while the pages still take it, then release whatever is queued.
    ShutdownWorker();
    PostMsg::GetInstance()->disconnect(this);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    delete m_buttonPage;
    delete m_macroPage;
    delete m_sensorPage;
    delete m_settingsPage;
    delete m_upDataParam;
    delete m_crashDumpHandler;  // the handlers it installed stay for the process
    delete ui;
}

// ---- pages built on demand -------------------------------------------------------------

QWidget *Dialog::BuiltPage(int index) const
{
    switch (index) {
    case kButtonPage:
        return m_buttonPage;
    case kSensorPage:
        return m_sensorPage;
    case kMacroPage:
        return m_macroPage;
    case kSettingsPage:
        return m_settingsPage;
    default:
        return nullptr;
    }
}

// Each page has its place in the stack from the start (an empty widget until
// the page is built), so every page stands at its own index.
void Dialog::ReserveStackPlaces()
{
    for (int index = 0; index < kPageCount; ++index)
        ui->stackedWidgetDialog->addWidget(new QWidget);
}

void Dialog::AddToStack(QWidget *page, int index)
{
    QStackedWidget *stack = ui->stackedWidgetDialog;
    QWidget *place = stack->widget(index);
    const bool wasCurrent = stack->currentIndex() == index;
    stack->insertWidget(index, page);
    stack->removeWidget(place);
    delete place;
    if (wasCurrent)
        stack->setCurrentIndex(index);
}

Buttoninterface *Dialog::ButtonPage()
{
    if (!m_buttonPage) {
        m_buttonPage = new Buttoninterface(ui->stackedWidgetDialog);
        AddToStack(m_buttonPage, kButtonPage);
    }
    return m_buttonPage;
}

Sensor *Dialog::SensorPage()
{
    if (!m_sensorPage) {
        m_sensorPage = new Sensor(this);
        AddToStack(m_sensorPage, kSensorPage);
    }
    return m_sensorPage;
}

Macro *Dialog::MacroPage()
{
    if (!m_macroPage) {
        m_macroPage = new Macro(this);
        AddToStack(m_macroPage, kMacroPage);
    }
    return m_macroPage;
}

FormSetting *Dialog::SettingsPage()
{
    if (!m_settingsPage) {
        m_settingsPage = new FormSetting(this, m_run, m_repairDialog);
        AddToStack(m_settingsPage, kSettingsPage);
    }
    return m_settingsPage;
}

// A page that is not built yet shows the device state when it is built: for
// the wait popup it has shown a whole image as soon as the state has it.
void Dialog::ConfirmPagesNotBuilt()
{
    if (!m_buttonPage)
        g_ButtonFilled = 1;
    if (!m_sensorPage)
        g_SensorFilled = 1;
}

UpDataParam *Dialog::EnsureWaitPopup()
{
    if (!m_upDataParam)
        m_upDataParam = new UpDataParam(nullptr);
    return m_upDataParam;
}

void Dialog::ApplyStyleSheets()
{
    const QString &D = m_pictureDir;
    const QString labelColor =
        ConfigIni::GetInstance()->ColorTriple(QStringLiteral("Option"), QStringLiteral("LabelColor"));
    ui->label_2->setStyleSheet(QStringLiteral("#label_2{color: rgb(") + labelColor + QStringLiteral(";);}"));
    new PageBackground(ui->frame_2, PageScene::Kind::DevicePage, Paths::AppFolder() + QStringLiteral("/Picture/"));
    ui->BatteryButtonC->setStyleSheet(QStringLiteral("#BatteryButtonC{border:0px;background-image: url(") + D
                                      + QStringLiteral("Battery.png);background-position:center;"
                                                       "background-repeat:no-repeat;}"));
    ui->label->setStyleSheet(QStringLiteral("#label{border-image: url(") + D + QStringLiteral("Charg.png);}"));
    ui->ButtonMain->setStyleSheet(CheckableButtonStyle(D, QStringLiteral("Home"), QStringLiteral("Checked")));
    ui->SensorButton->setStyleSheet(CheckableButtonStyle(D, QStringLiteral("Sensor"), QStringLiteral("Checked")));
    ui->MacroButton->setStyleSheet(CheckableButtonStyle(D, QStringLiteral("Macro"), QStringLiteral("Checked")));
    ui->LightsButton->setStyleSheet(CheckableButtonStyle(D, QStringLiteral("Light"), QStringLiteral("Checked")));
    ui->FormSetting->setStyleSheet(CheckableButtonStyle(D, QStringLiteral("Setting"), QStringLiteral("Click")));
    ui->CloseButton->setStyleSheet(PushButtonStyle(D, QStringLiteral("Close")));
    ui->MinButton->setStyleSheet(PushButtonStyle(D, QStringLiteral("Min")));
    ui->SetButton->setStyleSheet(PushButtonStyle(D, QStringLiteral("Setting")));
    ui->UpArrow->setStyleSheet(PushButtonStyle(D, QStringLiteral("PageChange")));
}

void Dialog::SetupButtonGroup()
{
    m_firstGroup = new QButtonGroup(this);
    m_firstGroup->setExclusive(true);
    m_navigationGroup = new QButtonGroup(this);
    m_navigationGroup->setExclusive(true);
    for (QToolButton *button : {ui->ButtonMain, ui->MacroButton, ui->LightsButton, ui->SensorButton, ui->FormSetting})
        m_navigationGroup->addButton(button);
}

void Dialog::ConnectHub()
{
    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigSecondPageChange, this, &Dialog::SlotSecondDialog);
    connect(hub, &PostMsg::SigUpDataParam, this, &Dialog::SlotUpDataParam);
    connect(hub, &PostMsg::SigStartRecord, this, &Dialog::SlotStartRecord);
    connect(hub, &PostMsg::SigBattery, this, &Dialog::SlotBattery);
    connect(hub, &PostMsg::SigMouseIndex, this, &Dialog::SlotMouseIndex);
    connect(hub, &PostMsg::SigSelectMouseInfo, this, &Dialog::ShowNoBattery);
    connect(DeviceState::Instance(), &DeviceState::ImageChanged, this,
            [this](const ImageFields &, DeviceState::Change change) {
                if (change == DeviceState::Change::Read)
                    ConfirmPagesNotBuilt();
            });
    // The device list and the main window show the wired-mode text while the
    // settings page is not built.
    connect(hub, &PostMsg::SigChangeLanguage, this, &FormSetting::LoadWiredModeText);
}

void Dialog::ShowSettingsPage(int index)
{
    m_chosenPage = index;
    QWidget *page = nullptr;
    switch (index) {
    case kSensorPage:
        page = SensorPage();
        break;
    case kMacroPage:
        page = MacroPage();
        break;
    case kSettingsPage:
        page = SettingsPage();
        break;
    default:
        page = ButtonPage();
        break;
    }
    ui->stackedWidgetDialog->setCurrentWidget(page);
}

void Dialog::on_ButtonMain_clicked()
{
    ShowSettingsPage(kButtonPage);
    PostMsg::GetInstance()->EmitAddMacroButton();
}

void Dialog::on_SensorButton_clicked()
{
    ShowSettingsPage(kSensorPage);
}

void Dialog::on_MacroButton_clicked()
{
    ShowSettingsPage(kMacroPage);
}

void Dialog::on_FormSetting_clicked()
{
    ShowSettingsPage(kSettingsPage);
}

void Dialog::on_LightsButton_clicked() {}

void Dialog::on_SetButton_clicked() {}

void Dialog::SlotMouseIndex(int index)
{
    Q_UNUSED(index);
}

void Dialog::SlotSecondDialog()
{
    ui->ButtonMain->setChecked(true);
    ShowSettingsPage(kButtonPage);
    // Left without the back arrow (the device went), a recording would keep
    // the navigation off and the main window deaf to its keys.
    TellMacroEditorPageLeft();
}

void Dialog::WindowMin()
{
    PostMsg::GetInstance()->EmitChangeSize(kHideFromDevicePage);
}

void Dialog::WindowClosed()
{
    on_CloseButton_clicked();
}

void Dialog::on_CloseButton_clicked()
{
    SaveImageCacheOfSelectedModel();
    PostMsg::GetInstance()->EmitChangeSize(kCloseFromDevicePage);
}

void Dialog::on_UpArrow_clicked()
{
    SetDriverStatus(false);
    SaveImageCacheOfSelectedModel();
    ui->ButtonMain->setChecked(true);
    WaitProcessingEvents(kBackArrowWaitMs);
    CloseConnection();
    PostMsg::GetInstance()->EmitChangeMainDialog(kSelectionPage);
    TellMacroEditorPageLeft();
}

// With the main window, the switch to the device list has told it already.
void Dialog::TellMacroEditorPageLeft()
{
    if (std::exchange(m_macroEditorToldLeft, true))
        return;
    PostMsg::GetInstance()->EmitSetMacroPage();
}

void Dialog::SlotUpDataParam(int index)
{
    // A further request while the popup waits would run it inside itself.
    if (m_upDataParam && m_upDataParam->isVisible())
        return;
    EnsureWaitPopup()->StartWaitTimer();
    qCDebug(lcTrace) << "q";
    if (index == kReReadWait)
        m_upDataParam->resetWaitMode = true;
    qCDebug(lcTrace) << "w";
    PlaceOnOpener(m_upDataParam, this, 0, kPopupOffsetY);
    qCDebug(lcTrace) << "t1";
    m_upDataParam->exec();
}

void Dialog::SetNavigationEnabled(bool enabled)
{
    for (QAbstractButton *button : m_navigationGroup->buttons())
        button->setEnabled(enabled);
}

void Dialog::SlotStartRecord(int index)
{
    if (index == kRecordingStarted)
        SetNavigationEnabled(false);
    else if (index == kRecordingStopped)
        SetNavigationEnabled(true);
}

void Dialog::SlotBattery(bool IsCharg, int Number, bool IsText, quint64 Serial)
{
    if (!IsCurrentConnection(Serial))
        return;
    ui->label->setVisible(IsCharg);
    ui->progressBar->setValue(Number);
    ui->label_2->setText(IsText ? QString::number(Number) + QLatin1Char('%') : QString::number(Number));
    ui->progressBar->setStyleSheet(BatteryBarStyle(Number));
}

// Only a level the current mouse reported is shown: no figure, no charging
// mark and an empty bar until then (also while the mouse is off).
void Dialog::ShowNoBattery()
{
    ui->label->hide();
    ui->label_2->clear();
    ui->progressBar->setValue(0);
}

void Dialog::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) {
        if (m_upDataParam)
            m_upDataParam->Abandon();
        CloseOwnWindows();
    }
    QWidget::hideEvent(event);
}

void Dialog::showEvent(QShowEvent *event)
{
    m_macroEditorToldLeft = false;
    // The chosen page is built when the frame first shows.
    if (!BuiltPage(m_chosenPage))
        ShowSettingsPage(m_chosenPage);
    QWidget::showEvent(event);
}

// Windows that the pages opened without exec() (such as the colour dialog of
// a DPI level) close with the page.
void Dialog::CloseOwnWindows()
{
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->isWindow() && child->isVisible())
            child->close();
    }
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)
        return;
    QWidget::keyPressEvent(event);
}

void Dialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
