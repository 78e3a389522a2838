/*
 * Builds the button assignment page from separate parts and routes each click and hub signal to
 * the part that owns it. BuildParts creates the rows, the two exclusive button groups, the
 * function lists, the macro panel, the whole-mouse actions, the refresher and the texts. It hands
 * FunctionLists pointers to the page's Model, FireInterval, FireCount and MacroPrefix, so those
 * fields are the state the parts share. The constructor needs this order: the form, then
 * PictureDir and ButtonColor (the macro panel reads them), then BuildParts, then the form wiring
 * and hub wiring that use the parts, then texts and list styling. Writes the device state reports
 * arrive through ImageChanged and are shown by PageRefresh.
 */
#include "buttoninterface.h"

#include "ownfolder.h"
#include "ui_buttoninterface.h"

#include "configini.h"
#include "dpilockcoding.h"
#include "functionlists.h"
#include "languagereader.h"
#include "macrolibrary.h"
#include "macropanel.h"
#include "pagelook.h"
#include "pagerefresh.h"
#include "pagetexts.h"
#include "paneltheme.h"
#include "paths.h"
#include "postmsg.h"
#include "rowlist.h"
#include "wheelguard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>

namespace {

// SigUpDataMacro's index: the events of the macro changed, or its loop mode.
constexpr int kSavedEvents = 0;
// Any other index passed to SlotUpDataMacro sends nothing.
constexpr int kSavedLoopMode = 1;

// Reads `key` from the "Option" section of the config singleton; used for the button colour and
// the label colour.
QString OptionColor(const QString &key)
{
    return ConfigIni::GetInstance()->ColorTriple(QStringLiteral("Option"), key);
}

}  // namespace

// Steps run in a fixed order: setupUi must come first so every ui pointer is valid, and BuildParts
// needs PictureDir and ButtonColor already set.
Buttoninterface::Buttoninterface(QWidget *parent) : QWidget(parent), ui(new Ui_Buttoninterface)
{
    ui->setupUi(this);

    // The language and mouse-picture signals are wired here; the fill and macro signals are wired
    // later in ConnectHub, after the parts they reach exist.
    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigChangeLanguage, this, &Buttoninterface::SlotChangeLanguage);
    connect(hub, &PostMsg::SigMouseIndex, this, &Buttoninterface::SlotMouseIndex);

    PictureDir = PanelTheme::PictureDir(QStringLiteral("Buttoninterface"));
    const QString mainPageDir = Paths::BaseFolder() + QStringLiteral("/usersetting/MainPage");
    // Creates the MainPage folder under the base folder if it is missing.
    OwnFolder::MakeFolder(mainPageDir);
    // The same call runs again on each SigMouseIndex (SlotMouseIndex).
    PageRefresh::ShowMousePicture(ui->widget);

    // A short or malformed colour list gives the theme's fallback colour.
    ButtonColor = OptionColor(QStringLiteral("ButtonColor"));
    // Creates every part; everything below dereferences them.
    BuildParts();
    // Connects TheRows, Lists and the group members, so it must follow BuildParts.
    ConnectForm();

    // The profile switch cannot be chosen, and the lighting list opens only
    // for a row that already has a lighting function.
    ui->DPI_3->hide();
    ui->DPI_9->hide();

    // The scroll area drops its own frame.
    ui->scrollArea_11->setFrameShape(QFrame::NoFrame);
    // The page lies on the device page's dark background without a frame
    // line of its own; the form's scroll-bar theme stays as it is.
    ui->MainWindow->setStyleSheet(ui->MainWindow->styleSheet() + QStringLiteral("#MainWindow{border:0px;}"));
    // The profile box and the buttons take their look from the picture folder; the buttons also
    // take the button and label colours.
    PageLook::DressProfileBox(*ui, PictureDir);
    PageLook::DressButtons(*ui, PictureDir, ButtonColor, OptionColor(QStringLiteral("LabelColor")));
    // Hub fills go to Refresh and the macro news go to Lists and MacroPanel, all created by
    // BuildParts.
    ConnectHub();

    // The page opens with these two stack pages current.
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);

    // The first load passes true; later language changes pass false (SlotChangeLanguage).
    Texts->Load(true, CurrentLanguageIndex());
    // After the language's texts: a sheet lays out the lists it styles, and
    // the form's placeholder texts would need a CJK font.
    PageLook::DressLists(*ui, PictureDir, ButtonColor);
    // Styles the page's boxes after the lists.
    PageLook::DressBoxes(*ui);
    // Nothing to export before the first fill.
    ui->OutputData->setEnabled(false);
    // Shows the page's state before any fill signal has arrived.
    Refresh->ShowState();
    // Refresh is the receiver, so this connection ends when Refresh is destroyed.
    connect(DeviceState::Instance(), &DeviceState::FieldsShownAgain, Refresh, &PageRefresh::ShowFieldsAgain);
    // The rows follow every change the mouse took, whoever sent it.
    connect(DeviceState::Instance(), &DeviceState::ImageChanged, Refresh,
            [this](const ImageFields &fields, DeviceState::Change change) {
                // Only Written changes are shown here; every other Change value is ignored by this
                // page.
                if (change == DeviceState::Change::Written)
                    Refresh->ShowWritten(fields);
            });
    // Installed last, once every child widget exists.
    WheelGuard::InstallOn(this);
}

// The hub is a singleton that outlives the page, so its connections and queued calls to this page
// are removed before the form is freed.
Buttoninterface::~Buttoninterface()
{
    // Take no further hub signals, and drop the calls already queued for
    // this page.
    PostMsg::GetInstance()->disconnect(this);
    // Drops queued slot calls (MetaCall events) still posted to this object, so none runs on a
    // half-destroyed page.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    delete ui;
}

// ---- building and wiring ----------------------------------------------------------

void Buttoninterface::BuildParts()
{
    // Row r and marker r share an index: FireKey and Number1 are row 0, BackMusic and Number6 are
    // row 5. The caption lambda reads Lists when it is called, and Lists is still null here, so
    // RowList must not ask for captions during its construction.
    TheRows = new RowList({ui->FireKey, ui->RightKey, ui->BackKey, ui->StartPause, ui->TopMusic, ui->BackMusic},
                          {ui->Number1, ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6}, Model,
                          this, [this] { return Lists->CurrentCaptionTexts(); });
    // RowGroup belongs to RowList; the page only keeps the pointer.
    RowGroup = TheRows->Group();
    FunctionGroup = new QButtonGroup(this);
    DetailGroup = new QButtonGroup(this);
    // Exclusive, so each group has at most one checked button; checking one unchecks the previous
    // one.
    for (QButtonGroup *group : {FunctionGroup, DetailGroup})
        group->setExclusive(true);
    // FunctionLists receives DetailGroup so it can clear and set the detail highlights.
    Lists = new FunctionLists(*ui, DetailGroup, this);

    // All 17 function-list buttons, including the hidden DPI_3 and DPI_9 and the fire key DPI_6,
    // whose group click is skipped in ConnectForm.
    const std::initializer_list<QAbstractButton *> functions = {
        ui->LeftKey_3, ui->RightKey_3, ui->MidKey, ui->BackKey_2, ui->ForWardKey, ui->DPI_2,  ui->DPI_3,  ui->DPI_4,
        ui->DPI_5,     ui->DPI_6,      ui->DPI_7,  ui->DPI_8,     ui->DPI_9,      ui->DPI_10, ui->DPI_11, ui->DPI_12,
        ui->DPI_13};
    for (QAbstractButton *button : functions)
        FunctionGroup->addButton(button);

    // The groups under each comment match the pages of the detail stack; membership alone decides
    // exclusivity and the shared click handler.
    const std::initializer_list<QAbstractButton *> details = {
             // media keys
             ui->Player, ui->StartPause_2, ui->BackMusic_2, ui->TopMusic_2, ui->Mute, ui->VolumeUp, ui->VolumeDown,
             ui->VolumeDown_3, ui->VolumeDown_4, ui->VolumeDown_5, ui->VolumeDown_6, ui->VolumeDown_7,
             ui->VolumeDown_8, ui->VolumeDown_9, ui->VolumeDown_10, ui->VolumeDown_11, ui->VolumeDown_12,
             ui->VolumeDown_13,
             // lighting
             ui->VolumeUp_4, ui->VolumeUp_5, ui->VolumeUp_6, ui->VolumeUp_7,
             // DPI lock
             ui->VolumeUp_11, ui->VolumeUp_12, ui->VolumeUp_13, ui->VolumeUp_15, ui->VolumeUp_16, ui->VolumeUp_18,
             ui->VolumeUp_19, ui->VolumeUp_20, ui->VolumeUp_21, ui->VolumeUp_22, ui->VolumeUp_23, ui->VolumeUp_24,
             // tilt, DPI, wheel
             ui->VolumeDown_2, ui->VolumeUp_2, ui->VolumeUp_10, ui->VolumeUp_8, ui->VolumeUp_9, ui->VolumeUp_14,
             ui->VolumeDown_14};
    // Every button added here also reaches MacroPanel's toggled handler set up in BuildMacroPanel.
    for (QAbstractButton *button : details)
        DetailGroup->addButton(button);

    // Must follow DetailGroup's creation, because BuildMacroPanel connects to that group's toggled
    // signal.
    BuildMacroPanel();
    // The lambda reads Model each time it runs, so WholeMouse always sees the image currently
    // shown.
    WholeMouse = new ProfileAndFileActions(ui->ProjectChoose, this, ConfigPrefix, [this] { return ShownImage(); });

    // The bundle holds pointers to this page's fields, so what FunctionLists writes to
    // FireInterval, FireCount or MacroPrefix is what the page holds.
    FunctionLists::Page page;
    page.widget = this;
    page.rows = TheRows;
    page.model = &Model;
    page.macros = MacroPanel;
    page.fireInterval = &FireInterval;
    page.fireCount = &FireCount;
    page.macroPrefix = &MacroPrefix;
    // The DPI lambdas go through this page, which reads the current sensor on every call.
    page.dpiCodeOfValue = [this](int value) { return DpiValueToCode(value); };
    page.dpiValueOfCode = [this](int code) { return DpiCodeToValue(code); };
    // Compose runs after the macro panel and rows exist, since the bundle points at both.
    Lists->Compose(page);

    // Refresh needs TheRows and WholeMouse, so it follows both.
    Refresh = new PageRefresh(*ui, TheRows, WholeMouse, this);
    // Texts is built last because it takes Lists, Refresh and WholeMouse.
    Texts = new PageTexts(*ui, this, Lists, Refresh, WholeMouse, Model, MacroPrefix, ConfigPrefix);
}

void Buttoninterface::BuildMacroPanel()
{
    // `::MacroPanel` names the class, since the member called MacroPanel hides that name inside
    // the class.
    MacroPanel = new ::MacroPanel(this);
    MacroPanel->SetLook(PictureDir, ButtonColor);
    // The list scrolls itself, with the bar where the frame had its own.
    ui->scrollArea_7->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area shows the panel as its content.
    ui->scrollArea_7->setWidget(MacroPanel);
    // A macro chosen on the panel reaches Lists->ChooseMacro through AssignMacro.
    connect(MacroPanel, &::MacroPanel::MacroChosen, this, &Buttoninterface::AssignMacro);
    // One highlight in the detail lists: a function chosen clears the macro.
    connect(DetailGroup, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), MacroPanel,
            [this](QAbstractButton *, bool checked) {
                // The exclusive group also sends false for the button it unchecks; only the newly
                // checked button clears the macro choice.
                if (checked)
                    MacroPanel->ClearChoice();
            });
}

void Buttoninterface::ConnectForm()
{
    // A helper for the parameterless slots; DPI_6 and the function buttons, which take a checked
    // state, are wired separately.
    const auto connectClick = [this](QAbstractButton *button, void (Buttoninterface::*slot)()) {
        connect(button, &QAbstractButton::clicked, this, slot);
    };
    // Rows and markers (RowList), list openers and the whole-mouse buttons.
    connect(TheRows, &RowList::RowClicked, Lists, &FunctionLists::OpenForRow);
    connect(TheRows, &RowList::MarkerClicked, TheRows, &RowList::SelectFromMarker);
    connectClick(ui->DPI_11, &Buttoninterface::on_DPI_11_clicked);
    connectClick(ui->DPI_10, &Buttoninterface::on_DPI_10_clicked);
    // DPI_9 is hidden but stays connected.
    connectClick(ui->DPI_9, &Buttoninterface::on_DPI_9_clicked);
    connectClick(ui->DPI_7, &Buttoninterface::on_DPI_7_clicked);
    connectClick(ui->DPI_12, &Buttoninterface::on_DPI_12_clicked);
    connectClick(ui->DPI_4, &Buttoninterface::on_DPI_4_clicked);
    connectClick(ui->DPI_13, &Buttoninterface::on_DPI_13_clicked);
    connectClick(ui->DPI_8, &Buttoninterface::on_DPI_8_clicked);
    connectClick(ui->Reset, &Buttoninterface::on_Reset_clicked);
    connectClick(ui->OutputData, &Buttoninterface::on_OutputData_clicked);
    connectClick(ui->ImportData, &Buttoninterface::on_ImportData_clicked);
    // activated fires only when the user chooses an item, so items set by code do not trigger a
    // profile change.
    connect(ui->ProjectChoose, QOverload<int>::of(&QComboBox::activated), this,
            &Buttoninterface::on_ProjectChoose_activated);

    // The function buttons: every click of the lists goes through the table.
    const auto chosen = [this](QAbstractButton *button) {
        // The fire key acts on its own press (below).
        if (button != ui->DPI_6)
            Lists->Choose(button, button->isChecked());
    };
    // A single handler serves both groups; isChecked is read after the click has changed the check
    // state.
    for (QButtonGroup *group : {FunctionGroup, DetailGroup})
        connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this, chosen);
    // A press writes on a double click, then opens the fire-key dialog.
    connect(ui->DPI_6, &QAbstractButton::clicked, this, [this](bool checked) {
        // Writes with the click's checked state first, then opens the dialog; both overloads are
        // called by name, which a single slot pointer could not do.
        on_DPI_6_clicked(checked);
        on_DPI_6_clicked();
    });
}

void Buttoninterface::ConnectHub()
{
    // The device state emits these on the GUI thread, after each change.
    PostMsg *hub = PostMsg::GetInstance();
    // The light-UI signal carries a read image to Refresh->FromRead, and SigUpDataButtonUIC
    // carries a handed-over image to FromHandOver.
    connect(hub, &PostMsg::SigUpDataLightUIButton, this, &Buttoninterface::SlotUpDataButtonUIButton);
    connect(hub, &PostMsg::SigUpDataConfigUI, this, &Buttoninterface::SlotUpDataConfigUI);
    connect(hub, &PostMsg::SigUpDataButtonUIC, this, &Buttoninterface::SlotUpDataButtonUIB);
    connect(hub, &PostMsg::SigAddMacroButton, this, &Buttoninterface::SlotAddMacroButton);
    connect(hub, &PostMsg::SigDeleteMacroButton, this, &Buttoninterface::SlotDeleteMacroButton);
    connect(hub, &PostMsg::SigMacroRename, this, &Buttoninterface::SlotMacroRename);
    // A form reset brings the page back to its defaults (PageRefresh::ToDefaults).
    connect(hub, &PostMsg::SigFormReset, this, &Buttoninterface::SlotFormResetButton);
}

// ---- events -----------------------------------------------------------------------

void Buttoninterface::mousePressEvent(QMouseEvent *event)
{
    // Qt also hands the second press of a double click here; only a plain
    // left press acts. The event is not passed on.
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton)
        Lists->Press(event->pos());
}

// Runs before the base handler, so the form's texts are back before anything else reacts to the
// language change.
void Buttoninterface::changeEvent(QEvent *event)
{
    // The form's default texts come back; the profile box keeps its entry and stays quiet.
    if (event->type() == QEvent::LanguageChange)
        WholeMouse->KeepProfileWhile([this] { ui->retranslateUi(this); });
    // The base class still sees every event, whatever its type.
    QWidget::changeEvent(event);
}

// ---- forwarders -------------------------------------------------------------------

QString Buttoninterface::MousePicturePath() { return PageRefresh::MousePicturePath(); }
// Rows are tested through RowList; -1 when none is checked.
int Buttoninterface::SelectedDeviceButton() const { return TheRows->SelectedDeviceButton(); }
QToolButton *Buttoninterface::RowOfDeviceButton(int button) const { return TheRows->RowOfDevice(button); }
QList<QToolButton *> Buttoninterface::FunctionListButtons() const { return Lists->FunctionListButtons(); }
// The image comes from the model; when it is empty the optional carries no image.
std::optional<FlashDataMap> Buttoninterface::ShownImage() const { return Model.ShownImage(); }
void Buttoninterface::UncheckFunctionButtons() { Lists->ClearAllHighlights(); }
void Buttoninterface::WriteKeyCombination(int button, const QString &text) { Lists->WriteKeyCombination(button, text); }
void Buttoninterface::WriteMediaKey(int button, int code) { Lists->WriteMediaKey(button, code); }

void Buttoninterface::ShowButtonFunction(int button, int type, int param1, int param2, const FlashDataMap &image)
{
    // All the work is done by RowList, including passing macro records on to the library.
    TheRows->ShowButtonFunction(button, type, param1, param2, image);
}

std::optional<Function> Buttoninterface::FunctionOfButton(const QAbstractButton *button) const
{
    // Answers from Lists' button-to-function table.
    return Lists->FunctionOfButton(button);
}

int Buttoninterface::DpiValueToCode(int value) const
{
    // The sensor is read on each call, so the code follows whichever model is open now.
    const SensorModelState sensor = DeviceState::Instance()->SensorModel();
    return DpiLockCodeOf(value, sensor.name, sensor.defineNames, sensor.defineValues);
}

int Buttoninterface::DpiCodeToValue(int code) const
{
    const SensorModelState sensor = DeviceState::Instance()->SensorModel();
    // The inverse of DpiValueToCode, using the same sensor name and definitions.
    return DpiLockValueOf(code, sensor.name, sensor.defineNames, sensor.defineValues);
}

Buttoninterface::MacroBuild Buttoninterface::BuildMacroRecord(const QString &name, MacroRecord *record,
                                                              int *loopCode) const
{
    // A static call on ButtonAssignments; record and loopCode are passed through untouched.
    return ButtonAssignments::BuildMacroRecord(name, record, loopCode);
}

// Row selectors and markers.
void Buttoninterface::on_FireKey_clicked() { Lists->OpenForRow(0); }
// Rows are numbered 0-5 top to bottom; rows 4 and 5 carry device buttons 4 and 3.
void Buttoninterface::on_RightKey_clicked() { Lists->OpenForRow(1); }
void Buttoninterface::on_BackKey_clicked() { Lists->OpenForRow(2); }
void Buttoninterface::on_StartPause_clicked() { Lists->OpenForRow(3); }
void Buttoninterface::on_TopMusic_clicked() { Lists->OpenForRow(4); }
void Buttoninterface::on_BackMusic_clicked() { Lists->OpenForRow(5); }
// Marker NumberN selects row N-1, so Number1 selects row 0.
void Buttoninterface::on_Number1_clicked() { TheRows->SelectFromMarker(0); }
void Buttoninterface::on_Number2_clicked() { TheRows->SelectFromMarker(1); }
void Buttoninterface::on_Number3_clicked() { TheRows->SelectFromMarker(2); }
void Buttoninterface::on_Number4_clicked() { TheRows->SelectFromMarker(3); }
void Buttoninterface::on_Number5_clicked() { TheRows->SelectFromMarker(4); }
void Buttoninterface::on_Number6_clicked() { TheRows->SelectFromMarker(5); }

// Openers of the detail lists.
void Buttoninterface::on_DPI_11_clicked() { Lists->ShowDetail(ui->page_4); }
// Each opener shows one page of the detail stack; DPI_10 opens the macro list instead.
void Buttoninterface::on_DPI_9_clicked() { Lists->ShowDetail(ui->page_6); }
void Buttoninterface::on_DPI_7_clicked() { Lists->ShowDetail(ui->page_7); }
void Buttoninterface::on_DPI_12_clicked() { Lists->ShowDetail(ui->page_3); }
void Buttoninterface::on_DPI_4_clicked() { Lists->ShowDetail(ui->page_8); }
void Buttoninterface::on_DPI_13_clicked() { Lists->ShowDetail(ui->page_10); }
void Buttoninterface::on_DPI_10_clicked() { Lists->OpenMacroList(); }

// Functions: the function list, the dialogs, and the detail lists.
void Buttoninterface::OnFunctionChosen(const Function &function) { Lists->ChooseFunction(function); }
void Buttoninterface::on_DPI_8_clicked() { Lists->AskKeyCombination(); }
// Goes the same way as a group click, with the checked state passed in.
void Buttoninterface::on_DPI_6_clicked(bool checked) { Lists->Choose(ui->DPI_6, checked); }
void Buttoninterface::on_DPI_6_clicked() { Lists->AskFireKey(); }
// Each of these slots hands its own button to Lists->Choose, the same call the group handler in
// ConnectForm makes.
void Buttoninterface::on_LeftKey_3_clicked(bool checked) { Lists->Choose(ui->LeftKey_3, checked); }
void Buttoninterface::on_RightKey_3_clicked(bool checked) { Lists->Choose(ui->RightKey_3, checked); }
void Buttoninterface::on_MidKey_clicked(bool checked) { Lists->Choose(ui->MidKey, checked); }
void Buttoninterface::on_BackKey_2_clicked(bool checked) { Lists->Choose(ui->BackKey_2, checked); }
void Buttoninterface::on_ForWardKey_clicked(bool checked) { Lists->Choose(ui->ForWardKey, checked); }
void Buttoninterface::on_DPI_2_clicked(bool checked) { Lists->Choose(ui->DPI_2, checked); }
void Buttoninterface::on_DPI_3_clicked(bool checked) { Lists->Choose(ui->DPI_3, checked); }
void Buttoninterface::on_DPI_5_clicked(bool checked) { Lists->Choose(ui->DPI_5, checked); }
void Buttoninterface::on_VolumeUp_2_clicked(bool checked) { Lists->Choose(ui->VolumeUp_2, checked); }
void Buttoninterface::on_VolumeDown_2_clicked(bool checked) { Lists->Choose(ui->VolumeDown_2, checked); }
void Buttoninterface::on_VolumeUp_4_clicked(bool checked) { Lists->Choose(ui->VolumeUp_4, checked); }
void Buttoninterface::on_VolumeUp_5_clicked(bool checked) { Lists->Choose(ui->VolumeUp_5, checked); }
void Buttoninterface::on_VolumeUp_6_clicked(bool checked) { Lists->Choose(ui->VolumeUp_6, checked); }
void Buttoninterface::on_VolumeUp_7_clicked(bool checked) { Lists->Choose(ui->VolumeUp_7, checked); }
void Buttoninterface::on_VolumeUp_8_clicked(bool checked) { Lists->Choose(ui->VolumeUp_8, checked); }
void Buttoninterface::on_VolumeUp_9_clicked(bool checked) { Lists->Choose(ui->VolumeUp_9, checked); }
void Buttoninterface::on_VolumeUp_10_clicked(bool checked) { Lists->Choose(ui->VolumeUp_10, checked); }
void Buttoninterface::on_VolumeUp_14_clicked(bool checked) { Lists->Choose(ui->VolumeUp_14, checked); }
void Buttoninterface::on_VolumeDown_14_clicked(bool checked) { Lists->Choose(ui->VolumeDown_14, checked); }
void Buttoninterface::on_Player_clicked(bool checked) { Lists->Choose(ui->Player, checked); }
void Buttoninterface::on_StartPause_2_clicked(bool checked) { Lists->Choose(ui->StartPause_2, checked); }
void Buttoninterface::on_BackMusic_2_clicked(bool checked) { Lists->Choose(ui->BackMusic_2, checked); }
void Buttoninterface::on_TopMusic_2_clicked(bool checked) { Lists->Choose(ui->TopMusic_2, checked); }
void Buttoninterface::on_Mute_clicked(bool checked) { Lists->Choose(ui->Mute, checked); }
void Buttoninterface::on_VolumeUp_clicked(bool checked) { Lists->Choose(ui->VolumeUp, checked); }
void Buttoninterface::on_VolumeDown_clicked(bool checked) { Lists->Choose(ui->VolumeDown, checked); }
void Buttoninterface::on_VolumeDown_4_clicked(bool checked) { Lists->Choose(ui->VolumeDown_4, checked); }
void Buttoninterface::on_VolumeDown_5_clicked(bool checked) { Lists->Choose(ui->VolumeDown_5, checked); }
void Buttoninterface::on_VolumeDown_6_clicked(bool checked) { Lists->Choose(ui->VolumeDown_6, checked); }
void Buttoninterface::on_VolumeDown_3_clicked(bool checked) { Lists->Choose(ui->VolumeDown_3, checked); }
void Buttoninterface::on_VolumeDown_8_clicked(bool checked) { Lists->Choose(ui->VolumeDown_8, checked); }
void Buttoninterface::on_VolumeDown_9_clicked(bool checked) { Lists->Choose(ui->VolumeDown_9, checked); }
void Buttoninterface::on_VolumeDown_7_clicked(bool checked) { Lists->Choose(ui->VolumeDown_7, checked); }
void Buttoninterface::on_VolumeDown_10_clicked(bool checked) { Lists->Choose(ui->VolumeDown_10, checked); }
void Buttoninterface::on_VolumeDown_12_clicked(bool checked) { Lists->Choose(ui->VolumeDown_12, checked); }
void Buttoninterface::on_VolumeDown_13_clicked(bool checked) { Lists->Choose(ui->VolumeDown_13, checked); }
void Buttoninterface::on_VolumeDown_11_clicked(bool checked) { Lists->Choose(ui->VolumeDown_11, checked); }
void Buttoninterface::on_VolumeUp_11_clicked(bool checked) { Lists->Choose(ui->VolumeUp_11, checked); }
void Buttoninterface::on_VolumeUp_12_clicked(bool checked) { Lists->Choose(ui->VolumeUp_12, checked); }
void Buttoninterface::on_VolumeUp_13_clicked(bool checked) { Lists->Choose(ui->VolumeUp_13, checked); }
void Buttoninterface::on_VolumeUp_16_clicked(bool checked) { Lists->Choose(ui->VolumeUp_16, checked); }
void Buttoninterface::on_VolumeUp_15_clicked(bool checked) { Lists->Choose(ui->VolumeUp_15, checked); }
void Buttoninterface::on_VolumeUp_19_clicked(bool checked) { Lists->Choose(ui->VolumeUp_19, checked); }
void Buttoninterface::on_VolumeUp_20_clicked(bool checked) { Lists->Choose(ui->VolumeUp_20, checked); }
void Buttoninterface::on_VolumeUp_22_clicked(bool checked) { Lists->Choose(ui->VolumeUp_22, checked); }
void Buttoninterface::on_VolumeUp_18_clicked(bool checked) { Lists->Choose(ui->VolumeUp_18, checked); }
void Buttoninterface::on_VolumeUp_24_clicked(bool checked) { Lists->Choose(ui->VolumeUp_24, checked); }
void Buttoninterface::on_VolumeUp_23_clicked(bool checked) { Lists->Choose(ui->VolumeUp_23, checked); }
void Buttoninterface::on_VolumeUp_21_clicked(bool checked) { Lists->Choose(ui->VolumeUp_21, checked); }

// Macros: the macro list and the macro editor's news.
void Buttoninterface::AssignMacro(const QString &name) { Lists->ChooseMacro(name); }
// Relists the panel from the macro folder, so a new macro shows up.
void Buttoninterface::SlotAddMacroButton() { MacroPanel->ListAgain(); }
// The macro library sends a delete or a rename to the shown profile; the rows
// show what their buttons hold.
void Buttoninterface::SlotDeleteMacroButton(QString)
{
    // The lists close first, so no row stays open on a function that no longer exists; then every
    // row is captioned again.
    Lists->CloseAfterMacroChange();
    Refresh->ShowRowsAgain();
}
// The names are not used; every row is shown again from the model.
void Buttoninterface::SlotMacroRename(QString, QString) { Refresh->ShowRowsAgain(); }
void Buttoninterface::SlotUpDataMacro(QString MacroName, int index)
{
    using When = MacroLibrary::SendWhen;
    // For example, index 0 sends after the wait, 1 sends now, and 2 sends nothing. remove() strips
    // any QChar(0) from this copy of the name before the lookup.
    if (index == kSavedEvents || index == kSavedLoopMode)
        MacroLibrary::Instance()->SendSaved(MacroName.remove(QChar(0)),
                                            index == kSavedEvents ? When::AfterWait : When::Now);
}

// Fills, the mouse picture and the texts.
void Buttoninterface::SlotUpDataButtonUIButton(FlashDataMap DataMap) { Refresh->FromRead(DataMap); }
// Both fills replace what the rows show; they differ only in where the image came from.
void Buttoninterface::SlotUpDataButtonUIB(FlashDataMap DataMap) { Refresh->FromHandOver(DataMap); }
void Buttoninterface::SlotFormResetButton() { Refresh->ToDefaults(); }
// The index is ignored: the same picture is set again.
void Buttoninterface::SlotMouseIndex(int) { PageRefresh::ShowMousePicture(ui->widget); }
// Passes false, where the constructor's first load passes true.
void Buttoninterface::SlotChangeLanguage(int index) { Texts->Load(false, index); }

// The whole mouse.
void Buttoninterface::SlotUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable)
{
    // Passes the three values through to WholeMouse unchanged.
    WholeMouse->ShowProfiles(ToTalItem, SelectIndex, ItemEnable);
}
// Each whole-mouse action is handled entirely by ProfileAndFileActions.
void Buttoninterface::on_ProjectChoose_activated(int index) { WholeMouse->ChooseProfile(index); }
void Buttoninterface::on_Reset_clicked() { WholeMouse->ResetMouse(); }
void Buttoninterface::on_OutputData_clicked() { WholeMouse->Export(); }
void Buttoninterface::on_ImportData_clicked() { WholeMouse->Import(); }
