#include "profileandfileactions.h"

#include "myconmbobox.h"

#include "buttonassignments.h"
#include "connection.h"
#include "devicestate.h"
#include "discovery.h"
#include "exportdialog.h"
#include "globals.h"
#include "noticedialog.h"
#include "notices.h"
#include "postmsg.h"
#include "settingsfile.h"
#include "settingswait.h"
#include "waits.h"
#include "wholefile.h"
#include "worker.h"
#include "writers.h"

#include <QDir>
#include <QFileDialog>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The reset question and the reset and import popups sit this far from the
// page's centre.
constexpr int kPopupOffsetX = -75;
constexpr int kPopupOffsetY = -65;
constexpr int kOfflineNotice = 0;
const QString kFileFilter = QStringLiteral("File(*.bin)");
const QString kFileSuffix = QStringLiteral("bin");

bool MousePresent()
{
    return CurrentDeviceAnswers();
}

}  // namespace

// ---- profiles ---------------------------------------------------------------------

ProfileAndFileActions::ProfileAndFileActions(MyConmboBox *profiles, QWidget *page, const QString &itemPrefix,
                                             std::function<std::optional<FlashDataMap>()> shownImage)
    : QObject(page), m_box(profiles), m_page(page), m_itemPrefix(itemPrefix), m_shownImage(std::move(shownImage))
{
}

void ProfileAndFileActions::ShowProfiles(int ToTalItem, int SelectIndex, bool ItemEnable)
{
    MyConmboBox *box = m_box;
    box->clear();
    {
        const QSignalBlocker quiet(box);
        const int items = ToTalItem > 0 ? ToTalItem : (ToTalItem == 0 ? 1 : 0);
        for (int item = 0; item < items; ++item)
            box->addItem(m_itemPrefix + QString::number(item + 1));
    }
    box->setEnabled(ItemEnable);
    // Setting the index emits no activated(): nothing goes to the mouse.
    if (ToTalItem > 0)
        box->setCurrentIndex(SelectIndex);
}

void ProfileAndFileActions::RebuildProfileItems()
{
    const int count = m_box->count();
    const int current = m_box->currentIndex();
    const QSignalBlocker quiet(m_box);
    m_box->clear();
    for (int item = 0; item < count; ++item)
        m_box->addItem(m_itemPrefix + QString::number(item + 1));
    m_box->setCurrentIndex(current);
}

void ProfileAndFileActions::KeepProfileWhile(const std::function<void()> &change)
{
    const int profile = m_box->currentIndex();
    m_box->blockSignals(true);
    change();
    m_box->setCurrentIndex(profile);
    m_box->blockSignals(false);
}

void ProfileAndFileActions::ChooseProfile(int index)
{
    // A switch the mouse refuses (absent, or a handle that died with a quick
    // replug) leaves the box at the profile the mouse still has.
    MyConmboBox *box = m_box;
    SwitchProfile(index, [box] { box->setCurrentIndex(box->PressIndex); });
}

// ---- reset ------------------------------------------------------------------------

void ProfileAndFileActions::ResetMouse()
{
    if (!MousePresent()) {
        PostMsg::GetInstance()->EmitMouseOffLineo(kOfflineNotice);
        return;
    }
    ContainReset question;
    PlaceOnOpener(&question, m_page, kPopupOffsetX, kPopupOffsetY);
    question.exec();
    if (!question.accepted())
        return;

    g_ApplyingSettings = 1;
    g_OnlineTimer->stop();
    // A reset the mouse did not take has told the user why: no popup waits for it.
    if (WriteFactoryReset() != WriteResult::Done) {
        g_ApplyingSettings = 0;
        g_OnlineTimer->start(Waits::Scaled(kOnlinePollMs));
        return;
    }
    // The mouse announces the finished reset and is read whole again; the
    // popup closes once both pages have shown that image.
    SettingsWait::Request wait;
    wait.mode = SettingsWait::Request::Mode::AfterReset;
    wait.started = [] { g_Worker->StartPass(); };
    RunWaitPopup(wait);
    g_ApplyingSettings = 0;
    g_OnlineTimer->start(Waits::Scaled(kOnlinePollMs));
}

void ProfileAndFileActions::RunWaitPopup(SettingsWait::Request request)
{
    request.opener = m_page;
    request.offset = QPoint(kPopupOffsetX, kPopupOffsetY);
    SettingsWait::Run(request);
}

// ---- export and import ------------------------------------------------------------

bool ProfileAndFileActions::ExportSettings(const QString &path, const FlashDataMap &DataMap)
{
    return WholeFile::Write(path, SettingsFile::Content(g_SensorName.Get(), DataMap));
}

void ProfileAndFileActions::Export()
{
    // The settings the rows show go to the file, whichever mouse or cache
    // they came from. Without any the button is disabled.
    const std::optional<FlashDataMap> image = m_shownImage();
    if (!image)
        return;
    // A name given without a suffix takes the filter's, so that the import
    // lists the file.
    const QString path = ExportDialog::AskPath(m_page, QStringLiteral("FileSave"), kFileFilter, kFileSuffix);
    if (path.isEmpty())
        return;
    if (!ExportSettings(path, *image)) {
        InportFail notice;
        notice.ShowWriteFailText();
        PlaceOnOpener(&notice, m_page, kPopupOffsetX, kPopupOffsetY);
        notice.exec();
    }
}

void ProfileAndFileActions::Import()
{
    if (!MousePresent()) {
        PostMsg::GetInstance()->EmitMouseOffLineo(kOfflineNotice);
        return;
    }
    g_ApplyingSettings = 1;
    const QString path =
        QFileDialog::getOpenFileName(m_page, QStringLiteral("SelectFile"), QDir::homePath(), kFileFilter);
    if (!path.isEmpty()) {
        // The popup takes its import text when it is built.
        g_ImportRunning = 1;
        SettingsWait::Request wait;
        wait.mode = SettingsWait::Request::Mode::Import;
        wait.importPath = path;
        // The file is checked now, for the mouse it was chosen for.
        wait.importChoice = SettingsImport::ChooseForCurrentDevice(path);
        RunWaitPopup(wait);
        g_ImportRunning = 0;
    }
    g_ApplyingSettings = 0;
}
