// Save on the macro page, in the program's main window with the simulated
// default world at its usual timings: the time from the click to the saved
// file, and to the record stored in the mouse, with the writes it took.
// Buttons 3 and, with --rows 2, 2 of the 4 kHz receiver's mouse hold the
// macro "dev1" (A pressed, a delay, A released). Each round shows it on the
// macro page, changes its delay (or, with --loop, only its loop mode),
// clicks Save and waits until every row of the mouse holds the new record.
//
// Prints one line: the medians of the rounds and the writes per save.
#include "dialog.h"
#include "dialogmain.h"
#include "devicetiles.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "macro.h"
#include "macrolibrary.h"
#include "macrorecord.h"
#include "mytoolbuttonenter.h"
#include "startup.h"
#include "updataparam.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

// Names the simulated mouse whose stored image is seeded, read back and compared against in every
// round.
const QString kMouse = QStringLiteral("m2");
// Buttons that hold the macro: --rows 1 uses button 3 only, --rows 2 uses button 3 and then button
// 2.
constexpr int kButtons[] = {3, 2};
constexpr int kDeadlineMs = 20000;
// Loop codes are kept in the third byte of a button's three-byte key entry; the rounds switch
// between these two.
constexpr int kLoopUntilRelease = 254;
constexpr int kLoopUntilClick = 255;

// The record of "dev1": A pressed, `delay` ms, A released.
QByteArray AClickRecord(int delay)
{
    // Built through StoreRecord so the expected bytes match the stored record byte for byte; the
    // seed and every round's expected value come from this one function.
    MacroRecord record = EmptyMacroRecord();
    record.NameLength = 4;
    std::copy_n("dev1", 4, record.Name);
    record.Count = 2;
    record.Events[0] = MacroEvent{0, uint8_t(kKindKeyboard), 0x04, uint32_t(delay)};
    record.Events[1] = MacroEvent{1, uint8_t(kKindKeyboard), 0x04, 0};
    const MacroRecordBytes bytes = StoreRecord(record);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

QByteArray Stored(int button, int offset, int size)
{
    // Slices the mouse's stored image at the button's entry in a table of equal-sized entries; for
    // example the key entry of button 3 starts at offsetof(Keys) + 3 * 3 = offsetof(Keys) + 9 and
    // is 3 bytes long.
    return HidSim::StoredImage(kMouse).mid(offset + size * button, size);
}

QByteArray StoredRecord(int button)
{
    return Stored(button, int(offsetof(FlashDataMap, Macros)), kMacroRecordSize);
}

int StoredLoopCode(int button)
{
    // Goes through uint8_t because the byte would otherwise come back as a negative char, and 254
    // or 255 would never equal loopCode.
    return uint8_t(Stored(button, int(offsetof(FlashDataMap, Keys)), 3).at(2));
}

// Writes straight into the simulated mouse's stored image, so the first read of the device brings
// "dev1" back on each seeded button.
bool SeedTheMouse(int rows)
{
    QByteArray stored = HidSim::StoredImage(kMouse);
    for (int i = 0; i < rows; ++i) {
        const int button = kButtons[i];
        // Each seeded button's key entry gets the bytes 06, its own button number and the
        // loop-until-release code, and its macro slot gets the 20 ms record.
        stored.replace(int(offsetof(FlashDataMap, Keys)) + 3 * button, 3,
                       QByteArray::fromHex("06") + char(button) + char(kLoopUntilRelease));
        stored.replace(int(offsetof(FlashDataMap, Macros)) + kMacroRecordSize * button, kMacroRecordSize,
                       AClickRecord(20));
    }
    return HidSim::SetStoredImage(kMouse, stored);
}

int Fail(const char *reason)
{
    std::fprintf(stderr, "macro save bench: %s\n", reason);
    return 1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char **argv)
{
    Startup::HandOverProductFolder();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption roundsOption("rounds", "Saves for the median.", "n", "9");
    const QCommandLineOption rowsOption("rows", "Buttons holding the macro (1 or 2).", "n", "1");
    const QCommandLineOption loopOption("loop", "Change the loop mode only.");
    parser.addOptions({roundsOption, rowsOption, loopOption});
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    // Clamped so kButtons is never indexed past its two entries: --rows 5 gives 2, and --rows 0 or
    // a non-number gives 1.
    const int rows = qBound(1, parser.value(rowsOption).toInt(), 2);
    const bool loopOnly = parser.isSet(loopOption);

    Startup::PrepareUserFolders();
    // The world must be chosen before seeding, because the seed edits that world's mouse, and
    // before the window, so the device read sees the seed.
    HidSim::SetWorld(HidSim::DefaultWorld());
    if (!SeedTheMouse(rows))
        return Fail("cannot seed the mouse");

    DialogMain window;
    window.show();
    if (!QTest::qWaitFor([] { return !g_DeviceTiles.isEmpty(); }, kDeadlineMs))
        return Fail("no device tiles");
    int entry = -1;
    // Keeps the last online entry with Mid 2; the same index is then used to pick the tile to
    // click, so its range is checked.
    for (int i = 0; i < g_PageDevices.size(); ++i) {
        if (g_PageDevices.at(i).Mid == 2 && g_PageDevices.at(i).Online)
            entry = i;
    }
    if (entry < 0 || entry >= g_DeviceTiles.size())
        return Fail("no tile of the receiver mouse");
    // The spy is made before the click so that the wait popup closing, which marks the end of the
    // page fill, is not missed.
    QSignalSpy popupClosed(window.DevicePage()->WaitPopup(), &QDialog::finished);
    QTest::mouseClick(g_DeviceTiles.at(entry), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return popupClosed.count() == 1; }, kDeadlineMs) || !HidSim::WaitUntilIdle())
        return Fail("the device page was not filled");

    window.findChild<QToolButton *>(QStringLiteral("MacroButton"))->click();
    auto *page = window.findChild<Macro *>();
    auto *macros = page ? page->findChild<QListView *>(QStringLiteral("listWidgetHong")) : nullptr;
    auto *events = page ? page->findChild<QListView *>(QStringLiteral("listWidgetKey")) : nullptr;
    auto *save = page ? page->findChild<QToolButton *>(QStringLiteral("Save")) : nullptr;
    if (!macros || !events || !save)
        return Fail("no macro page");
    // Searches the whole list for exactly "dev1" and requires a single match, so the macro that
    // gets selected is the seeded one.
    const QModelIndexList found =
        macros->model()->match(macros->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("dev1"), -1,
                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.size() != 1)
        return Fail("the read did not bring the macro back");
    QTest::mouseClick(macros->viewport(), Qt::LeftButton, {}, macros->visualRect(found.first()).center());
    QAbstractItemModel *items = events->model();
    // Three rows are the press, the delay and the release; the delay is row 1, the row edited
    // below.
    if (items->rowCount() != 3)
        return Fail(qPrintable(QStringLiteral("the macro's events are not shown: %1 rows").arg(items->rowCount())));

    MacroLibrary *library = MacroLibrary::Instance();
    std::vector<double> toWritten;
    std::vector<double> toStored;
    qint64 reports = 0;
    qint64 writes = 0;
    for (int round = 0; round < rounds; ++round) {
        // Round 0 uses 50 ms and until-click, both different from the seed (20 ms, until-release),
        // and the odd rounds go back to the seed's values, so every save changes the stored bytes.
        const int delay = round % 2 ? 20 : 50;
        const int loopCode = round % 2 ? kLoopUntilRelease : kLoopUntilClick;
        if (loopOnly)
            page->findChild<QCheckBox *>(loopCode == kLoopUntilClick ? "ReUntilClick" : "ReUntilLoose")->click();
        else  // the delay row edited as the page's editor writes it
            items->setData(items->index(1, 0), QString::number(delay) + QStringLiteral("ms"), Qt::EditRole);
        // With --loop the delay stays at the seeded 20 ms, so only the loop byte tells the rounds
        // apart.
        const QByteArray expected = AClickRecord(loopOnly ? 20 : delay);
        auto reached = [&] {
            for (int i = 0; i < rows; ++i) {
                if (StoredRecord(kButtons[i]) != expected || (loopOnly && StoredLoopCode(kButtons[i]) != loopCode))
                    return false;
            }
            return true;
        };
        // Stats and spies are reset or made before the click, so each round counts only the
        // reports and writes of its own save.
        HidSim::ResetWriteStats();
        QSignalSpy written(library, &MacroLibrary::Written);
        QSignalSpy saved(library, &MacroLibrary::Saved);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(save, Qt::LeftButton);
        // The file is awaited first, then the record on every row, then Saved; both times are
        // measured from the click.
        if (!QTest::qWaitFor([&] { return written.count() == 1; }, kDeadlineMs))
            return Fail("the file was not written");
        toWritten.push_back(clock.nsecsElapsed() / 1e6);
        if (!QTest::qWaitFor(reached, kDeadlineMs))
            return Fail("the mouse did not store the saved macro");
        toStored.push_back(clock.nsecsElapsed() / 1e6);
        if (!QTest::qWaitFor([&] { return saved.count() == 1; }, kDeadlineMs) || !HidSim::WaitUntilIdle())
            return Fail("the save did not end");
        // The second argument of Saved carries the SaveResult; its row count must equal --rows, or
        // a save that missed a button would pass unnoticed.
        if (saved.first().at(1).value<SaveResult>().rows.size() != rows)
            return Fail("the save did not reach every row");
        const HidSim::WriteStats stats = HidSim::CurrentWriteStats();
        reports += stats.reports;
        writes += stats.calls;
    }
    // Writes and reports are summed over all rounds and divided by the round count, giving the
    // per-save averages.
    std::printf("Save on the macro page (%s, %d row%s): file written %.0f ms, record stored in the mouse %.0f ms "
                "(medians of %d saves); %.1f writes and %.1f reports per save\n",
                loopOnly ? "loop mode only" : "events", rows, rows == 1 ? "" : "s", Median(toWritten),
                Median(toStored), rounds, double(writes) / rounds, double(reports) / rounds);
    return 0;
}
