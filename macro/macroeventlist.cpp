// The macro page's event list: what the list view shows (the event model),
// appends from recording, and the edits of the event menu, Amend and DeleteKey.

#include "macro.h"

#include "ui_macro.h"

#include "adddelaytime.h"
#include "addkey.h"
#include "eventlisteditor.h"
#include "globals.h"
#include "macroitemsmodel.h"
#include "noticedialog.h"

namespace {

// The delay and single-key dialogs sit this far left of and above the centre.
constexpr int kDialogDx = -50;
constexpr int kDialogDy = -70;

// Items of the event menu; 4 to 8 are the five mouse buttons.
constexpr int kMenuNothing = 0;
constexpr int kMenuKeyPress = 1;
constexpr int kMenuKeyRelease = 2;
constexpr int kMenuDelay = 3;
constexpr int kFirstMouseButtonItem = 4;
constexpr int kLastMouseButtonItem = 8;

}  // namespace

int Macro::CurrentEventRow() const
{
    const QModelIndex current = ui->listWidgetKey->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Macro::SetCurrentEventRow(int row)
{
    ui->listWidgetKey->setCurrentIndex(row >= 0 ? events->index(row) : QModelIndex());
}

bool Macro::EditEvents(const std::function<bool(EventListEditor &)> &rule)
{
    int current = -1;
    const bool acted = events->Edit(CurrentEventRow(), rule, &current);
    SetCurrentEventRow(current);
    return acted;
}

void Macro::AppendKeyItem(const QString &name, bool press)
{
    if (MacroSelected())
        EditEvents([&](EventListEditor &list) { list.AppendKey(name, press); return true; });
}

void Macro::AppendDelayItem(double ms)
{
    if (MacroSelected())
        EditEvents([&](EventListEditor &list) { list.AppendDelay(ms); return true; });
}

MacroItems Macro::EventItems() const
{
    return events->Items();
}

// ---- editing the event list ---------------------------------------------------------------

void Macro::InsertKeyEvent(const QString &name, bool press)
{
    EditEvents([&](EventListEditor &list) { return list.InsertKeyEvent(name, press); });
}

void Macro::InsertMouseClick(const QString &buttonName)
{
    EditEvents([&](EventListEditor &list) { return list.InsertMouseClick(buttonName); });
}

void Macro::InsertDelay(double ms)
{
    EditEvents([&](EventListEditor &list) { return list.InsertDelay(ms); });
}

// False, after the notice, when `added` more key items would not fit the
// mouse's record.
bool Macro::RoomForKeys(int added)
{
    if (EventListEditor::KeyCountOf(events->Items()) + added <= EventListEditor::kMaxKeys)
        return true;
    ShowKeyNumberLimit();
    return false;
}

std::optional<QString> Macro::AskKeyName()
{
    addKey dialog;
    PlaceOnOpener(&dialog, this, kDialogDx, kDialogDy);
    const int result = dialog.exec();
    if (result == QDialog::Accepted && dialog.accepted)
        return dialog.keyName;
    return std::nullopt;
}

std::optional<int> Macro::AskDelay()
{
    AddDelayTime dialog;
    PlaceOnOpener(&dialog, this, kDialogDx, kDialogDy);
    dialog.exec();
    if (dialog.accepted)
        return dialog.delay;
    return std::nullopt;
}

void Macro::on_ChooseEvent_activated(int index)
{
    if (index == kMenuKeyPress || index == kMenuKeyRelease)
        ChooseKeyEvent(index == kMenuKeyPress);
    else if (index == kMenuDelay)
        ChooseDelay();
    else if (index >= kFirstMouseButtonItem && index <= kLastMouseButtonItem)
        ChooseMouseClick(MouseButtonNames().at(index - kFirstMouseButtonItem));
    ui->ChooseEvent->setCurrentIndex(kMenuNothing);
}

void Macro::ChooseKeyEvent(bool press)
{
    if (MacroSelected() && !RoomForKeys(1))
        return;
    const std::optional<QString> name = AskKeyName();
    if (!name || !MacroSelected())
        return;
    InsertKeyEvent(*name, press);
    MarkEventsChanged();
}

void Macro::ChooseDelay()
{
    const std::optional<int> delay = AskDelay();
    if (!delay || !MacroSelected() || CurrentEventRow() < 0)
        return;
    InsertDelay(*delay);
    MarkEventsChanged();
}

void Macro::ChooseMouseClick(const QString &buttonName)
{
    if (!MacroSelected() || !RoomForKeys(2))
        return;
    InsertMouseClick(buttonName);
    MarkEventsChanged();
}

// The row is checked again after the dialog: the list may have been
// rebuilt while it was open. The new text reaches the change flag through
// the model's text change.
void Macro::on_Amend_clicked()
{
    if (g_MacroRecording) {
        ShowPleaseStop();
        return;
    }
    const int row = CurrentEventRow();
    if (row < 0)
        return;
    const bool delay = events->Item(row).IsDelay();
    QString text;
    if (delay) {
        const std::optional<int> ms = AskDelay();
        if (!ms)
            return;
        text = MacroItem::Delay(*ms).text;
    } else {
        const std::optional<QString> name = AskKeyName();
        if (!name)
            return;
        text = *name;
    }
    if (CurrentEventRow() != row || events->Item(row).IsDelay() != delay)
        return;
    events->setData(events->index(row), text);
    SetSaveEnabled(true);
}

void Macro::on_DeleteKey_clicked()
{
    if (g_MacroRecording) {
        ShowPleaseStop();
        return;
    }
    if (!MacroSelected())
        return;
    if (EditEvents([](EventListEditor &list) { return list.DeleteCurrent(); }))
        MarkEventsChanged();
}
