#pragma once
// The macro list of the button page: a list view over the macro library's
// chooser (macrolistmodels.h). The folder is listed when the list first
// shows (or is asked whether it is empty), not when the page is built. Every
// row has the one look of the list; a name too long for its row is cut at the
// end and shown whole as the row's tool tip. A click on a row chooses that
// macro; the chosen row stays highlighted until the page clears it.

#include "macrolistmodels.h"

#include <QListView>

class MacroPanel : public QListView
{
    Q_OBJECT
public:
    explicit MacroPanel(QWidget *parent = nullptr);

    // The look of the rows, from the page's picture folder (ending in a
    // separator) and its button colour "r,g,b".
    void SetLook(const QString &pictureDir, const QString &buttonColor);
    // The page lists again (SigAddMacroButton); nothing stays chosen.
    void ListAgain();

    // True when the folder holds no macro the list shows (listed first if need be).
    bool IsEmpty();
    const MacroChooserModel *Names() const { return names; }
    // The row of macro `name`, invalid when the list has none.
    QModelIndex IndexOf(const QString &name) const;
    // The highlighted macro, empty when none is.
    QString ChosenMacro() const;
    // Highlights macro `name` and scrolls it into view; false, with nothing
    // highlighted, when the list has no such macro.
    bool ShowMacro(const QString &name);
    void ClearChoice();

signals:
    // The user clicked the row of macro `name` with the left button.
    void MacroChosen(const QString &name);

protected:
    // Only the left button highlights a row, as only it chooses one.
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    MacroChooserModel *names;
};
