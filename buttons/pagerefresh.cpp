#include "pagerefresh.h"

#include "ui_buttoninterface.h"

#include "buttontheme.h"
#include "flagscope.h"
#include "globals.h"
#include "paneltheme.h"
#include "picturedress.h"
#include "postmsg.h"
#include "profileandfileactions.h"
#include "rowlist.h"
#include "sleeptime.h"

namespace {

// The page has one mouse picture.
constexpr int kMousePicture = 0;
constexpr int kResetDebounceIndex = 8;

int SleepSeconds(const FlashDataMap &image)
{
    return SleepTime::SecondsOfCode(image.StopCloseTime);
}

}  // namespace

PageRefresh::PageRefresh(Ui_Buttoninterface &form, RowList *rows, ProfileAndFileActions *wholeMouse,
                         QObject *parent)
    : QObject(parent), ui(form), m_rows(rows), m_wholeMouse(wholeMouse)
{
}

QString PageRefresh::MousePicturePath()
{
    return ButtonTheme::MousePicture(PanelTheme::PictureDir(QStringLiteral("Buttoninterface")), kMousePicture);
}

void PageRefresh::ShowMousePicture(QWidget *picture)
{
    PictureDress::Dress(picture, {MousePicturePath(), QString(), QString()}, PictureDress::Fit::Centre);
}

void PageRefresh::ShowButtons(const FlashDataMap &image)
{
    ui.OutputData->setEnabled(true);
    m_rows->ShowImage(image);
}

void PageRefresh::FromRead(const FlashDataMap &image)
{
    g_ButtonFilled = 0;
    const FlagScope filling(g_ButtonRefreshing, 1);
    PostMsg::GetInstance()->EmitLightToFrom(SleepSeconds(image));
    ShowButtons(image);
    // The panel shows the value without writing it; a value the box does not
    // hold leaves the box as it is.
    if (image.DebounceTime <= DebounceTime::kMaxMs)
        ui.DebunceButton->SetCurrentIndex(image.DebounceTime);
    g_ButtonFilled = 1;
}

void PageRefresh::FromHandOver(const FlashDataMap &image)
{
    const FlagScope filling(g_ButtonRefreshing, 1);
    PostMsg::GetInstance()->EmitLightToFrom(SleepSeconds(image));
    ShowButtons(image);
    // Taken as a choice: a changed value is written again (silently skipped
    // offline, the page being filled) and a very short one is warned about.
    if (image.DebounceTime <= DebounceTime::kMaxMs)
        ui.DebunceButton->ChooseIndex(image.DebounceTime);
}

void PageRefresh::ToDefaults()
{
    const FlagScope filling(g_ButtonRefreshing, 1);
    ShowMousePicture(ui.widget);
    PostMsg::GetInstance()->EmitMouseIndex(0);
    ShowDefaults();
    PostMsg::GetInstance()->EmitLightToFrom(SleepTime::SecondsOfCode(SleepTime::CodeOfItem(SleepTime::kDefaultItem)));
}

void PageRefresh::ShowDefaults()
{
    ui.stackedWidget->setCurrentWidget(ui.page);
    ui.stackedWidget_2->setCurrentWidget(ui.page_9);
    // The rows show the defaults rather than the previous mouse's functions.
    ui.OutputData->setEnabled(false);  // no settings of this mouse to export
    m_rows->ShowDefaults();
    ui.DebunceButton->SetCurrentIndex(kResetDebounceIndex);
}

// A macro row only shows its caption again: the macro's file and the macro
// editor stay as they are.
void PageRefresh::ShowFieldsAgain(const ImageFields &fields)
{
    const DeviceState *state = DeviceState::Instance();
    const FlagScope filling(g_ButtonRefreshing, 1);
    if (state->NeverRead()) {
        ShowDefaults();
    } else {
        const FlashDataMap image = state->Image();
        m_rows->ShowAgain(image, fields);
        if (fields.Touches(&FlashDataMap::DebounceTime) && image.DebounceTime <= DebounceTime::kMaxMs)
            ui.DebunceButton->SetCurrentIndex(image.DebounceTime);
    }
}

void PageRefresh::ShowWritten(const ImageFields &fields)
{
    m_rows->ShowAgain(DeviceState::Instance()->Image(), fields);
}

void PageRefresh::ShowRowsAgain()
{
    const DeviceState *state = DeviceState::Instance();
    if (state->NeverRead())
        return;
    const FlagScope filling(g_ButtonRefreshing, 1);
    m_rows->ShowAgain(state->Image(), ImageFields::All());
}

void PageRefresh::ShowStateImage(const DeviceState &state)
{
    switch (state.LastWhole()) {
    case DeviceState::Whole::Read:
    case DeviceState::Whole::HandedOver: {
        const FlashDataMap image = state.Image();
        ShowButtons(image);
        if (image.DebounceTime <= DebounceTime::kMaxMs)
            ui.DebunceButton->SetCurrentIndex(image.DebounceTime);
        break;
    }
    case DeviceState::Whole::Defaults:
        ShowDefaults();
        break;
    case DeviceState::Whole::None:
        break;
    }
}

// A page built late shows what the device state holds, as its last whole
// image showed it (the other pages read the state themselves, and the wait
// popup counted this page as filled while it was not built).
void PageRefresh::ShowState()
{
    const DeviceState *state = DeviceState::Instance();
    {
        const FlagScope filling(g_ButtonRefreshing, 1);
        ShowStateImage(*state);
    }
    const ProfileState profiles = state->Profiles();
    if (profiles.known)
        m_wholeMouse->ShowProfiles(profiles.total, profiles.selected, profiles.enabled);
}
