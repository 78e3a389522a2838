#pragma once
// What every view is shown of the firmware run (updaterun.h): the kind of
// check or run, how far it is, its outcome, the record and the flashed
// versions. The run derives it from its facts (runfacts.h) and announces each
// change of it.

#include <QString>

namespace FirmwareRun {

enum class Kind { Update, Repair, KeyRepair };

enum class Stage {
    Idle,       // no check shown, nothing flashing
    CheckOpen,  // a check answered something else than ready; its dialog shows why
    Ready,      // a check answered ready: a run may start
    Flashing,   // a run is under way
    Succeeded,  // the run ended, its flashes took
    Failed,     // the run ended otherwise (outcome says how)
};

enum class Outcome {
    None,
    // The check's answers (the first ones are RepairAnswer's).
    Ready,
    UnusableRecord,  // no record of four fields: nothing to say
    NoDevice,
    MultiMouse,
    MultiDongle,
    NoUSB,
    NoRecieve,
    FileError,
    SameDevice,
    Error,         // the update's check: no fitting device
    NothingNewer,  // no image newer than the device's
    WiredMode,     // a mouse run found no mouse on its cable
    // How a run ended.
    Failed,         // a flash failed
    FailedHalfWay,  // the receiver took its image, the mouse's cannot follow
    Succeeded,
};

struct State {
    Kind kind = Kind::Update;
    Stage stage = Stage::Idle;
    int target = 0;       // the image flashing or last flashed: 211 receiver, 210 mouse; 0 none yet
    int stageIndex = 0;   // 0 the receiver image, 1 the mouse image
    int stageCount = 1;   // 2 when both images share the bar
    int progress = 0;     // the shared bar, percent
    Outcome outcome = Outcome::None;
    QString record;       // the failed-update record as last written; empty: none
    QString receiverVersion;  // versions the run flashed; empty: none yet
    QString mouseVersion;
    // Rows whose run the user started found no device or several.
    bool receiverMarker = false;
    bool mouseMarker = false;

    bool operator==(const State &other) const;
    bool operator!=(const State &other) const { return !(*this == other); }
};

}  // namespace FirmwareRun
