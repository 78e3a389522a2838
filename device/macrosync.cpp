/*
 * Turns a macro record into a content digest and decides, from what the caller says each side
 * holds, whether the button's copy or the macro's file gets the other's content, or both stay.
 */
#include "macrosync.h"

#include "flashdatamap.h"
#include "macrorecord.h"

#include <QCryptographicHash>
#include <algorithm>

namespace MacroSync {

namespace {
constexpr int kCountOffset = 31;
constexpr int kEventsOffset = 32;
constexpr int kDigestBytes = 16;
}  // namespace

Digest DigestOf(const uint8_t *record, uint8_t loopCode)
{
    // The count byte is capped at kMacroEventSlots, so a damaged count such as 255 never makes the
    // hash read past the record's event area.
    const uint8_t count = uint8_t(std::min<int>(record[kCountOffset], kMacroEventSlots));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(reinterpret_cast<const char *>(&count), 1);
    hash.addData(reinterpret_cast<const char *>(record + kEventsOffset), count * kMacroEventSize);
    hash.addData(reinterpret_cast<const char *>(&loopCode), 1);
    // A result is never empty, so a computed digest is never taken for "not known".
    return hash.result().left(kDigestBytes);
}

Outcome Decide(const Sides &sides)
{
    // Deletion is checked before the file side, so a deleted macro's copy never makes a new file.
    if (sides.deletedHere) {
        if (sides.deletedContents.contains(sides.copy))
            return Outcome::Defaults;
        // No kept contents means the copy's content cannot be judged.
        return sides.deletedContents.isEmpty() ? Outcome::KeepDeletedUnknown : Outcome::KeepDeleted;
    }
    switch (sides.file) {
    case FileSide::Absent:
        return sides.fileEdited ? Outcome::KeepForEdit : Outcome::FileFromCopy;
    case FileSide::Unusable:
        return Outcome::KeepUnusable;
    case FileSide::Present:
        break;
    }
    if (sides.copy == sides.fileContent)
        return Outcome::InStep;
    // An imported copy counts as agreed with nothing, even where its digest equals the agreed one.
    if (sides.imported)
        return Outcome::KeepBoth;
    // An agreed state known only to exist falls through to the knownVersion test.
    if (sides.agreedKnown && !sides.agreed.isEmpty()) {
        if (sides.copy == sides.agreed)
            return Outcome::CopyGetsFile;
        if (sides.fileContent == sides.agreed)
            return sides.fileEdited ? Outcome::KeepForEdit : Outcome::FileGetsCopy;
        return Outcome::KeepBoth;
    }
    return sides.knownVersion ? Outcome::CopyGetsFile : Outcome::KeepBoth;
}

bool CopyIsKnown(Outcome outcome)
{
    return outcome == Outcome::InStep || outcome == Outcome::CopyGetsFile || outcome == Outcome::Defaults;
}

const char *NameOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::InStep:
        return "in step";
    case Outcome::CopyGetsFile:
        return "copy gets file";
    case Outcome::FileGetsCopy:
        return "file gets copy";
    case Outcome::FileFromCopy:
        return "file from copy";
    case Outcome::Defaults:
        return "defaults";
    case Outcome::KeepDeleted:
        return "keep deleted";
    case Outcome::KeepDeletedUnknown:
        return "keep deleted, content not known";
    case Outcome::KeepForEdit:
        return "keep for the edit";
    case Outcome::KeepBoth:
        return "keep both";
    case Outcome::KeepUnusable:
        return "keep unusable";
    }
    // Reached only for a value outside the enum.
    return "?";
}

}  // namespace MacroSync
