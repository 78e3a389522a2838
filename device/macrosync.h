#pragma once
// How one button's copy of a macro on a mouse profile and the macro's file
// are kept in step: the copy, the file and the state both last agreed on (the
// content the file and that copy last held alike) are compared, as a file
// synchronizer compares two replicas with their last synchronized state.
//
// Only a change on one side flows to the other. Changed here (the copy is as
// agreed, the file is not): the copy gets the file. Changed on the mouse (the
// file is as agreed, the copy is not): the file gets the copy. No file of that
// name, and none deleted here: the file is made from the copy. Deleted here: a
// copy holding the deleted content gets its button's default function back;
// any other copy of that name stays, and no file is made from it. Where
// nothing was agreed, or both sides changed since, neither is known to be
// newer: nothing is overwritten, and the user is told; but a copy holding a
// version of the macro this computer agreed with before is an older version of
// the user's own, and gets the file. Missing knowledge always counts as
// "nothing agreed". While the user edits the macro's file on the macro page,
// the file is not changed from the copy: that waits for the edit's end.
//
// Content is a digest of a macro's events and loop code, never of its name.
// Widget-free and file-free: the caller says what each side holds.

#include <QByteArray>
#include <QList>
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
    // That state; empty when only its existence is known (a record kept by an
    // earlier version, which did not keep contents).
    Digest agreed;
    // The macro the copy is one of was deleted here since.
    bool deletedHere = false;
    // The contents the deleted macro is known to have had; none when they
    // were never kept.
    QList<Digest> deletedContents;
    // The copy was put there by a settings import: it is no version agreed
    // with, whatever it holds.
    bool imported = false;
    // The copy holds a version of the macro that this computer agreed with
    // before, on any button or profile of the mouse.
    bool knownVersion = false;
    // The macro's file holds edits on the macro page that are not saved yet.
    bool fileEdited = false;
    FileSide file = FileSide::Absent;
    Digest fileContent;
    Digest copy;
};

enum class Outcome {
    InStep,        // the copy holds what the file holds
    CopyGetsFile,  // changed here
    FileGetsCopy,  // changed on the mouse
    FileFromCopy,  // no file of the name: the file is made from the copy
    Defaults,      // deleted here, the copy holds the deleted content: the button's default function
    KeepDeleted,   // deleted here, the copy holds other content: it stays, no file is made
    KeepDeletedUnknown,  // deleted here, the deleted content not known: it stays, no file is made
    KeepBoth,      // nothing agreed, or both changed: both stay, the user is told
    KeepUnusable,  // the file cannot be given to the mouse nor written over: both stay
    KeepForEdit,   // the file is to get the copy, but the user is editing it: both stay for now
};

// Outcomes after which the copy is something this computer knows: its file
// holds it, gets it, or it is a version agreed with before or the deleted
// content. Any other copy replaced on the mouse would be lost.
bool CopyIsKnown(Outcome outcome);

Outcome Decide(const Sides &sides);

// For traces and tests: "in step", "copy gets file", ...
const char *NameOf(Outcome outcome);

}  // namespace MacroSync
