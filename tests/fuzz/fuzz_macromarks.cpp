// The macro marks file, in its format and the earlier one: any content parses
// to marks that make sense (safe names, a mouse, profiles in range, nothing
// reached where nothing is owed), and what it gives writes out as a file that
// parses to the same marks.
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
    const MacroMarks marks = MacroMarks::Parse(FuzzSupport::Bytes(data, size));
    for (const MacroMarks::Mark &mark : marks.All()) {
        FuzzSupport::Check(!mark.mouse.isEmpty(), "a mark of no mouse");
        FuzzSupport::Check(IsSafeMacroName(mark.held) && IsSafeMacroName(mark.file), "a mark with an unsafe name");
        FuzzSupport::Check(mark.change != MacroMarks::Change::None || mark.reached == 0,
                           "profiles reached with nothing owed");
    }
    const QByteArray written = marks.Serialized();
    FuzzSupport::Check(MacroMarks::Parse(written).Serialized() == written, "marks changed on the way through a file");
    return 0;
}
