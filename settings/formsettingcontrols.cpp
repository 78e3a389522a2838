// The settings page's controls and the device's reports on the receiver
// options: the advanced blocks, the language box, start at login, the mouse
// settings and web links, pairing, long range, the receiver LED and the
// sleep time.

#include "formsetting.h"

#include "ui_formsetting.h"

#include "autostart.h"
#include "configini.h"
#include "devicestate.h"
#include "globals.h"
#include "macroini.h"
#include "mousesettings.h"
#include "notices.h"
#include "postmsg.h"
#include "sleeptime.h"
#include "stopclosetime.h"
#include "weblink.h"
#include "writers.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QSignalBlocker>
#include <QUrl>
#include <optional>

namespace {

// Items of the model's Adveanced list; "-1" means the model lacks the option.
constexpr int kLongRangeItem = 0;
constexpr int kLedItem = 1;
const char kOptionAbsent[] = "-1";

// Only the 4 kHz receiver has an LED.
constexpr uint8_t kLedReceiverLink = 1;

DeviceAllInfo CurrentDevice()
{
    return g_CurrentDevice.Get();
}

bool HasOption(int item)
{
    const QString group = ConfigIni::DriveGroup(CurrentDevice().DriveIndex);
    return ConfigIni::GetInstance()->AdvancedItem(group, item) != QLatin1String(kOptionAbsent);
}

bool IsReceiverLink(const DeviceAllInfo &device)
{
    return !DeviceAllInfo::IsWiredLink(device.LinkType);
}

}  // namespace

// ---- the receiver options' blocks ---------------------------------------------------------

// After every whole read of the mouse, and when an offline mouse's stored
// image is shown.
void FormSetting::SlotForm()
{
    FollowModelAndLink(true);
    ShowReceiverLongRange();
}

// A page built late shows what the device state holds: the blocks as the
// last whole image and the receiver's reports since left them, the boxes as
// the receiver last had them, the sleep time and the versions.
void FormSetting::ShowState()
{
    const DeviceState *state = DeviceState::Instance();
    switch (state->LastWhole()) {
    case DeviceState::Whole::Read:
        FollowModelAndLink(true);
        break;
    case DeviceState::Whole::HandedOver:
        FollowModelAndLink(false);
        break;
    case DeviceState::Whole::Defaults:
        SlotFormResetForm();
        break;
    case DeviceState::Whole::None:
        break;
    }
    const ReceiverState receiver = state->Receiver();
    if (receiver.ledAnnounced)
        ShowLedBlockOfReport();
    if (receiver.longRangeAnnounced && HasOption(kLongRangeItem))
        SetLongRangeBlockVisible(true);
    ShowReceiverLongRange();
    ShowReceiverLed();
    if (state->LastWhole() != DeviceState::Whole::None)
        SlotLightToFrom(SleepTime::SecondsOfCode(state->Image().StopCloseTime));
    if (!state->Device().Path.isEmpty())
        ShowVersionsOfState();
}

// After a settings import: the same, but the long-range block is never shown.
void FormSetting::SlotFormB()
{
    FollowModelAndLink(false);
}

// Hides what the model lacks, the LED block for every receiver link (the LED
// report shows it again), and both blocks on a cable.
void FormSetting::FollowModelAndLink(bool mayShowLongRange)
{
    if (!HasOption(kLedItem))
        SetLedBlockVisible(false);
    if (!HasOption(kLongRangeItem))
        SetLongRangeBlockVisible(false);
    else if (mayShowLongRange)
        SetLongRangeBlockVisible(true);

    const DeviceAllInfo device = CurrentDevice();
    if (IsReceiverLink(device)) {
        SetLedBlockVisible(false);
        ApplyCompactLayout();
    }
    if (device.Wired) {
        SetLongRangeBlockVisible(false);
        SetLedBlockVisible(false);
        ApplyCompactLayout();
    }
}

// The mouse is gone and no stored image exists.
void FormSetting::SlotFormResetForm()
{
    SetLongRangeBlockVisible(false);
    SetLedBlockVisible(false);
    form->checkBox_2->setChecked(false);
    ApplyCompactLayout();
}

// The 4 kHz receiver reported its LED mode (1, 2 or 3; any other mode shows
// the block with no box changed). The box already shows the device state's
// mode, which the report set: nothing goes back to the receiver.
void FormSetting::SlotRGBValue(DongleRGB *Rgb)
{
    if (!ShowLedBlockOfReport())
        return;
    QCheckBox *const boxes[] = {form->ReUntil, form->ReUntil_2, form->ReUntil_3};
    // The shared record is the device state's, read under its lock.
    const int mode = Rgb == g_DongleRgb ? ReadDongleRgb().Mode : (Rgb ? Rgb->Mode : 0);
    if (mode >= 1 && mode <= 3)
        boxes[mode - 1]->setChecked(true);
}

// The block of a reported LED mode, where the model and link have one.
bool FormSetting::ShowLedBlockOfReport()
{
    const DeviceAllInfo device = CurrentDevice();
    if (!HasOption(kLedItem) || device.Wired || device.LinkType != kLedReceiverLink)
        return false;
    SetLedBlockVisible(true);
    ApplyExpandedLayout();
    return true;
}

// The receiver reported its long-range state, which the box already shows
// from the device state: nothing goes back to the receiver.
void FormSetting::SlotLongRangeMode(bool Select)
{
    if (!HasOption(kLongRangeItem))
        return;
    SetLongRangeBlockVisible(true);
    form->checkBox_2->setChecked(Select);
}

// A change the receiver did not take (the mouse away, or the receiver
// refused it) puts the box back to what the receiver has, and the user is
// told why (writers.h).
void FormSetting::on_checkBox_2_toggled(bool checked)
{
    if (g_WritesAllowed)
        WriteLongRange(checked);
}

// Shows the receiver's state, as the device state has it, without writing it back.
// Without a report of this receiver the boxes show nothing.
void FormSetting::ShowReceiverLongRange()
{
    const ReceiverState receiver = DeviceState::Instance()->Receiver();
    const QSignalBlocker quiet(form->checkBox_2);
    form->checkBox_2->setChecked(receiver.longRangeKnown && receiver.longRange);
}

void FormSetting::ShowReceiverLed()
{
    const ReceiverState receiver = DeviceState::Instance()->Receiver();
    const int mode = receiver.led.Mode;
    QCheckBox *const boxes[] = {form->ReUntil, form->ReUntil_2, form->ReUntil_3};
    if (receiver.ledKnown && (mode < 1 || mode > 3))
        return;
    // An exclusive group keeps one box checked: it lets go for the change.
    const bool exclusive = LedGroup->exclusive();
    LedGroup->setExclusive(false);
    for (QCheckBox *box : boxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(receiver.ledKnown && box == boxes[mode - 1]);
    }
    LedGroup->setExclusive(exclusive);
}

void FormSetting::on_ReUntil_toggled(bool checked)
{
    WriteLedMode(1, checked);
}

void FormSetting::on_ReUntil_2_toggled(bool checked)
{
    WriteLedMode(2, checked);
}

void FormSetting::on_ReUntil_3_toggled(bool checked)
{
    WriteLedMode(3, checked);
}

// Both boxes of an exclusive change come here; only the checked one acts.
// The whole record goes out with the mode in byte 0; the state keeps it once
// the receiver took it, and the boxes go back to the receiver's mode when it
// did not.
void FormSetting::WriteLedMode(int mode, bool checked)
{
    if (g_WritesAllowed && checked)
        WriteReceiverLed(mode);
}

// ---- language -----------------------------------------------------------------------------

// Stored first: every page reloads its texts on SigChangeLanguage, and the
// web link is chosen by the stored index.
void FormSetting::on_comboBox_activated(int index)
{
    MacroIni::GetInstance()->SetValue(QStringLiteral("Language"), QStringLiteral("Language"),
                                      QString::number(index));
    PostMsg *hub = PostMsg::GetInstance();
    hub->EmitChangeLanguage(index);
    hub->EmitLanguageSameA(index);
}

// The device list's box chose a language; it has stored and announced it.
void FormSetting::SlotLanguageSameB(int index)
{
    form->comboBox->setCurrentIndex(index);
}

// ---- start at login, mouse settings, web link ---------------------------------------------

// The box and Macro.ini follow the entry: a change that could not be made
// puts the box back and says why.
void FormSetting::on_checkBox_clicked(bool checked)
{
    const QString program = QCoreApplication::applicationFilePath();
    const bool changed = checked ? Autostart::Enable(program) : Autostart::Disable(program);
    if (!changed) {
        form->checkBox->setChecked(!checked);
        ShowControlNotice(checked ? AutoStartOnFailText : AutoStartOffFailText);
        return;
    }
    MacroIni::GetInstance()->SetValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"),
                                      checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void FormSetting::on_pushButton_clicked()
{
    if (!MouseSettings::Open())
        ShowControlNotice(NoOpenerText);
}

// The link's text is the address; only a web address is handed on.
void FormSetting::on_pushButton_3_clicked()
{
    const QUrl address = WebLink::Checked(form->pushButton_3->text());
    if (address.isEmpty()) {
        ShowControlNotice(NotWebAddressText);
        return;
    }
    if (!QDesktopServices::openUrl(address))
        ShowControlNotice(NoOpenerText);
}

void FormSetting::ShowControlNotice(const QString &text)
{
    UpDateWarning notice;
    notice.SetLabelText(text);
    PlaceOnOpener(&notice, this);
    notice.exec();
}

// ---- pairing ------------------------------------------------------------------------------

namespace {
FormSetting::PairingOpener s_pairingOpener = nullptr;
}  // namespace

void FormSetting::SetPairingOpener(PairingOpener opener)
{
    s_pairingOpener = opener;
}

void FormSetting::on_pushButton_2_clicked()
{
    if (s_pairingOpener)
        s_pairingOpener(this);
}

// ---- sleep time ---------------------------------------------------------------------------

void FormSetting::SlotLightToFrom(int index)
{
    // A time the mouse does not offer changes nothing; SetCurrentIndex sends nothing.
    const int item = SleepTime::ItemOfSeconds(index);
    if (item >= 0)
        form->frameClose->SetCurrentIndex(item);
}
