#pragma once
// The inside of a firmware run, for tests: its facts, its update's step
// machine and step timers, and a state put without running anything.

#include "runfacts.h"
#include "updaterun.h"

#include <functional>

class UpdateRunTestAccess
{
public:
    explicit UpdateRunTestAccess(UpdateRun &run) : run(run) {}

    FirmwareRun::RunFacts Facts() const;
    // Changes the facts as the run does, announcing what the views see of them.
    void ChangeFacts(const std::function<void(FirmwareRun::RunFacts &)> &change);
    // Puts the run into `state` as the views see it, for tests of its views;
    // the bar's stage count and index stay what the facts make them.
    void SetState(const UpdateRun::State &state);

    // The update's step machine.
    FirmwareRun::Step CurrentStep() const;
    void RunStep(FirmwareRun::Step step, int target, const QString &versionText);
    bool TimerActive(int target) const;

private:
    UpdateRun &run;
};
