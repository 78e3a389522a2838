// The macro page's looks and texts: the style sheets made from the theme's
// colours and the page's pictures, and the texts of the language file.

#include "macro.h"
#include "macrolibrary.h"

#include "ui_macro.h"

#include "configini.h"
#include "keynames.h"
#include "languagereader.h"
#include "macroitemsmodel.h"
#include "paneltheme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QSignalBlocker>

namespace {

// The only language whose "new macro" text is long enough to want a tool tip.
constexpr int kNewHongToolTipLanguage = 5;

// The count given to PanelTheme::ApplyComboTheme for the event menu, whose items are the empty
// item 0, the key press, key release and delay items, and the five mouse buttons.
constexpr int kEventMenuRows = 5;

// Turns a theme triple into a style-sheet colour, e.g. "60,60,60" becomes "rgb(60,60,60)"; the
// triple is not checked.
QString Rgb(const QString &triple)
{
    return QStringLiteral("rgb(") + triple + QLatin1Char(')');
}

// The tool buttons' look: the theme's button colour on the page's button
// pictures, or greyed on the plain picture.
QString ToolButtonSheet(const QString &pictureDir, const QString &buttonColor)
{
    // The picture names are joined to pictureDir with no separator, so the directory must carry
    // its own trailing one: "img/" gives "img/Button.png", "img/ButtonHover.png" and
    // "img/ButtonClick.png".
    return QStringLiteral("QToolButton{border:0px;color:") + Rgb(buttonColor)
        + QStringLiteral(";background-image:url(") + pictureDir
        + QStringLiteral("Button.png);background-position:center;background-repeat:no-repeat;}"
                         "QToolButton:hover{background-image:url(")
        + pictureDir + QStringLiteral("ButtonHover.png);}QToolButton:pressed{background-image:url(") + pictureDir
        + QStringLiteral("ButtonClick.png);}");
}

// Only the plain picture and a fixed grey text, with no hover or pressed pictures, so a disabled
// button gives no feedback; SetSaveEnabled uses it for Save.
QString GreyToolButtonSheet(const QString &pictureDir)
{
    return QStringLiteral("QToolButton{border:0px;color:rgb(127,127,127);background-image:url(") + pictureDir
        + QStringLiteral("Button.png);background-position:center;background-repeat:no-repeat;}");
}

}  // namespace

// Read from the globals on every call, so after a language load it returns the new texts;
// SlotChangeLanguage relies on this to compare before and after.
QStringList Macro::MouseButtonNames()
{
    return {g_MouseLeftName, g_MouseRightName, g_MouseMiddleName, g_MouseForwardName, g_MouseBackName};
}

// The macro list and the event list share this one sheet. Because of the ":!active" selector, a
// selected row keeps its grey even when its view is not active, so the selected macro stays marked
// while focus is in the event list.
void Macro::ApplyListTheme()
{
    const QString &dir = pictureDir;
    const QString sheet =
        QStringLiteral("QListView{background:transparent;color:white;outline:0px;"
                       "border:1px solid rgb(60,60,60);border-radius:4px;}"
                       "QListView::item:selected,QListView::item:selected:!active"
                       "{background:#a3a3a3;color:white;}"
                       "QListView::item:hover:!selected{background:transparent;}"
                       "QScrollBar:vertical{width:20px;background:rgb(30,30,30);margin:22px 0px 22px 0px;}"
                       "QScrollBar::handle:vertical{background:rgb(117,117,117);border-radius:3px;min-height:30px;}"
                       "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"
                       "QScrollBar::sub-line:vertical{height:25px;subcontrol-position:top;subcontrol-origin:margin;"
                       "background:rgb(30,30,30);}"
                       "QScrollBar::add-line:vertical{height:25px;subcontrol-position:bottom;"
                       "subcontrol-origin:margin;background:rgb(30,30,30);}"
                       "QScrollBar::up-arrow:vertical{width:15px;height:15px;image:url(")
        + dir + QStringLiteral("Up.png);}QScrollBar::down-arrow:vertical{width:15px;height:15px;image:url(") + dir
        + QStringLiteral("Down.png);}");
    ui->listWidgetHong->setStyleSheet(sheet);
    ui->listWidgetKey->setStyleSheet(sheet);
    // The id selector keeps the border and background on the page widget itself. The scroll-bar
    // rules reach scroll bars inside the page that have no sheet of their own.
    ui->MacroPage->setStyleSheet(
        QStringLiteral("#MacroPage{border:0px;background:transparent;}"
                       "QScrollBar:vertical{width:13px;background:rgb(30,30,30);}"
                       "QScrollBar::handle:vertical{background:rgb(117,117,117);}"
                       "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"
                       "QScrollBar::up-arrow:vertical,QScrollBar::down-arrow:vertical{background:transparent;}"));
}

void Macro::ApplyComboTheme()
{
    PanelTheme::ApplyComboTheme(ui->ChooseEvent, pictureDir, ComboTheme::Ending::Plain, true, kEventMenuRows);
}

void Macro::ApplyTextTheme()
{
    // One label colour from the theme serves both the labels and the check boxes' text.
    const QString label = Rgb(PanelTheme::Triple(QStringLiteral("LabelColor")));
    const QString labelSheet = QStringLiteral("QLabel{color:") + label + QStringLiteral(";}");
    // Several options pair a check box with a separate label; the language file's texts for those
    // options go to the labels, not the boxes.
    for (QLabel *text : {ui->label, ui->label_2, ui->label_3, ui->AutoInsertDelayLabel, ui->ReUntilLooseLabel,
                         ui->ReUntilClickLabel, ui->ReUntilLabel})
        text->setStyleSheet(labelSheet);

    const QString checkSheet = QStringLiteral("QCheckBox{color:") + label
        + QStringLiteral(";}QCheckBox::indicator:checked{image:url(") + pictureDir
        + QStringLiteral("CheckBoxCheck.png);}QCheckBox::indicator:unchecked{image:url(") + pictureDir
        + QStringLiteral("CheckBox.png);}");
    for (QCheckBox *box : {ui->AutoInsertDelay, ui->DefaultDelay, ui->ReUntilLoose, ui->ReUntilClick, ui->ReUntil,
                           ui->ReNumber})
        box->setStyleSheet(checkSheet);

    // DelayTime and NumberEdit share one sheet coloured by the theme's "LinEditColorSecond".
    const QString spinSheet = QStringLiteral("QSpinBox{background:rgb(63,63,63);border:0px;color:")
        + Rgb(PanelTheme::Triple(QStringLiteral("LinEditColorSecond"))) + QStringLiteral(";}");
    ui->DelayTime->setStyleSheet(spinSheet);
    ui->NumberEdit->setStyleSheet(spinSheet);
}

void Macro::ApplyButtonTheme()
{
    // Save is left out here because its look depends on whether it is enabled, and SetSaveEnabled
    // sets it.
    const QString buttonSheet = ToolButtonSheet(pictureDir, buttonColorRgb);
    for (QToolButton *button : {ui->NewHong, ui->DeleteHong, ui->Amend, ui->DeleteKey})
        button->setStyleSheet(buttonSheet);

    // Builds a sheet from a picture base name, e.g. "Record" gives Record.png and RecordHover.png;
    // unlike the tool buttons there is no pressed picture.
    auto recordSheet = [this](const QString &picture) {
        return QStringLiteral("QPushButton{border:0px;color:") + Rgb(buttonColorRgb)
            + QStringLiteral(";background-image:url(") + pictureDir + picture
            + QStringLiteral(".png);background-position:center;background-repeat:no-repeat;}"
                             "QPushButton:hover{background-image:url(")
            + pictureDir + picture + QStringLiteral("Hover.png);}");
    };
    ui->StartRecord->setStyleSheet(recordSheet(QStringLiteral("Record")));
    ui->StopRecord->setStyleSheet(recordSheet(QStringLiteral("Stop")));
}

// ---- texts ----------------------------------------------------------------------------

void Macro::SlotChangeLanguage(int index)
{
    // The reader and its tag map are built on the first call only; later calls just load another
    // language into the same targets.
    if (!reader) {
        // item(row) returns a setter for one event menu row; row 0, the empty item, has no tag and
        // so is never translated.
        auto item = [this](int row) { return [this, row](const QString &t) { ui->ChooseEvent->setItemText(row, t); }; };
        // A mouse-button item also writes its text into the global name, so the menu,
        // MouseButtonNames and the event items all use the same text.
        auto mouseName = [item](int row, QString *name) {
            return [setItem = item(row), name](const QString &t) {
                setItem(t);
                *name = t;
            };
        };
        QToolButton *newHong = ui->NewHong;
        reader = std::make_unique<LanguageReader>(QStringLiteral("Macro"), TagMap{
            {QStringLiteral("label"), PropertyTarget(ui->label)},
            {QStringLiteral("label_2"), PropertyTarget(ui->label_2)},
            {QStringLiteral("label_3"), PropertyTarget(ui->label_3)},
            {QStringLiteral("NewHong"), [newHong](const QString &t) {
                 newHong->setText(t);
                 // Only language 5 shows the text as a tool tip; every other language clears it,
                 // so switching away leaves no tip behind.
                 newHong->setToolTip(CurrentLanguageIndex() == kNewHongToolTipLanguage ? t : QString());
             }},
            {QStringLiteral("DeleteHong"), PropertyTarget(ui->DeleteHong)},
            {QStringLiteral("Amend"), PropertyTarget(ui->Amend)},
            {QStringLiteral("DeleteKey"), PropertyTarget(ui->DeleteKey)},
            {QStringLiteral("StartRecord"), PropertyTarget(ui->StartRecord)},
            {QStringLiteral("StopRecord"), PropertyTarget(ui->StopRecord)},
            {QStringLiteral("Save"), PropertyTarget(ui->Save)},
            {QStringLiteral("DefaultDelay"), PropertyTarget(ui->DefaultDelay)},
            {QStringLiteral("ReNumber"), PropertyTarget(ui->ReNumber)},
            {QStringLiteral("AutoInsertDelay"), PropertyTarget(ui->AutoInsertDelayLabel)},
            {QStringLiteral("ReUntilLoose"), PropertyTarget(ui->ReUntilLooseLabel)},
            {QStringLiteral("ReUntilClick"), PropertyTarget(ui->ReUntilClickLabel)},
            {QStringLiteral("ReUntil"), PropertyTarget(ui->ReUntilLabel)},
            {QStringLiteral("ChooseEvent1"), item(1)},
            {QStringLiteral("ChooseEvent2"), item(2)},
            {QStringLiteral("ChooseEvent3"), item(3)},
            {QStringLiteral("ChooseEvent4"), mouseName(4, &g_MouseLeftName)},
            {QStringLiteral("ChooseEvent5"), mouseName(5, &g_MouseRightName)},
            {QStringLiteral("ChooseEvent6"), mouseName(6, &g_MouseMiddleName)},
            {QStringLiteral("ChooseEvent7"), mouseName(7, &g_MouseForwardName)},
            {QStringLiteral("ChooseEvent8"), mouseName(8, &g_MouseBackName)},
            {QStringLiteral("Key1"), StoreTarget(&exportMenuText)},
            {QStringLiteral("Key2"), StoreTarget(&renameMenuText)},
            {QStringLiteral("Key3"), StoreTarget(&deleteMenuText)},
            {QStringLiteral("Key4"), StoreTarget(&newMenuText)},
            {QStringLiteral("Key5"), StoreTarget(&importMenuText)},
            {QStringLiteral("MacroReal"), StoreTarget(&macroCaptionPrefix)},
            {QStringLiteral("SaveFail"), StoreTarget(&saveFailText)},
            {QStringLiteral("DeleteFail"), StoreTarget(&deleteFailText)},
            {QStringLiteral("CreateFail"), StoreTarget(&createFailText)},
            {QStringLiteral("RenameFail"), StoreTarget(&renameFailText)},
            {QStringLiteral("ImportFail"), StoreTarget(&importFailText)},
            {QStringLiteral("KeyNotAssignable"), StoreTarget(&notAssignableText)},
        });
    }
    // Taken before Load, because Load overwrites the global mouse-button names through the
    // mouseName targets.
    const QStringList oldNames = MouseButtonNames();
    reader->Load(index);
    RenameMouseButtonItems(oldNames);
}

// Event items name mouse buttons by the interface texts; after a change of
// language they take the new texts, or a Save would store them as unknown keys.
// The events themselves are the same, so nothing is marked as changed.
void Macro::RenameMouseButtonItems(const QStringList &oldNames)
{
    const QStringList newNames = MouseButtonNames();
    // When the names are unchanged, for instance when the same language is loaded again, the event
    // model is not walked.
    if (newNames == oldNames)
        return;
    // The current row is read before the renaming and set again after it, so the selection in the
    // event list survives.
    const int current = CurrentEventRow();
    events->RenameKeys(oldNames, newNames);
    SetCurrentEventRow(current);
}

// Save greyed: the shown edits were saved, dropped or replaced by a load, so
// a look that waited for them may run.
void Macro::SetSaveEnabled(bool enabled)
{
    // The sheet is swapped along with the enabled state, so a disabled Save also looks grey.
    ui->Save->setStyleSheet(enabled ? ToolButtonSheet(pictureDir, buttonColorRgb) : GreyToolButtonSheet(pictureDir));
    ui->Save->setEnabled(enabled);
    // The null check covers calls made before library is set.
    if (!enabled && library)
        library->EditMayHaveEnded();
}

void Macro::changeEvent(QEvent *event)
{
    // The event menu index and both spin values are saved before retranslateUi and put back
    // afterwards. The blockers are held across the retranslation and the restore, so neither emits
    // a signal.
    if (event->type() == QEvent::LanguageChange && ui) {
        const int menuIndex = ui->ChooseEvent->currentIndex();
        const int delay = ui->DelayTime->value();
        const int count = ui->NumberEdit->value();
        const QSignalBlocker menuBlocker(ui->ChooseEvent);
        const QSignalBlocker delayBlocker(ui->DelayTime);
        const QSignalBlocker countBlocker(ui->NumberEdit);
        ui->retranslateUi(this);
        ui->ChooseEvent->setCurrentIndex(menuIndex);
        ui->DelayTime->setValue(delay);
        ui->NumberEdit->setValue(count);
    }
    // Every event, including LanguageChange, still reaches QWidget.
    QWidget::changeEvent(event);
}
