#pragma once
// The six rows of the button page and the six markers on the mouse picture:
// which row is selected, the row of a device button, the left-button guard,
// which asks the model (a mouse needs one button with the left click), and
// the rows' captions. The rows show the model (ButtonAssignments): a function
// given to a row goes to the mouse through the model, and the row is
// captioned only when the mouse did not refuse it. Captions come from the
// texts the page shows now (CaptionTexts), never from the texts of the rows.

#include "buttonassignments.h"
#include "buttonfunction.h"
#include "devicestate.h"

#include <QObject>
#include <array>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

class RowList : public QObject
{
    Q_OBJECT
public:
    using Rows = std::array<QToolButton *, ButtonAssignments::kRows>;
    using Markers = std::array<QAbstractButton *, ButtonAssignments::kRows>;

    // The rows join one exclusive group, a child of this object; captions are
    // made of `captionTexts()` (without it the rows are never captioned).
    RowList(const Rows &rows, const Markers &markers, ButtonAssignments &model, QObject *parent,
            std::function<CaptionTexts()> captionTexts = {});

    QButtonGroup *Group() const { return m_group; }
    // The first checked row, tested top to bottom, or -1.
    int SelectedRow() const;
    // Its device button, or -1 when no row is selected.
    int SelectedDeviceButton() const;
    // The row button that stands for device button `device`, or null.
    QToolButton *RowOfDevice(int device) const;
    QToolButton *Row(int row) const { return m_rows.at(size_t(row)); }
    // Unchecks all six rows.
    void Clear();
    // Selects row `row` (0-5).
    void Select(int row);
    // A marker selects its row; offline this raises the notice (unless a page
    // is filling itself) and selects the row all the same. Nothing opens and
    // nothing is written.
    void SelectFromMarker(int row);
    // The row may not be opened: it is the only one with the left button.
    bool RefusesSelection(int row) const { return m_model.IsOnlyLeftButtonRow(row); }

    // ---- captions and assignments
    // Shows `function`'s caption on the row of device button `device`; a
    // function without one leaves the caption.
    void ShowCaption(int device, const Function &function);
    // Device button `device` gets `function`: written, and unless the mouse
    // refused it the row shows its caption and the model keeps it.
    WriteResult Give(int device, const Function &function);
    // The same for the selected row; refused, with nothing written, when no
    // row is selected.
    WriteResult GiveSelected(const Function &function);
    // Gives `device` `function` as its default again, its key record cleared.
    void GiveDefault(int device, const Function &function);
    // Device button `device` plays macro `name` (built as `record` with its
    // loop code); its row's caption is the macro prefix and the name as chosen.
    void GiveMacro(int device, const QString &name, const MacroRecord &record, int loopCode);

    // ---- filling from an image
    // Captions the row of device button `button` (0-5) with the entry
    // (type, param1, param2) and the records of `image`; entries without a
    // caption leave the row as it is. A macro row's record is handed to the
    // macro library (MacroLibrary::FromMouse).
    void ShowButtonFunction(int button, int type, int param1, int param2, const FlashDataMap &image);
    // The model takes the current model's buttons of `image`; their rows are
    // captioned.
    void ShowImage(const FlashDataMap &image);
    // The rows show the factory functions; the model holds no settings.
    void ShowDefaults();
    // The rows of the buttons `fields` touch show `image`'s functions again.
    void ShowAgain(const FlashDataMap &image, const ImageFields &fields);

signals:
    // A row button was clicked (the row is checked already).
    void RowClicked(int row);
    // A marker on the mouse picture was clicked.
    void MarkerClicked(int row);

private:
    Rows m_rows;
    ButtonAssignments &m_model;
    QButtonGroup *m_group;
    std::function<CaptionTexts()> m_captionTexts;
};
