#pragma once
// What the end-to-end suites ask of the running program's device list.

#include "devicestate.h"
#include "globals.h"
#include "macrolibrary.h"
#include "mousenotices.h"
#include "worker.h"

#include <QApplication>
#include <QString>

// The tile index of the device with product id `pid`; -1 when not listed.
inline int PageIndexOfPid(const QString &pid)
{
    for (int i = 0; i < g_PageDevices.size(); ++i) {
        if (g_PageDevices[i].Pid == pid)
            return i;
    }
    return -1;
}

// No dialog open or waiting to open, no worker pass running, and no look of
// the macro library at the profile shown waiting to run.
inline bool Settled()
{
    return QApplication::activeModalWidget() == nullptr && !MouseNotices::Pending()
           && !(g_Worker && g_Worker->isRunning()) && !MacroLibrary::LookWaits();
}

// The default world's three devices listed, the 8 kHz mouse among them, and
// nothing running.
inline bool DefaultWorldListed()
{
    return g_PageDevices.size() == 3 && PageIndexOfPid("0xFF18") >= 0 && Settled();
}
