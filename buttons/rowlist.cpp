/*
 * Binds the six row buttons and six picture markers to the button model. The rows form one
 * exclusive group whose check state is the selection, and clicks on rows or markers are emitted
 * again with their row index. Changes go to ButtonAssignments first, and a row's caption is set
 * afterwards only when the write did not fail, using the CaptionTexts the callback returns at that
 * moment. Filling from an image loads the model and then captions each held button, while
 * ShowAgain refreshes only the buttons a field set touches.
 */
#include "rowlist.h"

#include "macrolibrary.h"

#include <QButtonGroup>
#include <QToolButton>

RowList::RowList(const Rows &rows, const Markers &markers, ButtonAssignments &model, QObject *parent,
                 std::function<CaptionTexts()> captionTexts)
    : QObject(parent)
    , m_rows(rows)
    , m_model(model)
    , m_group(new QButtonGroup(this))
    , m_captionTexts(std::move(captionTexts))
{
    // Exclusivity makes checking one row uncheck the others, so SelectedRow meets at most one
    // checked row.
    m_group->setExclusive(true);
    for (int row = 0; row < ButtonAssignments::kRows; ++row) {
        m_group->addButton(m_rows[size_t(row)]);
        // Each lambda captures its own row number, so one slot body serves every row and marker.
        connect(m_rows[size_t(row)], &QAbstractButton::clicked, this, [this, row] { emit RowClicked(row); });
        connect(markers[size_t(row)], &QAbstractButton::clicked, this, [this, row] { emit MarkerClicked(row); });
    }
}

int RowList::SelectedRow() const
{
    for (int row = 0; row < ButtonAssignments::kRows; ++row) {
        if (m_rows[size_t(row)]->isChecked())
            return row;
    }
    return -1;
}

int RowList::SelectedDeviceButton() const
{
    // No selection gives row -1, which DeviceOfRow maps to -1 as well.
    return ButtonAssignments::DeviceOfRow(SelectedRow());
}

QToolButton *RowList::RowOfDevice(int device) const
{
    const int row = ButtonAssignments::RowOfDevice(device);
    // Row 3 shows device button 4, so the row is looked up rather than taken equal to the device
    // number; devices outside 0-5 have no row.
    return row < 0 ? nullptr : m_rows[size_t(row)];
}

void RowList::Clear()
{
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted while every
    // row is unchecked and restored afterwards.
    m_group->setExclusive(false);
    for (QToolButton *row : m_rows)
        row->setChecked(false);
    m_group->setExclusive(true);
}

void RowList::Select(int row)
{
    // Out-of-range rows, including the -1 of SelectedRow, are ignored.
    if (row >= 0 && row < ButtonAssignments::kRows)
        m_rows[size_t(row)]->setChecked(true);
}

void RowList::SelectFromMarker(int row)
{
    // The online check only raises the notice; its outcome is not used, so the row is selected
    // either way.
    CheckDeviceOnline();
    Select(row);
}

// ---- captions and assignments -------------------------------------------------------

void RowList::ShowCaption(int device, const Function &function)
{
    QToolButton *row = RowOfDevice(device);
    // Without a caption callback, or without a row for the device, the row is left as it is.
    if (!row || !m_captionTexts)
        return;
    if (const std::optional<QString> caption = function.Caption(m_captionTexts()))
        row->setText(*caption);
}

WriteResult RowList::Give(int device, const Function &function)
{
    // The model sends the function to the mouse and keeps it itself; this method adds only the
    // caption.
    const WriteResult result = m_model.Give(device, function);
    // A change the mouse did not take: the row shows what the mouse holds again.
    if (!WriteFailed(result))
        ShowCaption(device, function);
    return result;
}

WriteResult RowList::GiveSelected(const Function &function)
{
    const int device = SelectedDeviceButton();
    // Refused stands for "no row selected" here, and nothing is written.
    if (device < 0)
        return WriteResult::Refused;
    return Give(device, function);
}

void RowList::GiveDefault(int device, const Function &function)
{
    // The record is cleared here as well, so the caption comes from the same function the model
    // keeps.
    const Function restored = function.ClearingKeyRecord();
    if (!WriteFailed(m_model.GiveDefault(device, restored)))
        ShowCaption(device, restored);
}

void RowList::GiveMacro(int device, const QString &name, const MacroRecord &record, int loopCode)
{
    if (!WriteFailed(m_model.GiveMacro(device, record, loopCode, name)) && m_captionTexts)
        RowOfDevice(device)->setText(m_captionTexts().macroPrefix + name);
}

// ---- filling from an image ----------------------------------------------------------

void RowList::ShowButtonFunction(int button, int type, int param1, int param2, const FlashDataMap &image)
{
    if (!RowOfDevice(button))
        return;
    // Values are cut to bytes; for example, a type of 258 becomes 2.
    const KeyEntry entry{uint8_t(type), uint8_t(param1), uint8_t(param2)};
    ShowCaption(button, Function::Stored(entry, image.KeySequences[button], image.Macros[button]));
    // The library keeps the record and the macro's file in step (or apart).
    if (type == Function::kMacro)
        MacroLibrary::Instance()->FromMouse(image, button);
}

void RowList::ShowImage(const FlashDataMap &image)
{
    // Load limits the held buttons to the current model's count, and only that many are captioned;
    // buttons without a row are skipped by ShowButtonFunction.
    m_model.Load(image, ButtonAssignments::ModelKeyNumber());
    for (int i = 0; i < m_model.KeyCount(); ++i) {
        const KeyEntry entry = image.Keys[i];
        ShowButtonFunction(i, entry.Type, entry.Param1, entry.Param2, image);
    }
}

void RowList::ShowDefaults()
{
    // After Reset the model holds exactly six buttons with factory entries, so FunctionOfRow has a
    // value for every row here.
    m_model.Reset();
    for (int row = 0; row < ButtonAssignments::kRows; ++row)
        ShowCaption(ButtonAssignments::DeviceOfRow(row), *m_model.FunctionOfRow(row));
}

// A macro row only shows its caption again: the macro's file and the macro
// editor stay as they are.
void RowList::ShowAgain(const FlashDataMap &image, const ImageFields &fields)
{
    for (int device = 0; device < m_model.KeyCount(); ++device) {
        const int row = ButtonAssignments::RowOfDevice(device);
        // Buttons with no row, and buttons the changed fields do not touch, keep what they show.
        if (row < 0 || !fields.TouchesKey(device))
            continue;
        const Function shown = Function::Stored(image, device);
        ShowCaption(device, shown);
        // Assign changes the model only; nothing is sent to the mouse here.
        m_model.Assign(row, shown);
    }
}
