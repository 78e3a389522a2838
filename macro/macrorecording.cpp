// Recording on the macro page: the recorder (macrorecorder.h) takes the keys;
// the page switches its layout and the device page's navigation.

#include "macro.h"

#include "ui_macro.h"

#include "globals.h"
#include "macroitemsmodel.h"
#include "noticedialog.h"
#include "notices.h"
#include "postmsg.h"

namespace {

// SigStartRecord arguments: a recording started (the device page's navigation
// goes off), or stopped (it comes back).
constexpr int kRecordingStarted = 0;
constexpr int kRecordingStopped = 1;

}  // namespace

void Macro::SetRecordClock(RecordClock clock)
{
    recorder.SetClock(std::move(clock));
}

void Macro::on_StartRecord_clicked()
{
    if (!MacroSelected()) {
        ExeIsRun notice;
        notice.ShowLabel2Text();
        PlaceOnOpener(&notice, this, kNoticeDx, kNoticeDy);
        notice.exec();
        return;
    }
    PostMsg::GetInstance()->EmitStartRecord(kRecordingStarted);
    ui->ChooseEvent->setEnabled(false);
    events->MarkEventsChanged();
    recorder.Start();
    ui->StartRecord->hide();
    ui->StopRecord->show();
    g_MacroRecording = 1;
    events->Clear();
    ui->DelayTime->hide();
    ui->NumberEdit->hide();
    ui->listWidgetHong->setEnabled(false);
}

void Macro::on_StopRecord_clicked()
{
    PostMsg::GetInstance()->EmitStartRecord(kRecordingStopped);
    recorder.Stop();
    ShowIdleLayout();
    g_MacroRecording = 0;
    SetSaveEnabled(true);
    // Told after the recording, so the keys that close the notice are not recorded.
    if (recorder.LeftOutAKey())
        ShowMacroNotice(notAssignableText);
}

// A recording cut off by the way back ends as Stop ends it: the keys taken
// are an edit that Save saves. Otherwise Save stays as the edits left it.
void Macro::SlotSetMacroPage()
{
    const bool recording = !ui->StopRecord->isHidden();
    PostMsg::GetInstance()->EmitStartRecord(kRecordingStopped);
    recorder.Stop();
    ShowIdleLayout();
    g_MacroRecording = 0;
    if (recording)
        SetSaveEnabled(true);
}

void Macro::ShowIdleLayout()
{
    ui->StopRecord->hide();
    ui->StartRecord->show();
    ui->DelayTime->show();
    ui->NumberEdit->show();
    ui->listWidgetHong->setEnabled(true);
    ui->ChooseEvent->setEnabled(true);
}

void Macro::UpdateCapslockTip(int keyCode, bool downOrUp, bool aotu)
{
    Q_UNUSED(aotu);
    recorder.TakeKey(keyCode, downOrUp);
}

// The 70th key ends the capture; the page keeps its recording look until Stop.
void Macro::OnRecordingLimit()
{
    g_MacroRecording = 0;
    // The key arrives inside the application's event filter: the notice opens
    // its own event loop only after the key has been delivered.
    QMetaObject::invokeMethod(this, [this] { ShowKeyNumberLimit(); }, Qt::QueuedConnection);
}

void Macro::ShowKeyNumberLimit()
{
    KeyNumberLimit notice;
    PlaceOnOpener(&notice, this, kNoticeDx, kNoticeDy);
    notice.exec();
}
