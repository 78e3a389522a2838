/*
 * Subscribes to a fixed subset of the hub's signals and turns each one it receives into a name,
 * some with their arguments formatted in, appended to a list guarded by a mutex. Tests compare the
 * whole list from Names() and call Clear() between cases. The recorder is the context object of
 * every connection, so the connections end when it is destroyed.
 */
#pragma once
// Records the order in which hub signals reach the GUI thread. The device
// state emits the device's signals there, while the library's thread waits
// for its hand-over, so they are recorded as the pages receive them.

#include "devicestate.h"
#include "globals.h"
#include "postmsg.h"

#include <QObject>
#include <QStringList>

#include <mutex>

class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    // Connections are made only here, so only signals emitted after construction are recorded.
    // Other hub signals are not listened to and never appear in the list.
    explicit SignalRecorder(QObject *parent = nullptr) : QObject(parent)
    {
        PostMsg *hub = PostMsg::GetInstance();
        connect(hub, &PostMsg::SigUpDataLightUIButton, this, [this](FlashDataMap) { Add("SigUpDataLightUIButton"); });
        connect(hub, &PostMsg::SigUpDataLightLight, this, [this](FlashDataMap) { Add("SigUpDataLightLight"); });
        connect(hub, &PostMsg::SigUpDataLightSensor, this, [this](FlashDataMap image) {
            Add("SigUpDataLightSensor");
            lastSensorImage = image;
        });
        connect(hub, &PostMsg::SigForm, this, [this] { Add("SigForm"); });
        connect(hub, &PostMsg::SigFormReset, this, [this] { Add("SigFormReset"); });
        // When the pointer is the shared g_DongleRgb, the mode is read through ReadDongleRgb()
        // rather than through the pointer; otherwise it is taken from the passed struct. Either
        // way it prints as, e.g., SigRGBValue(2).
        connect(hub, &PostMsg::SigRGBValue, this, [this](DongleRGB *rgb) { Add(QString("SigRGBValue(%1)").arg(rgb == g_DongleRgb ? ReadDongleRgb().Mode : rgb->Mode)); });
        connect(hub, &PostMsg::SigLongRangeMode, this, [this](bool on) { Add(QString("SigLongRangeMode(%1)").arg(on)); });
        connect(hub, &PostMsg::SigUpDataReportRate, this, [this](int code) { Add(QString("SigUpDataReportRate(%1)").arg(code)); });
        connect(hub, &PostMsg::SigUpDataDPI, this, [this](int level) { Add(QString("SigUpDataDPI(%1)").arg(level)); });
        connect(hub, &PostMsg::SigUpDataConfigUI, this, [this](int total, int index, bool enable) {
            Add(QString("SigUpDataConfigUI(%1,%2,%3)").arg(total).arg(index).arg(enable));
        });
        // The fourth argument of SigBattery is dropped, and bools print as 1 or 0, as in
        // SigBattery(1,12,0).
        connect(hub, &PostMsg::SigBattery, this, [this](bool charging, int level, bool text) {
            Add(QString("SigBattery(%1,%2,%3)").arg(charging).arg(level).arg(text));
        });
        connect(hub, &PostMsg::SigSetver, this, [this](int index) { Add(QString("SigSetver(%1)").arg(index)); });
        connect(hub, &PostMsg::SigUpDataParam, this, [this](int index) { Add(QString("SigUpDataParam(%1)").arg(index)); });
        connect(hub, &PostMsg::SigCloseOffOnline, this, [this] { Add("SigCloseOffOnline"); });
        connect(hub, &PostMsg::SigMouseOffLineo, this, [this](int index) { Add(QString("SigMouseOffLineo(%1)").arg(index)); });
    }

    // Returns a copy taken under the lock, so the caller gets a snapshot that later signals do not
    // change.
    QStringList Names() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_names.clear();
    }

    // Holds the image of the latest SigUpDataLightSensor; Clear() leaves it as it is.
    FlashDataMap lastSensorImage{};

private:
    // The lock lets Names() and Clear() run in a thread other than the one that runs these slots.
    void Add(const QString &name)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_names << name;
    }
    mutable std::mutex m_mutex;
    QStringList m_names;
};
