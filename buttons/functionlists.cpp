/*
 * Runs the button page's two side lists: the function list in stackedWidget and the detail list in
 * stackedWidget_2. Compose stores the page's shared pointers and fills m_table, which maps each
 * function button to the Function it gives. Choose reads a button's Function, refreshing fire-key
 * and DPI-lock values from the page at that moment, hands it to the selected row and closes the
 * lists. OpenForRow works the other way: it reads a row's stored entry and opens and scrolls the
 * lists to the matching button. Press decides from a press position whether to close the lists and
 * clear the rows.
 */
#include "functionlists.h"

#include "ui_buttoninterface.h"

#include "discovery.h"
#include "dpilockcoding.h"
#include "firekey.h"
#include "globals.h"
#include "groupkey.h"
#include "keycombination.h"
#include "keylabels.h"
#include "keynames.h"
#include "listscroll.h"
#include "macrofoldernotice.h"
#include "macrolibrary.h"
#include "macropanel.h"
#include "noticedialog.h"
#include "notices.h"
#include "rowlist.h"
#include "writers.h"

#include <QButtonGroup>
#include <QLayout>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace {

// The rows' scroll bar is either 10 px wide or zero wide.
const QString kRowsScrollBarWide = QStringLiteral("QScrollBar {width:10px;}");
const QString kRowsScrollBarHidden = QStringLiteral("QScrollBar {width:0px;}");

// The dialogs and notices of the lists sit left of and above the page's centre.
constexpr int kNoticeOffsetX = -50;
// Passed to PlaceOnOpener for every dialog and notice shown here.
constexpr int kNoticeOffsetY = -70;
// A press is compared with the function list's rectangle this far higher up.
constexpr int kFunctionListLift = 340;
// What the fire-key dialog shows for a row without the fire key.
constexpr int kDefaultFireInterval = 10;
// With no fire key on the row, the dialog opens at interval 10 and count 3.
constexpr int kDefaultFireCount = 3;

// Every row of the lists is this many pixels high.
constexpr int kListRowHeight = 15;

// Where the function list scrolls for each function type.
constexpr int kNoFunctionAt = 135;
// Every position below is a whole number of 15-px rows: 75 is row 5, 135 is row 9 and 240 is row
// 16.
constexpr int kReportRateAt = 75;
constexpr int kProfileAt = 90;
constexpr int kFireKeyAt = 105;
constexpr int kCombinationAt = 120;
constexpr int kTiltAndWheelAt = 150;
constexpr int kLightingAt = 180;
constexpr int kDpiAt = 195;
constexpr int kMacroAndDpiLockAt = 225;
constexpr int kMediaAt = 240;

// The mouse-button parameters in the order of the function list.
constexpr int kMouseButtonParams[] = {1, 2, 4, 8, 16};

// The values follow a KeyEntry's Type numbers, which BuildFunctionTable writes as raw ints. For
// example, 7 is report rate, 9 is profile switch and 11 is wheel.
enum FunctionType {
    kNone = 0,
    kMouseButton,
    kDpi,
    kTilt,
    kFireKey,
    kKey,
    kMacro,
    kReportRate,
    kLighting,
    kProfile,
    kDpiLock,
    kWheel,
    // Types above the last one name no function the page knows.
    kUnknown,
};

// Returns the index of param in kMouseButtonParams: 8 gives 3, and an unlisted param gives -1,
// which OpenForRow clamps to 0.
int MouseButtonRow(int param)
{
    for (int i = 0; i < int(std::size(kMouseButtonParams)); ++i) {
        if (kMouseButtonParams[i] == param)
            return i;
    }
    return -1;
}

// Functions of the function list clear the detail list's highlights first:
// no function, mouse buttons, fire key, report-rate and profile switch.
bool IsFunctionListFunction(const Function &function)
{
    // Only the entry's Type decides; parameters are not looked at.
    switch (function.Entry().Type) {
    case kNone:
    case kMouseButton:
    case kFireKey:
    case kReportRate:
    case kProfile:
        return true;
    default:
        return false;
    }
}

bool IsRowButton(int device)
{
    // A device is a row button when it maps to a row index of 0 or more.
    return ButtonAssignments::RowOfDevice(device) >= 0;
}

// The record of a combination the dialog shows in the layout's labels.
KeyRecord ComboLabelsToKeyRecord(const QString &text)
{
    // Each label of the dialog's text is turned back into a key name under the current keyboard
    // layout, and the names are rejoined with '+' before parsing.
    const KeyLabels labels = KeyLabels::Current();
    QStringList names;
    for (const QString &label : KeyNames::SplitCombination(text))
        names.append(labels.Name(label));
    return ComboTextToKeyRecord(names.join(QLatin1Char('+')));
}

}  // namespace

// `form` is held by reference and must outlive this object. m_page stays empty until Compose is
// called.
FunctionLists::FunctionLists(Ui_Buttoninterface &form, QButtonGroup *details, QObject *parent)
    : QObject(parent), ui(form), m_details(details)
{
}

void FunctionLists::Compose(const Page &page)
{
    // Compose must run before any lookup: BuildFunctionTable dereferences m_page.fireInterval and
    // fireCount.
    m_page = page;
    BuildFunctionTable();
}

void FunctionLists::Close()
{
    // Both stacks return to their resting pages, page and page_9, and the rows' scroll bar gets
    // ShowRowsScrollBar's default.
    ui.stackedWidget->setCurrentWidget(ui.page);
    ShowRowsScrollBar();
    ui.stackedWidget_2->setCurrentWidget(ui.page_9);
}

bool FunctionLists::FunctionListOpen() const
{
    // The function list counts as open whenever its stack shows any page but the resting one.
    return ui.stackedWidget->currentWidget() != ui.page;
}

bool FunctionLists::DetailListOpen() const
{
    return ui.stackedWidget_2->currentWidget() != ui.page_9;
}

void FunctionLists::OpenAt(QWidget *detailPage, QAbstractButton *category, QAbstractButton *function)
{
    // A null category or function leaves the existing checks as they are.
    ui.stackedWidget->setCurrentWidget(ui.page_2);
    ui.stackedWidget_2->setCurrentWidget(detailPage);
    if (category)
        category->setChecked(true);
    if (function)
        function->setChecked(true);
}

void FunctionLists::ShowDetail(QWidget *page)
{
    ui.stackedWidget_2->setCurrentWidget(page);
}

// Differs from Close only in putting page_2, not page, on the first stack.
void FunctionLists::KeepFunctionListOpen()
{
    ui.stackedWidget->setCurrentWidget(ui.page_2);
    ShowRowsScrollBar();
    ui.stackedWidget_2->setCurrentWidget(ui.page_9);
}

void FunctionLists::ShowRowsScrollBar(bool wide)
{
    ui.scrollArea_11->verticalScrollBar()->setStyleSheet(wide ? kRowsScrollBarWide : kRowsScrollBarHidden);
}

void FunctionLists::ClearDetailHighlights()
{
    // An exclusive QButtonGroup will not let its checked button be unchecked, so exclusivity is
    // turned off while clearing and restored afterwards.
    m_details->setExclusive(false);
    for (QAbstractButton *button : m_details->buttons())
        button->setChecked(false);
    m_details->setExclusive(true);
}

void FunctionLists::ClearAllHighlights()
{
    ClearDetailHighlights();
    // Clears the detail list and the macro list's choice.
    m_page.macros->ClearChoice();
}

void FunctionLists::ScrollTo(QScrollArea *area, int position)
{
    // The requested position passes through ListScroll::WholeItemPosition before it becomes the
    // slider position.
    area->verticalScrollBar()->setSliderPosition(ListScroll::WholeItemPosition(area, position));
}

// ---- what the buttons give ----------------------------------------------------------

void FunctionLists::BuildFunctionTable()
{
    // Each entry gives a fixed type and param1. The five mouse buttons carry params 1, 2, 4, 8 and
    // 16, the same order as kMouseButtonParams.
    const struct {
        QToolButton *button;
        int type;
        int param1;
    } plain[] = {
        {ui.LeftKey_3, 1, 1},     {ui.RightKey_3, 1, 2},    {ui.MidKey, 1, 4},       {ui.BackKey_2, 1, 8},
        {ui.ForWardKey, 1, 16},   {ui.DPI_2, 7, 0},         {ui.DPI_3, 9, 0},        {ui.DPI_5, 0, 0},
        {ui.VolumeUp_8, 2, 1},    {ui.VolumeUp_9, 2, 2},    {ui.VolumeUp_10, 2, 3},  {ui.VolumeUp_2, 3, 1},
        {ui.VolumeDown_2, 3, 2},  {ui.VolumeUp_14, 11, 1},  {ui.VolumeDown_14, 11, 2}, {ui.VolumeUp_4, 8, 0},
        {ui.VolumeUp_5, 8, 1},    {ui.VolumeUp_6, 8, 3},    {ui.VolumeUp_7, 8, 4},
    };
    for (const auto &each : plain)
        m_table.insert(each.button, Function::Plain(each.type, each.param1));
    // The fire key's values are those of the dialog when it is chosen.
    m_table.insert(ui.DPI_6, Function::FireKey(*m_page.fireInterval, *m_page.fireCount));

    // Each button gives the key record MediaKeyRecord builds from its number. MediaButtonOfCode
    // and CurrentCaptionTexts later tell these records apart by the low byte of the first event's
    // code.
    const struct {
        QToolButton *button;
        int usage;
    } media[] = {
        {ui.Player, 0x183},        {ui.StartPause_2, 0xCD},   {ui.BackMusic_2, 0xB5},    {ui.TopMusic_2, 0xB6},
        {ui.Mute, 0xB7},           {ui.VolumeUp, 0xE2},       {ui.VolumeDown, 0xE9},     {ui.VolumeDown_4, 0xEA},
        {ui.VolumeDown_5, 0x18A},  {ui.VolumeDown_6, 0x192},  {ui.VolumeDown_3, 0x194},  {ui.VolumeDown_8, 0x223},
        {ui.VolumeDown_9, 0x221},  {ui.VolumeDown_7, 0x225},  {ui.VolumeDown_10, 0x224}, {ui.VolumeDown_12, 0x226},
        {ui.VolumeDown_13, 0x227}, {ui.VolumeDown_11, 0x22A},
    };
    for (const auto &each : media)
        m_table.insert(each.button, Function::Keys(MediaKeyRecord(each.usage)));

    // The sensor's code of a value is taken when the lock is chosen.
    QToolButton *const locks[] = {ui.VolumeUp_11, ui.VolumeUp_12, ui.VolumeUp_13, ui.VolumeUp_16,
                                  ui.VolumeUp_15, ui.VolumeUp_19, ui.VolumeUp_20, ui.VolumeUp_22,
                                  ui.VolumeUp_18, ui.VolumeUp_24, ui.VolumeUp_23, ui.VolumeUp_21};
    // value += 100 stores 100 for the first lock and 1200 for the twelfth. Every lock is stored
    // with code 0, and FunctionOfButton supplies the sensor's code when it is asked.
    int value = 0;
    for (QToolButton *lock : locks)
        m_table.insert(lock, Function::DpiLock(0, value += 100));
}

QList<QToolButton *> FunctionLists::FunctionListButtons() const
{
    // The seventeen buttons of the function list in list order. Some of them, such as DPI_8 and
    // the category buttons, have no entry in m_table.
    return {ui.LeftKey_3, ui.RightKey_3, ui.MidKey, ui.BackKey_2, ui.ForWardKey, ui.DPI_2,
            ui.DPI_3,     ui.DPI_6,      ui.DPI_8,  ui.DPI_5,     ui.DPI_13,     ui.DPI_11,
            ui.DPI_4,     ui.DPI_9,      ui.DPI_7,  ui.DPI_12,    ui.DPI_10};
}

std::optional<Function> FunctionLists::FunctionOfButton(const QAbstractButton *button) const
{
    // The table is keyed by non-const button pointers, so the const pointer is cast only for the
    // lookup.
    const auto found = m_table.constFind(const_cast<QAbstractButton *>(button));
    if (found == m_table.constEnd())
        return std::nullopt;
    // Fire key and DPI lock are rebuilt from current state: a lock stored with value 300 returns
    // dpiCodeOfValue(300) as its code, and the fire key returns the page's current interval and
    // count.
    switch (found->kind()) {
    case Function::Kind::FireKey:
        return Function::FireKey(*m_page.fireInterval, *m_page.fireCount);
    case Function::Kind::DpiLock:
        return Function::DpiLock(m_page.dpiCodeOfValue(found->DpiValue()), found->DpiValue());
    default:
        return *found;
    }
}

QToolButton *FunctionLists::FunctionButtonOf(int type, int param1) const
{
    for (auto each = m_table.constBegin(); each != m_table.constEnd(); ++each) {
        const Function &function = each.value();
        // Only plain and fire-key functions carry a type and param to match.
        if (function.kind() != Function::Kind::Plain && function.kind() != Function::Kind::FireKey)
            continue;
        const KeyEntry entry = function.Entry();
        // Params are compared through CaptionTexts::ParamKey, so two params that ParamKey maps to
        // the same key find the same button.
        if (entry.Type == type && CaptionTexts::ParamKey(type, entry.Param1) == CaptionTexts::ParamKey(type, param1))
            return qobject_cast<QToolButton *>(each.key());
    }
    return nullptr;
}

QToolButton *FunctionLists::MediaButtonOfCode(int code) const
{
    for (auto each = m_table.constBegin(); each != m_table.constEnd(); ++each) {
        const auto &keys = each.value().KeyRecordBytesToStore();
        // Functions without key-record bytes are skipped. Only the low byte of the first event's
        // code is compared with `code`.
        if (keys && (LoadKeyRecord(keys->data()).Events[0].Code & 0xFF) == code)
            return qobject_cast<QToolButton *>(each.key());
    }
    return nullptr;
}

QToolButton *FunctionLists::DpiLockButtonOf(int value) const
{
    // The same scan as Buttoninterface::DpiLockButtonOf, but over m_table.
    for (auto each = m_table.constBegin(); each != m_table.constEnd(); ++each) {
        if (each.value().kind() == Function::Kind::DpiLock && each.value().DpiValue() == value)
            return qobject_cast<QToolButton *>(each.key());
    }
    return nullptr;
}

CaptionTexts FunctionLists::CurrentCaptionTexts() const
{
    CaptionTexts texts;
    // Plain and fire-key captions are keyed by (type, ParamKey) and media captions by the low code
    // byte. Macros and locks add nothing here; locks share the one DPI_4 caption set below.
    for (auto each = m_table.constBegin(); each != m_table.constEnd(); ++each) {
        const Function &function = each.value();
        const KeyEntry entry = function.Entry();
        switch (function.kind()) {
        case Function::Kind::Plain:
        case Function::Kind::FireKey:
            texts.plain.insert(qMakePair(int(entry.Type), CaptionTexts::ParamKey(entry.Type, entry.Param1)),
                               each.key()->text());
            break;
        case Function::Kind::KeyRecord:
            texts.media.insert(LoadKeyRecord(function.KeyRecordBytesToStore()->data()).Events[0].Code & 0xFF,
                               each.key()->text());
            break;
        case Function::Kind::Macro:
        case Function::Kind::DpiLock:
            break;
        }
    }
    texts.dpiLock = ui.DPI_4->text();
    texts.macroPrefix = *m_page.macroPrefix;
    // The lambda looks up KeyLabels::Current() each time it runs, so captions follow the layout in
    // force when they are drawn, not when this is built.
    texts.keysCaption = [](const KeyRecord &keys) {
        const KeyLabels labels = KeyLabels::Current();
        QStringList shown;
        for (const QString &name : KeyNamesOfRecord(keys))
            shown.append(labels.Shown(name));
        return shown.join(QLatin1Char('+'));
    };
    texts.dpiValueOfCode = m_page.dpiValueOfCode;
    return texts;
}

// ---- choosing -----------------------------------------------------------------------

void FunctionLists::Choose(QAbstractButton *button, bool checked)
{
    // Only a check chooses; the uncheck that an exclusive group sends is ignored.
    if (!checked)
        return;
    // Buttons without a table entry, such as the category buttons, choose nothing.
    if (const std::optional<Function> function = FunctionOfButton(button))
        ChooseFunction(*function);
}

void FunctionLists::ChooseFunction(const Function &function)
{
    // A function-list choice clears the detail and macro highlights. A detail choice keeps them,
    // so its own checked button stays highlighted after closing.
    if (IsFunctionListFunction(function))
        ClearAllHighlights();
    m_page.rows->GiveSelected(function);
    Close();
}

void FunctionLists::AskFireKey()
{
    // Offline the lists close without a notice; a page that is filling
    // itself counts as online.
    if (!CurrentDeviceAnswers() && !g_ButtonRefreshing) {
        Close();
        return;
    }

    // A row that holds the fire key opens at its own values.
    const std::optional<KeyEntry> entry = m_page.model->Entry(m_page.rows->SelectedDeviceButton());
    // A fire-key row supplies interval from Param1 and count from Param2; any other or missing
    // entry uses 10 and 3.
    const bool hasFireKey = entry && entry->Type == Function::kFireKey;

    FireKey dialog;
    dialog.SetInterval(hasFireKey ? entry->Param1 : kDefaultFireInterval);
    dialog.SetCount(hasFireKey ? entry->Param2 : kDefaultFireCount);
    PlaceOnOpener(&dialog, m_page.widget, kNoticeOffsetX, kNoticeOffsetY);
    dialog.exec();
    // Cancelling returns without closing, so the user can pick something else.
    if (!dialog.Confirmed)
        return;  // the lists stay open
    *m_page.fireCount = dialog.CountValue;
    *m_page.fireInterval = dialog.IntervalValue;
    Choose(ui.DPI_6, true);
}

void FunctionLists::AskKeyCombination()
{
    GroupKey dialog;
    PlaceOnOpener(&dialog, m_page.widget, kNoticeOffsetX, kNoticeOffsetY);
    dialog.exec();
    // Nothing is written on cancel; otherwise the labelled text is turned back into key names
    // before it is written.
    if (!dialog.Confirmed)
        return;  // the lists stay as they are
    // The dialog's text shows the layout's labels.
    WriteKeyRecord(m_page.rows->SelectedDeviceButton(), ComboLabelsToKeyRecord(dialog.ComboText));
}

void FunctionLists::WriteKeyCombination(int device, const QString &text)
{
    // Takes text that ComboTextToKeyRecord reads directly, with no label translation.
    WriteKeyRecord(device, ComboTextToKeyRecord(text));
}

void FunctionLists::WriteKeyRecord(int device, const KeyRecord &record)
{
    // The detail list returns to page_9 and highlights clear even when the device is not a row
    // button and nothing is given.
    ui.stackedWidget_2->setCurrentWidget(ui.page_9);
    ClearAllHighlights();
    if (IsRowButton(device))
        m_page.rows->Give(device, Function::Keys(record));
    // The function list stays open for the next choice.
    KeepFunctionListOpen();
}

void FunctionLists::WriteMediaKey(int device, int code)
{
    // An unknown code, or a device that is not a row button, changes nothing, and the lists are
    // left as they are.
    const std::optional<int> usage = MediaUsageOfCode(code);
    if (usage && IsRowButton(device))
        m_page.rows->Give(device, Function::Keys(MediaKeyRecord(*usage)));
}

void FunctionLists::ChooseMacro(const QString &name)
{
    // The macro's row stays the one highlight of the detail lists.
    ClearDetailHighlights();
    const int device = m_page.rows->SelectedDeviceButton();
    MacroRecord record;
    int loopCode = 0;
    // Too many events shows a notice and gives nothing. A built record is given only when a row is
    // selected; any other outcome gives nothing silently. The lists close in every case.
    const auto built = ButtonAssignments::BuildMacroRecord(name, &record, &loopCode);
    if (built == ButtonAssignments::MacroBuild::TooManyEvents) {
        KeyNumberLimit notice(nullptr);
        RunNotice(notice);
    } else if (built == ButtonAssignments::MacroBuild::Built && device >= 0) {
        m_page.rows->GiveMacro(device, name, record, loopCode);
    }
    Close();
}

// The macro library gives the rows' buttons their defaults, in one write
// with anything else the shown profile owes; the rows follow what the
// buttons hold.
void FunctionLists::CloseAfterMacroChange()
{
    // The rows are cleared before the lists close.
    m_page.rows->Clear();
    Close();
}

// ---- opening ------------------------------------------------------------------------

void FunctionLists::OpenForRow(int row)
{
    // A refused row shows only the notice: both stacks go to rest, the rows clear, and nothing is
    // opened or scrolled.
    if (m_page.rows->RefusesSelection(row)) {
        ui.stackedWidget->setCurrentWidget(ui.page);
        ui.stackedWidget_2->setCurrentWidget(ui.page_9);
        m_page.rows->Clear();
        LeftButtonOnly notice(nullptr);
        RunNotice(notice);
        return;
    }
    // The wide scroll bar shows only for row 0; every other row hides it.
    ShowRowsScrollBar(row == 0);

    // Lists without an entry for this button (a model with fewer buttons, or
    // no fill yet) name no known function.
    const int device = ButtonAssignments::DeviceOfRow(row);
    const std::optional<KeyEntry> entry = m_page.model->Entry(device);
    // A missing entry becomes kUnknown and falls to the default case, which only scrolls to the
    // top.
    const int type = entry ? int(entry->Type) : int(kUnknown);
    const int param = entry ? entry->Param1 : 0;
    QScrollArea *functions = ui.scrollArea_4;
    QScrollArea *dpiLocks = ui.scrollArea_10;

    switch (type) {
    case kNone:
    case kFireKey:
    case kReportRate:
    case kProfile: {
        OpenAt(ui.page_9, nullptr, FunctionButtonOf(type, param));
        ScrollTo(dpiLocks, 0);
        // For example, kReportRate scrolls the function list to 75, row 5.
        const int at = type == kNone ? kNoFunctionAt : type == kFireKey ? kFireKeyAt
                                                       : type == kReportRate ? kReportRateAt : kProfileAt;
        ScrollTo(functions, at);
        break;
    }
    case kMouseButton:
        OpenAt(ui.page_9, nullptr, FunctionButtonOf(type, param));
        ScrollTo(dpiLocks, 0);
        // Param 8 gives row 3, so the list scrolls to 45; an unlisted param scrolls to row 0.
        ScrollTo(functions, kListRowHeight * std::max(0, MouseButtonRow(param)));
        break;
    case kDpi:
        OpenAt(ui.page_7, ui.DPI_7, FunctionButtonOf(type, param));
        ScrollTo(dpiLocks, 0);
        ScrollTo(functions, kDpiAt);
        break;
    case kTilt:
        OpenAt(ui.page_4, ui.DPI_11, FunctionButtonOf(type, param));
        ScrollTo(dpiLocks, 0);
        ScrollTo(functions, kTiltAndWheelAt);
        break;
    case kLighting:
        OpenAt(ui.page_6, ui.DPI_9, FunctionButtonOf(type, param));
        ScrollTo(dpiLocks, 0);
        ScrollTo(functions, kLightingAt);
        break;
    case kWheel:
        OpenAt(ui.page_10, ui.DPI_13, FunctionButtonOf(type, param));
        ScrollTo(dpiLocks, 0);
        ScrollTo(functions, kTiltAndWheelAt);
        break;
    case kKey:
        // A consumer record whose button is found opens the media page scrolled to that button's
        // index in its layout. Any other key record shows as a combination on DPI_8.
        if (QToolButton *media = MediaButtonOfRow(device)) {
            OpenAt(ui.page_3, ui.DPI_12, media);
            ScrollTo(ui.scrollArea_3, kListRowHeight * ui.scrollAreaWidgetContents_3->layout()->indexOf(media));
            ScrollTo(functions, kMediaAt);
        } else {
            OpenAt(ui.page_9, nullptr, ui.DPI_8);
            ScrollTo(ui.scrollArea_3, 0);
            ScrollTo(functions, kCombinationAt);
        }
        break;
    case kMacro:
        OpenAt(ui.page_5, ui.DPI_10, nullptr);
        ShowMacroOfRow(row);
        ScrollTo(dpiLocks, 0);
        ScrollTo(functions, kMacroAndDpiLockAt);
        break;
    case kDpiLock: {
        const int value = m_page.dpiValueOfCode(param);
        // A value is listed when it is a whole multiple of the step within 1 to kDpiLockValueCount
        // steps. A value of three steps checks its button and scrolls to row 2, 30 px down; any
        // other value checks nothing and scrolls to the top.
        const bool listedValue = value % kDpiLockValueStep == 0 && value / kDpiLockValueStep >= 1
                                 && value / kDpiLockValueStep <= kDpiLockValueCount;
        OpenAt(ui.page_8, ui.DPI_4, listedValue ? DpiLockButtonOf(value) : nullptr);
        ScrollTo(dpiLocks, listedValue ? kListRowHeight * (value / kDpiLockValueStep - 1) : 0);
        ScrollTo(functions, kMacroAndDpiLockAt);
        break;
    }
    default:
        // Unknown types leave both stacks on their current pages.
        ScrollTo(dpiLocks, 0);
        ScrollTo(functions, 0);
        break;
    }
}

QToolButton *FunctionLists::MediaButtonOfRow(int device) const
{
    // Without a shown image there is nothing to read. Only a first event of consumer kind can name
    // a media button.
    const std::optional<FlashDataMap> image = m_page.model->ShownImage();
    if (!image)
        return nullptr;
    const MacroEvent first = LoadKeyRecord(image->KeySequences[device]).Events[0];
    return first.Kind == kKindConsumer ? MediaButtonOfCode(first.Code & 0xFF) : nullptr;
}

void FunctionLists::ShowMacroOfRow(int row)
{
    // The record the row holds names its macro.
    const std::optional<Function> function = m_page.model->FunctionOfRow(row);
    // A missing function gives an empty name, and an empty name shows nothing.
    const QString name = function ? function->MacroName() : QString();
    if (!name.isEmpty())
        m_page.macros->ShowMacro(name);
}

void FunctionLists::OpenMacroList()
{
    // A shown folder notice wins: the detail list returns to rest and nothing else happens.
    // Otherwise the macro page opens when macros exist, and the MakeMacro notice shows when there
    // are none.
    if (MacroFolderNotice::ShownFor(MacroLibrary::Instance()->Folder(), m_page.widget, kNoticeOffsetX,
                                    kNoticeOffsetY)) {
        ui.stackedWidget_2->setCurrentWidget(ui.page_9);
        return;
    }
    if (!m_page.macros->IsEmpty()) {
        ui.stackedWidget_2->setCurrentWidget(ui.page_5);
        return;
    }
    ui.stackedWidget_2->setCurrentWidget(ui.page_9);
    MakeMacro notice(nullptr);
    RunNotice(notice);
}

FunctionLists::PressOutcome FunctionLists::PressOutcomeAt(const QPoint &at) const
{
    // Every rectangle is the widget's geometry in its own parent's frame; the
    // press is compared with them as it is, in page coordinates.
    const QRect rows = ui.scrollArea_11->geometry();
    const QRect functions = ui.stackedWidget->geometry();
    const QRect details = ui.stackedWidget_2->geometry();
    const QRect box = ui.groupBox->geometry();
    // The function list is tested 340 px higher: a press at y 400 is tested at y 60.
    const QPoint lifted = at - QPoint(0, kFunctionListLift);

    PressOutcome outcome;
    bool listOpen = FunctionListOpen();
    bool detailOpen = DetailListOpen();
    // The lists close first when both are open and the press falls outside the box, or when only
    // the function list is open and the press misses both the rows and the lifted function list.
    const bool closeFirst = (listOpen && detailOpen && !box.contains(at))
                            || (listOpen && !detailOpen && !rows.contains(at) && !functions.contains(lifted));
    if (closeFirst) {
        outcome.closeLists = true;
        listOpen = detailOpen = false;
    }

    // The cases test the states left after closeFirst. When only the detail list is open, release
    // stays false unless the press hits ui.widget.
    bool release = false;
    if (!listOpen && !detailOpen)
        release = !rows.contains(at) || functions.contains(lifted);
    else if (listOpen && !detailOpen)
        release = !box.contains(at);
    else if (listOpen && detailOpen)
        release = !rows.contains(at) && !functions.contains(at) && !details.contains(at);
    // A press on `widget` always closes the lists and clears the rows.
    if (ui.widget->geometry().contains(at))
        release = true;

    if (release)
        outcome.closeLists = outcome.clearRows = true;
    return outcome;
}

void FunctionLists::Press(const QPoint &at)
{
    const PressOutcome outcome = PressOutcomeAt(at);
    // Rows are cleared before the lists close, matching CloseAfterMacroChange.
    if (outcome.clearRows)
        m_page.rows->Clear();
    if (outcome.closeLists)
        Close();
}

void FunctionLists::RunNotice(QDialog &notice)
{
    // The notice is placed like the dialogs and runs modally.
    PlaceOnOpener(&notice, m_page.widget, kNoticeOffsetX, kNoticeOffsetY);
    notice.exec();
}
