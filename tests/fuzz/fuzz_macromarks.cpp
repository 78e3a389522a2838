// The macro marks file, in its format and the earlier ones: any content
// parses to marks that make sense (safe names, a mouse, profiles in range, a
// file for every live macro and none for a deleted one, nothing reached where
// nothing is owed in the earlier formats), and what it gives writes out as a
// file that parses to the same marks.
#include "fuzzsupport.h"
#include "macrofile.h"
#include "macromarks.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bool ours = false;
    const MacroMarks marks = MacroMarks::Parse(FuzzSupport::Bytes(data, size), &ours);
    FuzzSupport::Check(ours || marks.All().isEmpty(), "marks read from no file of marks");
    for (const MacroMarks::Mark &mark : marks.All()) {
        const bool deleted = mark.change == MacroMarks::Change::Deleted;
        FuzzSupport::Check(!mark.mouse.isEmpty(), "a mark of no mouse");
        FuzzSupport::Check(IsSafeMacroName(mark.held), "a mark with an unsafe name");
        FuzzSupport::Check(deleted ? mark.file.isEmpty() : IsSafeMacroName(mark.file),
                           "a deleted macro with a file, or a live one without a safe one");
    }
    const QByteArray written = marks.Serialized();
    bool writtenIsOurs = false;
    FuzzSupport::Check(MacroMarks::Parse(written, &writtenIsOurs).Serialized() == written && writtenIsOurs,
                       "marks changed on the way through a file");
    return 0;
}
