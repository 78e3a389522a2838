#pragma once
// How one button's copy of a macro on a mouse profile and the macro's file
// are kept in step: the copy, the file and the state both last agreed on (the
// content the file and that copy last held alike) are compared, as a file
// synchronizer compares two replicas with their last synchronized state.
//
// Only a change on one side flows to the other. Changed here (the copy is as
// agreed, the file is not): the copy gets the file. Changed on the mouse (the
// file is as agreed, the copy is not): the file gets the copy. No file of that
// name, and none deleted here: the file is made from the copy. Deleted here:
// a copy as agreed gets its button's default function back; a copy changed
// since stays, and no file is made from it. Where nothing was agreed, or both
// sides changed since, neither is known to be newer: nothing is overwritten,
// and the user is told. Missing knowledge always counts as "nothing agreed".
//
// Content is a digest of a macro's events and loop code, never of its name.
// Widget-free and file-free: the caller says what each side holds.

#include <QByteArray>
#include <cstdint>

namespace MacroSync {

// A macro's content as compared here; empty for "not known".
using Digest = QByteArray;

// The content of a 592-byte macro record played with `loopCode`: its events
// in use (at most the record's 70) and the loop code.
Digest DigestOf(const uint8_t *record, uint8_t loopCode);

enum class FileSide {
    Absent,    // no file of the macro's name
    Unusable,  // a file the mouse cannot be given: unreadable, damaged or past the record's limits
    Present,
};

struct Sides {
    // A state both last agreed on is known for this copy.
    bool agreedKnown = false;
    // ... and the macro it is a copy of was deleted here since.
    bool deletedHere = false;
    // That state; empty when only its existence is known (a record kept by an
    // earlier version, which did not keep contents).
    Digest agreed;
    FileSide file = FileSide::Absent;
    Digest fileContent;
    Digest copy;
};

enum class Outcome {
    InStep,        // the copy holds what the file holds
    CopyGetsFile,  // changed here
    FileGetsCopy,  // changed on the mouse
    FileFromCopy,  // no file of the name: the file is made from the copy
    Defaults,      // deleted here, the copy as agreed: the button's default function
    KeepDeleted,   // deleted here, the copy changed since: it stays, no file is made
    KeepBoth,      // nothing agreed, or both changed: both stay, the user is told
    KeepUnusable,  // the file cannot be given to the mouse nor written over: both stay
};

Outcome Decide(const Sides &sides);

// For traces and tests: "in step", "copy gets file", ...
const char *NameOf(Outcome outcome);

}  // namespace MacroSync
