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
    const uint8_t count = uint8_t(std::min<int>(record[kCountOffset], kMacroEventSlots));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(reinterpret_cast<const char *>(&count), 1);
    hash.addData(reinterpret_cast<const char *>(record + kEventsOffset), count * kMacroEventSize);
    hash.addData(reinterpret_cast<const char *>(&loopCode), 1);
    return hash.result().left(kDigestBytes);
}

Outcome Decide(const Sides &sides)
{
    const bool agreedContent = sides.agreedKnown && !sides.agreed.isEmpty();
    if (sides.agreedKnown && sides.deletedHere)
        return agreedContent && sides.copy == sides.agreed ? Outcome::Defaults : Outcome::KeepDeleted;
    switch (sides.file) {
    case FileSide::Absent:
        return Outcome::FileFromCopy;
    case FileSide::Unusable:
        return Outcome::KeepUnusable;
    case FileSide::Present:
        break;
    }
    if (sides.copy == sides.fileContent)
        return Outcome::InStep;
    if (!agreedContent)
        return Outcome::KeepBoth;
    if (sides.copy == sides.agreed)
        return Outcome::CopyGetsFile;
    if (sides.fileContent == sides.agreed)
        return Outcome::FileGetsCopy;
    return Outcome::KeepBoth;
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
    case Outcome::KeepBoth:
        return "keep both";
    case Outcome::KeepUnusable:
        return "keep unusable";
    }
    return "?";
}

}  // namespace MacroSync
