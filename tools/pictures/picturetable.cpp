/*
 * Builds the program's picture table and renders its entries into images. Each folder function
 * sets a folder on a shared TableBuilder and appends that folder's rows in a fixed order;
 * BuildTable calls them one after another, and PictureTable keeps the result for the life of the
 * program. A single extra entry sits outside the table and is handed out by CompiledTitleEntry.
 * RenderPicture turns any entry into an image of the entry's size by running its stored painter
 * over a transparent canvas.
 */
#include "picturetable.h"

#include "pagescene.h"

#include "painters.h"

#include <QPainter>

using namespace Painters;

// Puts folder and name into a path relative to the stage folder, e.g. folder "Dialog" and name
// "Logo" give "Picture/Dialog/Logo.png"; the generator's main joins this to the --stage directory,
// and QDir::filePath keeps the forward slashes.
QString PictureEntry::RelativePath() const
{
    return QStringLiteral("Picture/%1/%2.png").arg(folder, name);
}

namespace {

// The table is written folder by folder; Add keeps the rows short.
class TableBuilder
{
public:
    // Holds a reference to the row vector rather than a copy, so the vector must outlive the
    // builder; BuildTable keeps both as locals of the same scope and returns the vector only after
    // the last folder is added.
    explicit TableBuilder(QVector<PictureEntry> &rows) : m_rows(rows) {}

    // Sets the folder stamped on every later Add until the next Folder call; rows added before any
    // Folder call would get an empty folder. It returns the builder so a folder's rows can be
    // chained.
    TableBuilder &Folder(const QString &folder)
    {
        m_folder = folder;
        return *this;
    }

    // Appends one row in call order, so the call order here is the order of the manifest and of
    // the stage writes. An empty variantOf marks a base picture; otherwise it names another row of
    // the same folder that this one is a state of. Names are not checked for duplicates, so two
    // rows with one name in one folder would be written to the same file, the later one replacing
    // the earlier.
    TableBuilder &Add(const QString &name, int w, int h, const QString &usedBy, Paint paint,
                      const QString &variantOf = QString())
    {
        m_rows.append({m_folder, name, QSize(w, h), usedBy, variantOf, std::move(paint)});
        return *this;
    }

    // The four pictures of the combo theme, sized for the form's box.
    TableBuilder &ComboSet(int w, int h, const QString &usedBy)
    {
        // Only the box face and the popup list take the form's width, and only the face takes its
        // height: ComboSet(142, 26, ...) gives ComboboxBack 142x26, Menu and MenuClicked 12x8, and
        // ComboboxTextBack 142x125.
        Add(QStringLiteral("ComboboxBack"), w, h, usedBy + QStringLiteral(" (box face)"), ComboBack());
        Add(QStringLiteral("Menu"), 12, 8, usedBy + QStringLiteral(" (drop-down arrow)"), ComboArrow(false));
        // The open arrow is recorded as a variant of the closed one, so it shares the base name
        // "Menu".
        Add(QStringLiteral("MenuClicked"), 12, 8, usedBy + QStringLiteral(" (arrow while open)"),
            ComboArrow(true), QStringLiteral("Menu"));
        Add(QStringLiteral("ComboboxTextBack"), w, 125, usedBy + QStringLiteral(" (popup list)"), ComboList());
        return *this;
    }

    // Close/Minimise with their hover and pressed states.
    TableBuilder &WindowButtons(int size, const QString &closeStem, const QString &closeUse,
                                const QString &minUse)
    {
        // The close pictures are square and named from closeStem, e.g. "CloseSecondPage" gives
        // CloseSecondPage, CloseSecondPageHover and CloseSecondPageClick, the last two being
        // variants of the first.
        Add(closeStem, size, size, closeUse, WindowButton(WindowGlyph::Close, State::Normal));
        Add(closeStem + QStringLiteral("Hover"), size, size, closeUse,
            WindowButton(WindowGlyph::Close, State::Hover), closeStem);
        Add(closeStem + QStringLiteral("Click"), size, size, closeUse,
            WindowButton(WindowGlyph::Close, State::Pressed), closeStem);
        // An empty minUse leaves out the minimise set, as the WarningDialog and Setting folders
        // do. The minimise names are fixed and do not follow closeStem.
        if (!minUse.isEmpty()) {
            Add(QStringLiteral("Min"), size, size, minUse, WindowButton(WindowGlyph::Minimise, State::Normal));
            Add(QStringLiteral("MinHover"), size, size, minUse,
                WindowButton(WindowGlyph::Minimise, State::Hover), QStringLiteral("Min"));
            Add(QStringLiteral("MinClick"), size, size, minUse,
                WindowButton(WindowGlyph::Minimise, State::Pressed), QStringLiteral("Min"));
        }
        return *this;
    }

    // All three navigation pictures are 30x30. activeSuffix chooses the current-page name:
    // "Checked" gives HomeChecked, while the Setting set passes "Click" and so gets SettingClick.
    TableBuilder &NavSet(const QString &stem, const QString &activeSuffix, NavIcon icon, const QString &usedBy)
    {
        Add(stem, 30, 30, usedBy, Navigation(icon, NavState::Normal));
        Add(stem + QStringLiteral("Hover"), 30, 30, usedBy, Navigation(icon, NavState::Hover), stem);
        Add(stem + activeSuffix, 30, 30, usedBy + QStringLiteral(" (current page)"),
            Navigation(icon, NavState::Active), stem);
        return *this;
    }

private:
    // Reference to the caller's vector; every Add writes straight into it.
    QVector<PictureEntry> &m_rows;
    // The folder set by the latest Folder call, copied into each row.
    QString m_folder;
};

// Brand and Grain take their sizes from PageScene's constants, so these pictures match the sizes
// the program's own page scene uses when it places the brand and tiles the grain.
void DialogFolder(TableBuilder &t)
{
    const QString nav = QStringLiteral("Dialog: navigation button");
    t.Folder(QStringLiteral("Dialog"))
        .Add(QStringLiteral("Logo"), 64, 64, QStringLiteral("DialogMain: tray icon"), Logo())
        .Add(QStringLiteral("Brand"), PageScene::kBrandSize.width(), PageScene::kBrandSize.height(),
             QStringLiteral("Dialog: frame_2; DialogChange: frameChange (page backgrounds, brand)"), BrandMark())
        .Add(QStringLiteral("Grain"), PageScene::kGrainTile, PageScene::kGrainTile,
             QStringLiteral("Dialog: frame_2; DialogChange: frameChange (page backgrounds, grain tile)"), GrainTile())
        .Add(QStringLiteral("Battery"), 43, 20, QStringLiteral("Dialog: BatteryButtonC, battery outline"), Battery())
        .Add(QStringLiteral("Charg"), 17, 7, QStringLiteral("Dialog: label, charging symbol"), ChargeBolt())
        .NavSet(QStringLiteral("Home"), QStringLiteral("Checked"), NavIcon::Buttons, nav + QStringLiteral(" ButtonMain"))
        .NavSet(QStringLiteral("Sensor"), QStringLiteral("Checked"), NavIcon::Sensor,
                nav + QStringLiteral(" SensorButton"))
        .NavSet(QStringLiteral("Macro"), QStringLiteral("Checked"), NavIcon::Macro, nav + QStringLiteral(" MacroButton"))
        .NavSet(QStringLiteral("Light"), QStringLiteral("Checked"), NavIcon::Light,
                nav + QStringLiteral(" LightsButton (hidden)"))
        .NavSet(QStringLiteral("Setting"), QStringLiteral("Click"), NavIcon::Settings,
                nav + QStringLiteral(" FormSetting; SetButton (hidden)"))
        .WindowButtons(20, QStringLiteral("Close"), QStringLiteral("Dialog: CloseButton"),
                       QStringLiteral("Dialog: MinButton"))
        .Add(QStringLiteral("PageChange"), 34, 30, QStringLiteral("Dialog: UpArrow, back to the device list"),
             BackArrow(NavState::Normal))
        .Add(QStringLiteral("PageChangeHover"), 34, 30, QStringLiteral("Dialog: UpArrow"), BackArrow(NavState::Hover),
             QStringLiteral("PageChange"))
        .Add(QStringLiteral("PageChangeClick"), 34, 30, QStringLiteral("Dialog: UpArrow"), BackArrow(NavState::Active),
             QStringLiteral("PageChange"));
}

// The three device tiles share 284x360. Only OnLine0 is marked as a variant (of DisOnlin0), and
// Unknow stands on its own. The four rate badges differ only in the number passed to RateBadge, so
// 1KHz to 8KHz draw the same badge with 1, 2, 4 and 8.
void DialogChangeFolder(TableBuilder &t)
{
    const QString tile = QStringLiteral("DialogChange: device tile btn<n>");
    t.Folder(QStringLiteral("DialogChange"))
        .WindowButtons(20, QStringLiteral("Close"), QStringLiteral("DialogChange: CloseButton"),
                       QStringLiteral("DialogChange: MinButton"))
        .Add(QStringLiteral("Repair"), 36, 33, QStringLiteral("DialogChange: Repair"), RepairWrench())
        .Add(QStringLiteral("Right"), 46, 46, QStringLiteral("DialogChange: RightButton"), PageArrow(true, false))
        .Add(QStringLiteral("RightClick"), 46, 46, QStringLiteral("DialogChange: RightButton (hover)"),
             PageArrow(true, true), QStringLiteral("Right"))
        .Add(QStringLiteral("Left"), 46, 46, QStringLiteral("DialogChange: LeftButton"), PageArrow(false, false))
        .Add(QStringLiteral("LeftClick"), 46, 46, QStringLiteral("DialogChange: LeftButton (hover)"),
             PageArrow(false, true), QStringLiteral("Left"))
        .ComboSet(142, 26, QStringLiteral("DialogChange: comboBox (language)"))
        .Add(QStringLiteral("Unknow"), 284, 360, tile + QStringLiteral(", unidentified device"),
             DeviceTile(TileLook::Unknown))
        .Add(QStringLiteral("DisOnlin0"), 284, 360, tile + QStringLiteral(", device offline"),
             DeviceTile(TileLook::Offline))
        .Add(QStringLiteral("OnLine0"), 284, 360, tile + QStringLiteral(", device online"), DeviceTile(TileLook::Online),
             QStringLiteral("DisOnlin0"))
        .Add(QStringLiteral("DisOnline"), 32, 32, QStringLiteral("DialogChange: tile offline icon label<n>"),
             Link(LinkIcon::Offline))
        .Add(QStringLiteral("OnLineUsb"), 32, 32, QStringLiteral("DialogChange: tile link icon UsbWifi<n>, cable"),
             Link(LinkIcon::Usb))
        .Add(QStringLiteral("OnLineWifi"), 32, 32,
             QStringLiteral("DialogChange: tile link icon UsbWifi<n>, receiver"), Link(LinkIcon::Wireless))
        .Add(QStringLiteral("1KHz"), 42, 26, QStringLiteral("DialogChange: tile rate badge, 1 kHz receiver"), RateBadge(1))
        .Add(QStringLiteral("2KHz"), 42, 26, QStringLiteral("DialogChange: tile rate badge, 2 kHz receiver"), RateBadge(2))
        .Add(QStringLiteral("4KHz"), 42, 26, QStringLiteral("DialogChange: tile rate badge, 4 kHz receiver"), RateBadge(4))
        .Add(QStringLiteral("8KHz"), 42, 26, QStringLiteral("DialogChange: tile rate badge, 8 kHz receiver"), RateBadge(8));
}

void WarningDialogFolder(TableBuilder &t)
{
    // One usage text shared by the background and close button rows, with a suffix naming the part
    // each row is.
    const QString notices = QStringLiteral("notice dialogs, UpDataParam, GroupKey, FireKey, QuestionDialog, "
                                           "AddDelayTime, addKey, UpDateRepair, DialogChange FindVer");
    // The WindowButtons call passes an empty minUse, so this folder gets only Close, CloseHover
    // and CloseClick. CheckBoxCheck names CheckBox as its base before that row is added: Add does
    // not require the base to exist yet. ok_enter is a filled hover look recorded as a variant of
    // the outlined ok_nr.
    t.Folder(QStringLiteral("WarningDialog"))
        .Add(QStringLiteral("BackGround"), 300, 140, notices + QStringLiteral(": background frame"), NoticeBackground())
        .WindowButtons(20, QStringLiteral("Close"), notices + QStringLiteral(": CloseButton"), QString())
        .Add(QStringLiteral("Confirm"), 90, 24, QStringLiteral("notice dialogs: OK, Cancel, NewHong"),
             FilledButton(State::Normal))
        .Add(QStringLiteral("ConfirmClick"), 90, 24, QStringLiteral("notice dialogs: text buttons pressed"),
             FilledButton(State::Pressed), QStringLiteral("Confirm"))
        .Add(QStringLiteral("CheckBoxCheck"), 16, 16, QStringLiteral("DialogChange NoApear, GroupKey Shift/Ctrl/Alt/Win"),
             CheckBox(true), QStringLiteral("CheckBox"))
        .Add(QStringLiteral("CheckBox"), 16, 16, QStringLiteral("DialogChange NoApear, GroupKey Shift/Ctrl/Alt/Win"),
             CheckBox(false))
        .Add(QStringLiteral("ok_nr"), 120, 24, QStringLiteral("UpDateRepair: NewHong, NewHong_2"),
             OutlineButton(State::Normal))
        .Add(QStringLiteral("ok_enter"), 120, 24, QStringLiteral("UpDateRepair: NewHong, NewHong_2 (hover)"),
             FilledButton(State::Hover), QStringLiteral("ok_nr"));
}

// The close set here is 14 pixels square under the stem CloseSecondPage. PairSuccess and PairFail
// are status looks of the same 234x32 button and are recorded as variants of Pair.
void SettingFolder(TableBuilder &t)
{
    t.Folder(QStringLiteral("Setting"))
        .Add(QStringLiteral("Pair"), 234, 32, QStringLiteral("Match: MatchButton"), FilledButton(State::Normal))
        .Add(QStringLiteral("Picture"), 14, 14, QStringLiteral("Match: toolButton_2 decoration"), Bullet())
        .WindowButtons(14, QStringLiteral("CloseSecondPage"), QStringLiteral("Match: CloseButton"), QString())
        .Add(QStringLiteral("BackSecondPage"), 458, 242, QStringLiteral("Match: MatchA, dialog background"),
             PairingBackground())
        .Add(QStringLiteral("PairSuccess"), 234, 32, QStringLiteral("Match: MatchButton after a pairing"),
             StatusButton(true), QStringLiteral("Pair"))
        .Add(QStringLiteral("PairFail"), 234, 32, QStringLiteral("Match: MatchButton after a failed pairing"),
             StatusButton(false), QStringLiteral("Pair"));
}

// A variant need not share its base's size: MaxA (68x70) is a variant of MinA (54x56), and MaxB
// (66x14) of MinB (50x12). Close and Open here are the toggle's two positions, not window buttons.
void SensorFolder(TableBuilder &t)
{
    const QString dpi = QStringLiteral("SensorDPI: ");
    t.Folder(QStringLiteral("Sensor"))
        .ComboSet(130, 30, QStringLiteral("Sensor ModelChoose/PerformanceOpen, SensorLOD LOD, SensorEffect Model, "
                                          "SensorDPI(B) ChooseEvent"))
        .Add(QStringLiteral("CheckBoxChecked"), 16, 16, QStringLiteral("Sensor: Performance"), CheckBox(true),
             QStringLiteral("CheckBox"))
        .Add(QStringLiteral("CheckBox"), 16, 16, QStringLiteral("Sensor: Performance"), CheckBox(false))
        .Add(QStringLiteral("Title"), 16, 10, QStringLiteral("Sensor: TitleButton .. TitleButton_4"), SectionMarker())
        .Add(QStringLiteral("Close"), 36, 18, QStringLiteral("RippeControl/StraightLine/MotionSync toggles (off)"),
             Toggle(false))
        .Add(QStringLiteral("Open"), 36, 18, QStringLiteral("RippeControl/StraightLine/MotionSync toggles (on)"),
             Toggle(true), QStringLiteral("Close"))
        .Add(QStringLiteral("Level"), 30, 30, dpi + QStringLiteral("label_8, current-level handle"), LevelHandle(false))
        .Add(QStringLiteral("LevelHover"), 30, 30, dpi + QStringLiteral("label_8 under the pointer"), LevelHandle(true),
             QStringLiteral("Level"))
        .Add(QStringLiteral("HuaKuai"), 5, 50, QStringLiteral("slider handles of SensorDPI, SensorEffect, panels B"),
             SliderHandle())
        .Add(QStringLiteral("Reduce"), 14, 4, dpi + QStringLiteral("ReduceLevelA; DebouncetimeC"), MinusBar())
        .Add(QStringLiteral("Add"), 14, 14, dpi + QStringLiteral("AddLevelA; DebouncetimeC"), PlusSign())
        .Add(QStringLiteral("MinA"), 54, 56, dpi + QStringLiteral("level value button"), ValueCard(false))
        .Add(QStringLiteral("MaxA"), 68, 70, dpi + QStringLiteral("selected level value button"), ValueCard(true),
             QStringLiteral("MinA"))
        .Add(QStringLiteral("MinB"), 50, 12, dpi + QStringLiteral("level colour marker"), MarkerGloss(false))
        .Add(QStringLiteral("MaxB"), 66, 14, dpi + QStringLiteral("selected level colour marker"), MarkerGloss(true),
             QStringLiteral("MinB"))
        .Add(QStringLiteral("ReportRate"), 74, 26, QStringLiteral("SensorRate: rate buttons"), RateButton(false))
        .Add(QStringLiteral("ReportRateClick"), 74, 26, QStringLiteral("SensorRate: checked rate button"),
             RateButton(true), QStringLiteral("ReportRate"))
        .Add(QStringLiteral("LOD"), 16, 16, QStringLiteral("panels B: SensorLODB, SensorEffectB, SensorRateB boxes"),
             RadioBox(false))
        .Add(QStringLiteral("LODCheck"), 16, 16, QStringLiteral("panels B: checked boxes"), RadioBox(true),
             QStringLiteral("LOD"));
}

// MenuRow's second argument is true only for the two B rows, the function buttons that open a
// detail list. The C, A and B row families draw the same look at 174x22, 262x26 and 164x22.
void ButtoninterfaceFolder(TableBuilder &t)
{
    const QString page = QStringLiteral("Buttoninterface: ");
    t.Folder(QStringLiteral("Buttoninterface"))
        .Add(QStringLiteral("mouse0"), 432, 356, page + QStringLiteral("widget, the mouse picture"), MouseWithBadges())
        .Add(QStringLiteral("CMenuTitle"), 174, 22, page + QStringLiteral("detail list buttons, macro buttons"),
             MenuRow(false, false))
        .Add(QStringLiteral("CMenuTitleChecked"), 174, 22, page + QStringLiteral("checked detail button"),
             MenuRow(true, false), QStringLiteral("CMenuTitle"))
        .Add(QStringLiteral("AMenuTitle"), 262, 26, page + QStringLiteral("assignment rows"), MenuRow(false, false))
        .Add(QStringLiteral("AMenuTitleChecked"), 262, 26, page + QStringLiteral("selected assignment row"),
             MenuRow(true, false), QStringLiteral("AMenuTitle"))
        .Add(QStringLiteral("LabelNumber"), 24, 24, page + QStringLiteral("row number labels"), NumberLabel())
        .ComboSet(128, 24, page + QStringLiteral("ProjectChoose; DebounceTime Debunce"))
        .Add(QStringLiteral("Reset"), 110, 26, page + QStringLiteral("Reset, ImportData, OutputData"),
             OutlineButton(State::Normal))
        .Add(QStringLiteral("ResetHover"), 110, 26, page + QStringLiteral("Reset, ImportData, OutputData (hover)"),
             OutlineButton(State::Hover), QStringLiteral("Reset"))
        .Add(QStringLiteral("ResetClick"), 110, 26, page + QStringLiteral("Reset, ImportData, OutputData (pressed)"),
             OutlineButton(State::Pressed), QStringLiteral("Reset"))
        .Add(QStringLiteral("NumberOrigin"), 38, 38, page + QStringLiteral("Number1 .. Number6 badges"),
             NumberBadge(State::Normal))
        .Add(QStringLiteral("NumberHover"), 38, 38, page + QStringLiteral("badges (hover)"), NumberBadge(State::Hover),
             QStringLiteral("NumberOrigin"))
        .Add(QStringLiteral("NumberClick"), 38, 38, page + QStringLiteral("badges (pressed)"),
             NumberBadge(State::Pressed), QStringLiteral("NumberOrigin"))
        .Add(QStringLiteral("BMenuTitle"), 164, 22, page + QStringLiteral("function list buttons"), MenuRow(false, false))
        .Add(QStringLiteral("BMenuTitleChecked"), 164, 22, page + QStringLiteral("checked function button"),
             MenuRow(true, false), QStringLiteral("BMenuTitle"))
        .Add(QStringLiteral("BMenuTitleB"), 164, 22, page + QStringLiteral("function buttons that open a detail list"),
             MenuRow(false, true))
        .Add(QStringLiteral("BMenuTitleCheckedB"), 164, 22, page + QStringLiteral("checked opener button"),
             MenuRow(true, true), QStringLiteral("BMenuTitleB"))
        .Add(QStringLiteral("Config"), 20, 14, page + QStringLiteral("label, the profile icon"), ProfileIcon());
}

// The record and stop buttons share 190x32; each hover picture is a variant of its own base, so
// RecordHover follows Record and StopHover follows Stop.
void MacroFolder(TableBuilder &t)
{
    const QString page = QStringLiteral("Macro: ");
    t.Folder(QStringLiteral("Macro"))
        .Add(QStringLiteral("MacroDown"), 16, 16, page + QStringLiteral("event list icon, key press"),
             MacroEvent(MacroIcon::Press))
        .Add(QStringLiteral("MacroUp"), 16, 16, page + QStringLiteral("event list icon, key release"),
             MacroEvent(MacroIcon::Release))
        .Add(QStringLiteral("MacroTime"), 16, 16, page + QStringLiteral("event list icon, delay"),
             MacroEvent(MacroIcon::Delay))
        .Add(QStringLiteral("Up"), 15, 15, page + QStringLiteral("list scroll bar up arrow"), ScrollArrow(true))
        .Add(QStringLiteral("Down"), 15, 15, page + QStringLiteral("list scroll bar down arrow"), ScrollArrow(false))
        .ComboSet(181, 30, page + QStringLiteral("ChooseEvent"))
        .Add(QStringLiteral("CheckBoxCheck"), 16, 16, page + QStringLiteral("delay and loop check boxes"), CheckBox(true),
             QStringLiteral("CheckBox"))
        .Add(QStringLiteral("CheckBox"), 16, 16, page + QStringLiteral("delay and loop check boxes"), CheckBox(false))
        .Add(QStringLiteral("Button"), 116, 30, page + QStringLiteral("NewHong, DeleteHong, Amend, DeleteKey, Save"),
             OutlineButton(State::Normal))
        .Add(QStringLiteral("ButtonHover"), 116, 30, page + QStringLiteral("buttons (hover)"),
             OutlineButton(State::Hover), QStringLiteral("Button"))
        .Add(QStringLiteral("ButtonClick"), 116, 30, page + QStringLiteral("buttons (pressed)"),
             OutlineButton(State::Pressed), QStringLiteral("Button"))
        .Add(QStringLiteral("Record"), 190, 32, page + QStringLiteral("StartRecord"), RecordButton(false, false))
        .Add(QStringLiteral("RecordHover"), 190, 32, page + QStringLiteral("StartRecord (hover)"),
             RecordButton(false, true), QStringLiteral("Record"))
        .Add(QStringLiteral("Stop"), 190, 32, page + QStringLiteral("StopRecord"), RecordButton(true, false))
        .Add(QStringLiteral("StopHover"), 190, 32, page + QStringLiteral("StopRecord (hover)"), RecordButton(true, true),
             QStringLiteral("Stop"));
}

// The 14 preset colours of the lighting page, A to N.
const QColor kPresetColours[14] = {
    {255, 0, 0},   {0, 255, 255},  {0, 255, 0},   {255, 0, 255},   {255, 255, 0},   {255, 80, 0},
    {0, 0, 255},   {227, 0, 127},  {46, 166, 223}, {96, 25, 133},  {255, 255, 255}, {139, 178, 36},
    {255, 155, 51}, {208, 113, 173}};

// The chained rows come first, then the loop below appends the fourteen swatches to the same
// folder, because Folder("Light") stays in force on the builder.
void LightFolder(TableBuilder &t)
{
    const QString page = QStringLiteral("LampLight: ");
    t.Folder(QStringLiteral("Light"))
        .ComboSet(308, 34, page + QStringLiteral("LightMod; StopCloseTime StopClose"))
        .Add(QStringLiteral("HuaKuai"), 5, 50, page + QStringLiteral("slider handles"), SliderHandle())
        .Add(QStringLiteral("Close"), 36, 18, page + QStringLiteral("RippeControl toggle (off)"), Toggle(false))
        .Add(QStringLiteral("Open"), 36, 18, page + QStringLiteral("RippeControl toggle (on)"), Toggle(true),
             QStringLiteral("Close"))
        .Add(QStringLiteral("ColorBoard"), 308, 34, page + QStringLiteral("label_7, the colour board"), ColourBoard())
        .Add(QStringLiteral("Reduce"), 14, 4, page + QStringLiteral("ReduceR, ReduceG, ReduceB"), MinusBar())
        .Add(QStringLiteral("Add"), 14, 14, page + QStringLiteral("AddR, AddG, AddB"), PlusSign())
        .Add(QStringLiteral("PreviewColor"), 60, 60, page + QStringLiteral("labelPreView before a colour"),
             PreviewPlaceholder());
    // The bound 14 matches the length of kPresetColours; a longer loop would read past the array.
    // Index i picks both the colour and the letter, so i = 0 gives ColorA from kPresetColours[0]
    // and i = 13 gives ColorN from kPresetColours[13].
    for (int i = 0; i < 14; ++i) {
        // 'A' + i counts up the letters, e.g. i = 2 gives 'C', used in both the picture name and
        // the usage text.
        const QString letter(QChar('A' + i));
        t.Add(QStringLiteral("Color") + letter, 28, 28, page + QStringLiteral("toolButtonColor") + letter,
              Swatch(kPresetColours[i]));
    }
}

// Names are only unique within a folder: here CheckBoxCheck is a checked RadioBox and a variant of
// CheckBox2, whereas in WarningDialog and Macro the same name is a checked CheckBox and a variant
// of CheckBox.
void FormSettingFolder(TableBuilder &t)
{
    const QString page = QStringLiteral("FormSetting: ");
    t.Folder(QStringLiteral("FormSetting"))
        .Add(QStringLiteral("PariButton"), 132, 26, page + QStringLiteral("pushButton_2, pairing"),
             OutlineButton(State::Normal))
        .Add(QStringLiteral("Title"), 16, 10, page + QStringLiteral("TitleButton_2 .. TitleButton_7"), SectionMarker())
        .Add(QStringLiteral("Mouse"), 14, 20, page + QStringLiteral("toolButton beside the mouse settings link"),
             SmallMouse())
        .ComboSet(142, 30, page + QStringLiteral("comboBox (language)"))
        .Add(QStringLiteral("CheckBox"), 16, 16, page + QStringLiteral("checkBox, checkBox_2"), CheckBox(false))
        .Add(QStringLiteral("CheckBoxChecked"), 16, 16, page + QStringLiteral("checkBox, checkBox_2 (checked)"),
             CheckBox(true), QStringLiteral("CheckBox"))
        .Add(QStringLiteral("CheckBoxCheck"), 16, 16, page + QStringLiteral("ReUntil .. ReUntil_3 (checked)"),
             RadioBox(true), QStringLiteral("CheckBox2"))
        .Add(QStringLiteral("CheckBox2"), 16, 16, page + QStringLiteral("ReUntil .. ReUntil_3, LED modes"),
             RadioBox(false))
        .Add(QStringLiteral("Picture"), 14, 14, page + QStringLiteral("toolButton_2, toolButton_3 update markers"),
             AlertMarker())
        .Add(QStringLiteral("Confirm"), 128, 26, page + QStringLiteral("Receive_2, plain look"),
             OutlineButton(State::Normal))
        .Add(QStringLiteral("WaitUpdate"), 128, 26, page + QStringLiteral("Receive_2, update available"),
             UpdateButton(false))
        .Add(QStringLiteral("WaitUpdateHover"), 128, 26, page + QStringLiteral("Receive_2, update available (hover)"),
             UpdateButton(true), QStringLiteral("WaitUpdate"));
}

// The order of these calls is the order of the table, so it fixes the row order of the manifest
// and the order pictures are written; each folder function leaves the builder's folder set to its
// own folder.
QVector<PictureEntry> BuildTable()
{
    QVector<PictureEntry> rows;
    TableBuilder t(rows);
    DialogFolder(t);
    DialogChangeFolder(t);
    WarningDialogFolder(t);
    SettingFolder(t);
    SensorFolder(t);
    ButtoninterfaceFolder(t);
    MacroFolder(t);
    LightFolder(t);
    FormSettingFolder(t);
    return rows;
}

}  // namespace

// The table is built on the first call only; a function-local static is initialised once even with
// concurrent callers, and the returned reference stays valid until the program ends.
const QVector<PictureEntry> &PictureTable()
{
    static const QVector<PictureEntry> table = BuildTable();
    return table;
}

// Kept out of PictureTable so the --stage loop never writes it; main renders it only for
// --resource-title and saves it to the path given there, so its "resources" folder takes no part
// in any path main builds. It paints the same SectionMarker look as the 16x10 Title rows of the
// table.
const PictureEntry &CompiledTitleEntry()
{
    static const PictureEntry entry{QStringLiteral("resources"), QStringLiteral("Title"), QSize(16, 10),
                                  QStringLiteral("FormSetting: TitleButton_8 (compiled-in resource)"), QString(),
                                  SectionMarker()};
    return entry;
}

// Every picture, whether from the table, the contact sheet or the compiled-in entry, goes through
// this function and comes out exactly entry.size pixels.
QImage RenderPicture(const PictureEntry &entry)
{
    // A new QImage's pixels are undefined, so the fill to transparent is needed; whatever the
    // painter leaves untouched stays fully transparent, and the saver then keeps an alpha channel
    // for that picture.
    QImage image(entry.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Antialiasing smooths the painters' edges and curves, so edge pixels come out partly
    // transparent unless a painter covers them with an opaque fill.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The rectangle starts at the origin and has the picture's own size, e.g. 30x30 for a
    // navigation button, matching the contract that each painter fills the full rectangle it is
    // given.
    entry.paint(painter, QRectF(QPointF(0, 0), QSizeF(entry.size)));
    // Ending the painter before the image is returned makes sure all drawing has landed in the
    // image and no painter is still active on it when the caller takes it.
    painter.end();
    return image;
}
