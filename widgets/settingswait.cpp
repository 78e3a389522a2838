/*
 * Holds the single runner the device page sets, in a function-local static; Run forwards each
 * request to it when set.
 */
#include "settingswait.h"

int g_ImportRunning = 0;

namespace SettingsWait {
namespace {
Runner &TheRunner()
{
    static Runner runner;
    return runner;
}
}  // namespace

void SetRunner(Runner runner)
{
    TheRunner() = std::move(runner);
}

bool Run(const Request &request)
{
    if (!TheRunner())
        return false;
    TheRunner()(request);
    return true;
}

}  // namespace SettingsWait
