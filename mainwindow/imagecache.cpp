#include "imagecache.h"

#include "devicecache.h"
#include "devicestate.h"
#include "globals.h"

bool SaveImageCacheOfSelectedModel()
{
    // The cache is saved only under the selected model's name: the image may
    // still hold another model's dump (kept on purpose; the cache of one model
    // never receives another's settings).
    // The model's defaults, shown while no image of the mouse exists, are not kept.
    const QString name = g_SaveCacheName.Get();
    if (name.isEmpty() || name != g_LoadCacheName.Get() || DeviceState::Instance()->NeverRead())
        return false;
    return SaveDeviceCache(name, ReadImage());
}
