/*
 * Test access to an UpdateRun held by reference. Fact reads and changes go through run.facts,
 * while step running and timer queries are forwarded to run.update.
 */
#include "updaterunaccess.h"

#include "updatesteps.h"

using namespace FirmwareRun;

RunFacts UpdateRunTestAccess::Facts() const
{
    return run.facts->Copy();
}

void UpdateRunTestAccess::ChangeFacts(const std::function<void(RunFacts &)> &change)
{
    run.facts->Change(change);
}

void UpdateRunTestAccess::SetState(const UpdateRun::State &state)
{
    // Every listed field is written in one change; facts not listed keep their values.
    ChangeFacts([&state](RunFacts &f) {
        f.kind = state.kind;
        f.stage = state.stage;
        f.outcome = state.outcome;
        f.target = state.target;
        f.progress = state.progress;
        f.record = state.record;
        f.receiverVersion = state.receiverVersion;
        f.mouseVersion = state.mouseVersion;
        f.update.receiverMarker = state.receiverMarker;
        f.update.mouseMarker = state.mouseMarker;
    });
}

Step UpdateRunTestAccess::CurrentStep() const
{
    // The step is read from a fresh copy of the facts.
    return Facts().update.step;
}

void UpdateRunTestAccess::RunStep(Step step, int target, const QString &versionText)
{
    run.update->RunStep(step, target, versionText);
}

bool UpdateRunTestAccess::TimerActive(int target) const
{
    return run.update->TimerActive(target);
}
