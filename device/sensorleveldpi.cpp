// SendLevelDpi lives apart from the pure coding so code that only encodes and
// decodes does not pull in the device writers.
#include "sensorcoding.h"

#include "writers.h"

WriteResult SendLevelDpi(int level, int dpi)
{
    if (level < 0 || level >= kDpiLevelSlots)
        return WriteResult::Refused;
    const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), dpi);
    return WriteDpiLevelValue(level, code.X, code.X, code.Flags);
}
