// The rows' captions from a settings image, and the slots with which the page
// brings itself up to date: from an image read from the mouse or its cache,
// from an imported (or cached) image the wait popup applied, and to the
// defaults when there is neither.

#include "buttoninterface.h"

#include "ui_buttoninterface.h"

#include "configini.h"
#include "connection.h"
#include "devicestate.h"
#include "globals.h"
#include "keylabels.h"
#include "macrolibrary.h"
#include "postmsg.h"
#include "sleeptime.h"

#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kResetDebounceIndex = 8;

QString CurrentDriveGroup()
{
    return ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);
}

// The buttons of the current model that the page shows, at most the image's 16.
int ModelKeyNumber()
{
    bool ok = false;
    const int keys = ConfigIni::GetInstance()->Value(CurrentDriveGroup(), QStringLiteral("KeyNumber")).toInt(&ok, 10);
    return ok ? std::clamp(keys, 0, kKeyCount) : 0;
}

}  // namespace

std::optional<FlashDataMap> Buttoninterface::ShownImage() const
{
    // The model's defaults, shown while no image of the mouse exists, are no
    // settings of it.
    if (!Model.HoldsSettings() || DeviceState::Instance()->NeverRead())
        return std::nullopt;
    return ReadImage();
}

// ---- captions ---------------------------------------------------------------------

QToolButton *Buttoninterface::FunctionButtonOf(int type, int param1) const
{
    for (auto each = FunctionTable.constBegin(); each != FunctionTable.constEnd(); ++each) {
        const Function &function = each.value();
        if (function.kind() != Function::Kind::Plain && function.kind() != Function::Kind::FireKey)
            continue;
        const KeyEntry entry = function.Entry();
        if (entry.Type == type && CaptionTexts::ParamKey(type, entry.Param1) == CaptionTexts::ParamKey(type, param1))
            return qobject_cast<QToolButton *>(each.key());
    }
    return nullptr;
}

void Buttoninterface::ShowButtonFunction(int button, int type, int param1, int param2, const FlashDataMap &image)
{
    if (!RowOfDeviceButton(button))
        return;
    const KeyEntry entry{uint8_t(type), uint8_t(param1), uint8_t(param2)};
    ShowCaption(button, Function::Stored(entry, image.KeySequences[button], image.Macros[button]));
    if (type == Function::kMacro)
        FollowMacroRow(button, image);
}

void Buttoninterface::FollowMacroRow(int button, const FlashDataMap &image)
{
    // A macro saved but not yet on the mouse keeps its file, which goes to
    // the mouse once the fill is over.
    if (MacroLibrary::Instance()->FromMouse(image, button) != MacroLibrary::FromMouseResult::Pending)
        return;
    const QString name = Function::MacroNameOf(image.Macros[button]);
    QTimer::singleShot(0, this, [this, button, name] { SendSavedMacro(button, name); });
}

// ---- fills ------------------------------------------------------------------------

int Buttoninterface::SleepSeconds(const FlashDataMap &image)
{
    return SleepTime::SecondsOfCode(image.StopCloseTime);
}

void Buttoninterface::ShowButtons(const FlashDataMap &image)
{
    Model.Load(image, ModelKeyNumber());
    ui->OutputData->setEnabled(true);
    for (int i = 0; i < Model.KeyCount(); ++i) {
        const KeyEntry entry = image.Keys[i];
        ShowButtonFunction(i, entry.Type, entry.Param1, entry.Param2, image);
    }
}

void Buttoninterface::SlotUpDataButtonUIButton(FlashDataMap DataMap)
{
    g_ButtonFilled = 0;
    g_ButtonRefreshing = 1;
    PostMsg::GetInstance()->EmitLightToFrom(SleepSeconds(DataMap));
    SensorName = CurrentSensorName();
    ShowButtons(DataMap);
    // The panel shows the value without writing it; a value the box does not
    // hold leaves the box as it is.
    if (DataMap.DebounceTime <= DebounceTime::kMaxMs)
        ui->DebunceButton->SetCurrentIndex(DataMap.DebounceTime);
    g_ButtonFilled = 1;
    g_ButtonRefreshing = 0;
}

void Buttoninterface::SlotUpDataButtonUIB(FlashDataMap DataMap)
{
    g_ButtonRefreshing = 1;
    SensorName = CurrentSensorName();
    PostMsg::GetInstance()->EmitLightToFrom(SleepSeconds(DataMap));
    ShowButtons(DataMap);
    // Taken as a choice: a changed value is written again (silently skipped
    // offline, the page being filled) and a very short one is warned about.
    if (DataMap.DebounceTime <= DebounceTime::kMaxMs)
        ui->DebunceButton->ChooseIndex(DataMap.DebounceTime);
    g_ButtonRefreshing = 0;
}

void Buttoninterface::SlotFormResetButton()
{
    g_ButtonRefreshing = 1;
    ShowMousePicture();
    PostMsg::GetInstance()->EmitMouseIndex(0);
    ShowDefaults();
    PostMsg::GetInstance()->EmitLightToFrom(SleepTime::SecondsOfCode(SleepTime::CodeOfItem(SleepTime::kDefaultItem)));
    g_ButtonRefreshing = 0;
}

void Buttoninterface::ShowDefaults()
{
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    // The rows show the defaults rather than the previous mouse's functions.
    Model.Reset();
    ui->OutputData->setEnabled(false);  // no settings of this mouse to export
    for (int row = 0; row < kRows; ++row)
        ShowCaption(ButtonAssignments::DeviceOfRow(row), *Model.FunctionOfRow(row));
    ui->DebunceButton->SetCurrentIndex(kResetDebounceIndex);
}

// A change the mouse did not take: the rows of its buttons and the debounce
// panel show the state's values again. A macro row only shows its caption
// again: the macro's file and the macro editor stay as they are.
void Buttoninterface::ShowFieldsAgain(const ImageFields &fields)
{
    const DeviceState *state = DeviceState::Instance();
    const uint8_t filling = g_ButtonRefreshing.exchange(1);
    if (state->NeverRead()) {
        ShowDefaults();
    } else {
        const FlashDataMap image = state->Image();
        for (int device = 0; device < Model.KeyCount(); ++device) {
            const int row = ButtonAssignments::RowOfDevice(device);
            if (row < 0 || !fields.TouchesKey(device))
                continue;
            const Function shown = Function::Stored(image, device);
            ShowCaption(device, shown);
            Model.Assign(row, shown);
        }
        if (fields.Touches(&FlashDataMap::DebounceTime) && image.DebounceTime <= DebounceTime::kMaxMs)
            ui->DebunceButton->SetCurrentIndex(image.DebounceTime);
    }
    g_ButtonRefreshing = filling;
}

// A page built late shows what the device state holds, as its last whole
// image showed it (the other pages read the state themselves, and the wait
// popup counted this page as filled while it was not built).
void Buttoninterface::ShowState()
{
    const DeviceState *state = DeviceState::Instance();
    const uint8_t filling = g_ButtonRefreshing.exchange(1);
    switch (state->LastWhole()) {
    case DeviceState::Whole::Read:
    case DeviceState::Whole::HandedOver: {
        const FlashDataMap image = state->Image();
        SensorName = CurrentSensorName();
        ShowButtons(image);
        if (image.DebounceTime <= DebounceTime::kMaxMs)
            ui->DebunceButton->SetCurrentIndex(image.DebounceTime);
        break;
    }
    case DeviceState::Whole::Defaults:
        ShowDefaults();
        break;
    case DeviceState::Whole::None:
        break;
    }
    g_ButtonRefreshing = filling;
    const ProfileState profiles = state->Profiles();
    if (profiles.known)
        SlotUpDataConfigUI(profiles.total, profiles.selected, profiles.enabled);
}
