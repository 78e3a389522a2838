#pragma once
// Whether a settings image holds only values its mouse model can hold.
//
// Every field a page shows or writes is checked against what the model's
// Config.ini group, the sensor description and the codings allow: the DPI
// levels in use must decode to a value on the model's DPI ranges and steps and
// be coded exactly as the sensor page codes that value, each code field must
// hold one of its codes, each switch 0 or 1, each key entry of the model's
// buttons a function the button page can assign with the parameters it
// writes, and each key and macro record no more events (and name bytes) than
// it has room for. Colours and the bytes no page shows or writes are not
// looked at.
//
// An image this program wrote always fits: the settings file has no checksum,
// so a file or cache whose image does not fit was damaged or made by hand, and
// is neither written into the mouse nor shown.

#include "flashdatamap.h"
#include "sensorcoding.h"
#include "sensormodel.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the check needs to know of one model.
struct ImageModel {
    QString SensorName;
    int LevelSlots = 0;       // DPIMaxGrade, at most the image's eight level records
    int ButtonCount = 0;      // KeyNumber, at most the image's sixteen buttons
    DpiCodingModel Coding;    // the sensor page's coding of the DPI levels
    QList<DpiRange> Ranges;   // empty when DPIRange is missing or malformed
    QList<int> DpiLockCodes;  // the codes of the twelve DPI-lock values (low 8 bits)

    // The model of Config.ini group `group` ("Drive" + N) with the sensor
    // description `sensor`.
    static ImageModel Of(const QString &group, const SensorModelState &sensor);
    // The model of Config.ini group `group` with the installed sensor
    // description, as the device state reads it for a device of that model.
    static ImageModel OfGroup(const QString &group);
    // The model of the current device, with the device state's sensor description.
    static ImageModel OfCurrentDevice();
};

// The name of the first field of `image` (a FlashDataMap member) that holds a
// value `model` cannot hold; empty when the whole image fits.
QString UnfitField(const FlashDataMap &image, const ImageModel &model);

inline bool ImageFits(const FlashDataMap &image, const ImageModel &model)
{
    return UnfitField(image, model).isEmpty();
}

// The fields the check looks at, in the order it looks at them.
QStringList CheckedFields();
