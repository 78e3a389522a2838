#pragma once
// The firmware run's checks (updaterun.h): whether an update of the current
// device, or a repair of the failed update that the record names, can start.
// Each answers with an outcome and leaves what it found in the run's facts
// for the run that may follow.

#include "deviceallinfo.h"
#include "runfacts.h"

#include <QList>
#include <functional>

namespace FirmwareRun {

// The version texts an update compares images against, by target.
using VersionTexts = std::function<QString(int target)>;

// The update's check: the current device and what is listed beside it. Two
// listed devices are the mouse on its cable and its receiver; with one or
// none, a flash failed or was cut off earlier and its target waits in boot
// mode (the repair path).
Outcome CheckUpdate(SharedRunFacts &facts, const VersionTexts &versions);

// The repair's check against the failed-update record, the devices of the
// device-selection page (the scan's list: a receiver whose mouse is also on
// its cable shares that mouse's tile, but it is there for the repair all the
// same), the devices in boot mode and the installed images.
Outcome CheckRepair(SharedRunFacts &facts);

// The current device's model group of Config.ini: a key's value, its MID.
QString CurrentModelValue(const QString &key);
int CurrentModelId();

// The cable-connected entries of a device list.
int CableEntries(const QList<DeviceAllInfo> &devices);

}  // namespace FirmwareRun
