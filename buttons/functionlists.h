#pragma once
// The button page's two stacked lists (the function list and the detail
// lists, which share their place with the debounce panel) and the scroll
// bar of the rows' area: closed or open at a function, and the scroll
// positions that bring a function into view.
//
// Composed with the page's rows (Compose), the lists also know what each of
// their buttons gives a row, in one table (button -> Function), and what a
// choice does: a function chosen from the lists, the fire-key and
// key-combination dialogs and the macro list go to the selected row through
// the rows (RowList), which send it through the model.

#include "buttonassignments.h"
#include "buttonfunction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class MacroPanel;
class QAbstractButton;
class QButtonGroup;
class QDialog;
class QScrollArea;
class QToolButton;
class QWidget;
class RowList;
class Ui_Buttoninterface;

class FunctionLists : public QObject
{
public:
    // What the lists act with once composed: the page (it places the dialogs
    // and notices), its rows, model and macro list, and the page's values a
    // function takes when it is chosen.
    struct Page {
        QWidget *widget = nullptr;
        RowList *rows = nullptr;
        const ButtonAssignments *model = nullptr;
        ::MacroPanel *macros = nullptr;
        // The fire key's values until the fire-key dialog is accepted, then
        // the dialog's; the dialog sets them.
        int *fireInterval = nullptr;
        int *fireCount = nullptr;
        const QString *macroPrefix = nullptr;
        // The sensor's DPI-lock coding.
        std::function<int(int)> dpiCodeOfValue;
        std::function<int(int)> dpiValueOfCode;
    };

    // `details` is the exclusive group of the detail lists' buttons.
    FunctionLists(Ui_Buttoninterface &ui, QButtonGroup *details, QObject *parent);
    // Builds the function table and acts for `page` from now on.
    void Compose(const Page &page);

    // The closed state: the empty function page, the debounce panel, and the
    // rows' 10 px scroll bar.
    void Close();
    bool FunctionListOpen() const;
    bool DetailListOpen() const;
    // Shows the function list and `detailPage`, checking `category` and
    // `function` where given.
    void OpenAt(QWidget *detailPage, QAbstractButton *category, QAbstractButton *function);
    // Shows `page` in the detail lists' place.
    void ShowDetail(QWidget *page);
    // The function list stays open with the debounce panel beside it.
    void KeepFunctionListOpen();
    // The rows' vertical scroll bar: 10 px wide, or 0 px.
    void ShowRowsScrollBar(bool wide = true);
    // Clears every highlight of the detail lists' buttons.
    void ClearDetailHighlights();
    // The same, and the macro list's highlight.
    void ClearAllHighlights();
    // Scrolls `area` to `position`, a whole item's place.
    static void ScrollTo(QScrollArea *area, int position);

    // ---- what the buttons give (after Compose)
    // The 17 buttons of the function list, top to bottom.
    QList<QToolButton *> FunctionListButtons() const;
    // The function a button of the function or detail lists gives a row
    // (fire key and DPI lock with the values they take when chosen now).
    std::optional<Function> FunctionOfButton(const QAbstractButton *button) const;
    // The button that gives an entry of type 0-4, 7-9 or 11, or null.
    QToolButton *FunctionButtonOf(int type, int param1) const;
    // The media button whose usage has the low byte `code`, or null.
    QToolButton *MediaButtonOfCode(int code) const;
    // The button of the DPI-lock list for `value` (100 to 1200), or null.
    QToolButton *DpiLockButtonOf(int value) const;
    // The texts captions are made of, as the page shows them now.
    CaptionTexts CurrentCaptionTexts() const;

    // ---- choosing
    // A checked click on `button` chooses its function.
    void Choose(QAbstractButton *button, bool checked);
    // `function` goes to the selected row; the lists close. A function of
    // the function list first clears the highlights of the detail lists.
    void ChooseFunction(const Function &function);
    // The fire-key dialog at the selected row's values; accepted, its values
    // are kept and the fire key is chosen. Offline the lists only close.
    void AskFireKey();
    // The key-combination dialog; accepted, the selected row gets the keys.
    void AskKeyCombination();
    // Writes a combination (or a record already built) to device button
    // 0-5 and captions its row; the function list stays open.
    void WriteKeyCombination(int device, const QString &text);
    void WriteKeyRecord(int device, const KeyRecord &record);
    // Writes the media key whose usage has the low byte `code` to device
    // button 0-5 and captions its row; any other code or button does nothing.
    void WriteMediaKey(int device, int code);
    // A macro chosen on the macro list: the selected row gets it.
    void ChooseMacro(const QString &name);
    // A macro was deleted: no row stays selected and the lists close.
    void CloseAfterMacroChange();

    // ---- opening
    // What a click on row `row` does: refuses when it is the one row left
    // with the left button, otherwise opens the lists at the row's
    // function, highlighted and scrolled into view.
    void OpenForRow(int row);
    // The macro list, or the notice that no macro exists.
    void OpenMacroList();
    // A left press at page point `at`: the lists close, and the rows are
    // cleared, as far as the press lies outside them.
    void Press(const QPoint &at);

private:
    struct PressOutcome {
        bool closeLists = false;
        bool clearRows = false;
    };
    PressOutcome PressOutcomeAt(const QPoint &at) const;
    void BuildFunctionTable();
    // The media button of device button `device`'s key record in the image
    // the page shows, or null when the record is no media key.
    QToolButton *MediaButtonOfRow(int device) const;
    // Highlights the row's macro on the macro list and scrolls to it.
    void ShowMacroOfRow(int row);
    // Runs `notice` modally over the page at the offset of the page's notices.
    void RunNotice(QDialog &notice);

    Ui_Buttoninterface &ui;
    QButtonGroup *m_details;
    Page m_page;
    // What each function button gives a row.
    QHash<QAbstractButton *, Function> m_table;
};
