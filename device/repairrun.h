#pragma once
// The repair of a failed update (updaterun.h): it flashes the failed model's
// receiver image and then its mouse image; the second flash is started by the
// report that the first one succeeded. The Space key's repair flashes a
// receiver image alone.
//
// The library reports a flash on a thread of its own (RepairFlashReport):
// the report acts on the facts of the flash under way, keeps the
// failed-update record (flashrecord.h: before every flash it names what a
// repair must do should the program die during it) and sends the hub
// signals of the repair dialog and of the Repair button.

#include "runfacts.h"

namespace FirmwareRun {

// The repair the last repair check allowed (Kind::Repair), or the one the
// Space key prepared (Kind::KeyRepair).
void StartRepair(SharedRunFacts &facts, Kind kind);

// The Space key found a receiver image of another version than the listed
// receiver's and no newer mouse image: that image alone, of the model of
// `driveGroup`, for the receiver class, with the key's ids. A failure leaves a
// receiver record behind like any repair.
void StartRepairFromKey(SharedRunFacts &facts, int receiverClass, const QString &driveGroup, int cid, int mid);

// A report of a repair's flash: (7, 1, percent) and (7, 2, 1 success /
// anything else failure); every other report is ignored.
void RepairFlashReport(SharedRunFacts &facts, const unsigned char *report);

}  // namespace FirmwareRun
