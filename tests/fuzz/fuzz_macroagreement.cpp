// The file of the states macro copies and macro files last agreed on, and the
// earlier marks it carries over: any content parses to states that make sense
// (a mouse, safe names, a profile and a button in range, a file for every
// live macro and none for a deleted one, a content that is a digest or not
// known), and what it gives writes out as a file that parses to the same states.
#include "fuzzsupport.h"
#include "macroagreement.h"
#include "macrofile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::SetUp(argc, argv);
    return 0;
}

namespace {

void CheckStates(const MacroAgreement &agreement)
{
    for (const MacroAgreement::Agreed &agreed : agreement.All()) {
        FuzzSupport::Check(!agreed.mouse.isEmpty(), "a state of no mouse");
        FuzzSupport::Check(IsSafeMacroName(agreed.held), "a state with an unsafe name");
        FuzzSupport::Check(agreed.deleted ? agreed.file.isEmpty() : IsSafeMacroName(agreed.file),
                           "a deleted macro with a file, or a live one without a safe one");
        FuzzSupport::Check(agreed.profile >= 0 && agreed.profile < MacroAgreement::kMaxProfiles,
                           "a profile out of range");
        FuzzSupport::Check(agreed.button >= MacroAgreement::kAnyButton && agreed.button < MacroAgreement::kButtons,
                           "a button out of range");
        FuzzSupport::Check(agreed.content.isEmpty() || agreed.content.size() == 16, "a content that is no digest");
    }
    const QByteArray written = agreement.Serialized();
    bool writtenIsOurs = false;
    FuzzSupport::Check(MacroAgreement::Parse(written, &writtenIsOurs).Serialized() == written && writtenIsOurs,
                       "states changed on the way through a file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    bool ours = false;
    const MacroAgreement states = MacroAgreement::Parse(bytes, &ours);
    FuzzSupport::Check(ours || states.All().isEmpty(), "states read from no file of ours");
    CheckStates(states);
    const MacroAgreement carried = MacroAgreement::FromEarlierMarks(
        bytes, [](const QString &name) { return name.size() % 2 ? QByteArray(16, 'c') : QByteArray(); });
    CheckStates(carried);
    return 0;
}
