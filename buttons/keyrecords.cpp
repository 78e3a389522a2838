// Key combinations and media keys: the key records of buttons whose function
// is a key (entry {5, 0, 0}), and the display names of their codes.

#include "buttoninterface.h"

#include "ui_buttoninterface.h"

#include "groupkey.h"
#include "keycombination.h"
#include "keylabels.h"
#include "keynames.h"
#include "noticedialog.h"
#include "writers.h"

#include <QStackedWidget>
#include <QStringList>
#include <optional>

namespace {

// The key-combination dialog sits left of and above the page's centre.
constexpr int kKeyDialogOffsetX = -50;
// Offsets passed to PlaceOnOpener for the dialog in on_DPI_8_clicked.
constexpr int kKeyDialogOffsetY = -70;

// A device button without a row in the model is never written.
bool IsRowButton(int button)
{
    return ButtonAssignments::RowOfDevice(button) >= 0;
}

// The record of a combination the dialog shows in the layout's labels.
KeyRecord ComboLabelsToKeyRecord(const QString &text)
{
    // Each label the edit shows is turned back into its key name with the current layout, and the
    // joined names are parsed like a stored combination text.
    const KeyLabels labels = KeyLabels::Current();
    QStringList names;
    for (const QString &label : KeyNames::SplitCombination(text))
        names.append(labels.Name(label));
    return ComboTextToKeyRecord(names.join(QLatin1Char('+')));
}

}  // namespace

// ---- writing ----------------------------------------------------------------------

void Buttoninterface::WriteKeyCombination(int button, const QString &text)
{
    // Here `text` is already in key names, so it is parsed directly, without the label conversion
    // that on_DPI_8_clicked needs.
    WriteKeyRecord(button, ComboTextToKeyRecord(text));
}

void Buttoninterface::WriteKeyRecord(int button, const KeyRecord &record)
{
    // The detail page and the function buttons' checks are reset first, even when `button` has no
    // row and nothing is written.
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    UncheckFunctionButtons();
    if (IsRowButton(button))
        AssignToDevice(button, Function::Keys(record));
    // The function list stays open for the next choice.
    Lists->KeepFunctionListOpen();
}

void Buttoninterface::on_DPI_8_clicked()
{
    // Built on the stack without a parent; exec's result is ignored and only Confirmed is read.
    GroupKey dialog;
    PlaceOnOpener(&dialog, this, kKeyDialogOffsetX, kKeyDialogOffsetY);
    dialog.exec();
    if (!dialog.Confirmed)
        return;  // the lists stay as they are
    // The dialog's text shows the layout's labels.
    WriteKeyRecord(SelectedDeviceButton(), ComboLabelsToKeyRecord(dialog.ComboText));
}

QToolButton *Buttoninterface::MediaButtonOfCode(int code) const
{
    // Scans the whole table, skipping entries without key-record bytes; the first event code's low
    // byte decides, so a usage 0x01E2 matches code 0xE2. If two buttons share a low byte, the hash
    // order picks which one is returned.
    for (auto each = FunctionTable.constBegin(); each != FunctionTable.constEnd(); ++each) {
        const auto &keys = each.value().KeyRecordBytesToStore();
        if (keys && (LoadKeyRecord(keys->data()).Events[0].Code & 0xFF) == code)
            return qobject_cast<QToolButton *>(each.key());
    }
    return nullptr;
}

void Buttoninterface::WriteMediaKey(int button, int code)
{
    // A code without a media usage, or a button without a row, writes nothing; unlike
    // WriteKeyRecord, the detail page and the function list stay untouched.
    const std::optional<int> usage = MediaUsageOfCode(code);
    if (usage && IsRowButton(button))
        AssignToDevice(button, Function::Keys(MediaKeyRecord(*usage)));
}

// Every media button's click, from here down, goes the same way through ChooseFunctionOf with its
// own button and checked state.
void Buttoninterface::on_Player_clicked(bool checked) { ChooseFunctionOf(ui->Player, checked); }
void Buttoninterface::on_StartPause_2_clicked(bool checked) { ChooseFunctionOf(ui->StartPause_2, checked); }
void Buttoninterface::on_BackMusic_2_clicked(bool checked) { ChooseFunctionOf(ui->BackMusic_2, checked); }
void Buttoninterface::on_TopMusic_2_clicked(bool checked) { ChooseFunctionOf(ui->TopMusic_2, checked); }
void Buttoninterface::on_Mute_clicked(bool checked) { ChooseFunctionOf(ui->Mute, checked); }
void Buttoninterface::on_VolumeUp_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp, checked); }
void Buttoninterface::on_VolumeDown_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown, checked); }
void Buttoninterface::on_VolumeDown_4_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_4, checked); }
void Buttoninterface::on_VolumeDown_5_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_5, checked); }
void Buttoninterface::on_VolumeDown_6_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_6, checked); }
void Buttoninterface::on_VolumeDown_3_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_3, checked); }
void Buttoninterface::on_VolumeDown_8_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_8, checked); }
void Buttoninterface::on_VolumeDown_9_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_9, checked); }
void Buttoninterface::on_VolumeDown_7_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_7, checked); }
void Buttoninterface::on_VolumeDown_10_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_10, checked); }
void Buttoninterface::on_VolumeDown_12_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_12, checked); }
void Buttoninterface::on_VolumeDown_13_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_13, checked); }
void Buttoninterface::on_VolumeDown_11_clicked(bool checked) { ChooseFunctionOf(ui->VolumeDown_11, checked); }
