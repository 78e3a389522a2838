#pragma once
// The sensor page, second of the device page's settings pages.
//
// It hosts the DPI levels, report-rate, lift-off, indicator-effect and on/off
// panels (each writes its own setting) and owns three controls of its own:
// the sensor-mode box, the performance-mode check box and its time box.
//
// The page shows the device state (devicestate.h) when it is built, and fills
// every control from a copy of the settings image whenever one arrives (from
// the mouse, the image cache or the wait popup, through the state), with
// g_SensorRefreshing set for the duration so that nothing it sets is written
// back; a fill from a device read ends with g_SensorFilled set, which the wait
// popup waits for. It shows the state's defaults for the device when the mouse
// is away and no cached image exists, and follows the single values the mouse
// reports.
//
// What the model's sensor offers (its name, DPI ranges, and which sensors
// support the sensor mode, lift-off calibration and the three on/off options)
// is the device state's sensor description; the page's layout keys come from
// Config.ini (group "Drive" + N: DPIMaxGrade, XIn1). Everything runs on the
// GUI thread.

#include "devicestate.h"
#include "flashdatamap.h"

#include <QString>
#include <QWidget>
#include <memory>

class LanguageReader;
class MotionSync;
class QListView;
class RippeControl;
class SensorDPI;
class SensorEffect;
class SensorLOD;
class SensorRate;
class StraightLine;
class Ui_Sensor;

class Sensor : public QWidget
{
    Q_OBJECT
public:
    explicit Sensor(QWidget *parent = nullptr);
    ~Sensor() override;

    // The level file of the page's per-user folder (levelini.h): its number
    // goes to the DPI panel's level count.
    void ReadLevelIni();
    // Rewrites the level file whole with the value.
    bool WriteLevelIni(int value);
    // Takes the support lists of the open model's sensor description from
    // the device state (which read them with the DPI defines).
    void LoadDriverSensorHeader();

    // The number of a level file, as the page reads it.
    static int LevelIniNumber(const QString &filePath);
    // Rate button (0-6) of a report-rate code, -1 for an unknown code. A whole
    // image on a 4 kHz receiver shows 8000 Hz as 4000 Hz, which that link offers.
    static int RateIndexForCode(int code, bool showHighestAs4000);
    // Item of the performance-time box for image byte 13 (units of 10 s), -1
    // for a value that names no item; and the code an item writes.
    static int PerformanceIndexForCode(int code);
    static int PerformanceCodeForIndex(int index);
    // Brightness step 1-10 of an indicator brightness code; any other code is
    // returned unchanged (the panel's slider bounds it).
    static int BrightnessStepForCode(int code);
    // The indicator mode an image shows: off when the indicator is off, else
    // steady or breathing; -1 for any other mode byte, which leaves the mode
    // shown as it is.
    static int DpiLedModeShown(const FlashDataMap &image);

    const QString &PageFolder() const { return SensorPageDir; }

public slots:
    // SigUpDataLightSensor: a whole image from the mouse or the cache.
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap);
    // SigFormReset: offline and no cached image.
    void SlotFormReset();
    // SigUpDataReportRate: the rate code the mouse reported.
    void SlotUpDataReportRate(int index);
    // SigUpDataDPI: the current level the mouse reported.
    void SlotUpDataDPI(int index);
    // SigUpDataDPILed: the DPI indicator settings the mouse reported.
    void SlotUpDataDPILed(FlashDataMap DataMap);
    // SigUpDataSensorUIB: an imported or cached image applied by the wait popup.
    void SlotUpDataSenSorUIB(FlashDataMap DataMap);
    void SlotChangeLanguage(int index);
    // SigHideModel: the report-rate panel's choice (0 up to 1000 Hz, 1 above).
    void SlotHideModel(int index);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_Performance_toggled(bool checked);
    void on_ModelChoose_currentIndexChanged(int index);
    void on_LOD_currentIndexChanged(int index);
    void on_Performance_clicked(bool checked);
    void on_PerformanceOpen_currentIndexChanged(int index);

private:
    void ApplyComboTheme();
    void ApplyTextTheme();
    void DropFrameLines();
    void ConnectDeviceSignals();
    void ShowState();
    void ShowFieldsAgain(const ImageFields &fields);
    void ShowDpiLevels(const FlashDataMap &image);

    // The whole-image fill; `fromDevice` marks the page filled for the wait popup.
    void FillFromImage(const FlashDataMap &image, bool fromDevice);
    void ShowImage(const FlashDataMap &image);
    void ShowSensorMode(const FlashDataMap &image);
    void ShowPerformance(const FlashDataMap &image);
    void ShowOnOffOptions(const FlashDataMap &image);
    void ShowDpiLed(const FlashDataMap &image);
    static int OfferedLevels();
    void ShowCountItems(int levels);
    void ApplyDpiRanges();
    void ApplyRateClass();
    void ApplySupport();
    void ApplyLayout(bool reduced);

    void ResetDpiLevels();
    void ResetByLinkType(const FlashDataMap &defaults);
    void SetModeIndexSilently(int index);

    // The sensor-mode box on a low rate: usable, on the image's mode, without
    // the "Corded" row; on a high rate: locked on "Corded". Neither writes.
    void FreeSensorMode();
    void LockSensorModeCorded();
    bool SensorModeListed() const;

    Ui_Sensor *ui;
    QString SensorPageDir;
    QString DpiMin;
    QString DpiMax;
    QString PictureDir;
    QListView *ModelView = nullptr;
    std::unique_ptr<LanguageReader> reader;
    QString SupportModeSel;
    QString SupportLodCal;
    QString SupportRipple;
    QString SupportFixLine;
    QString SupportMotionSync;
    QString SupportMousepadCal;
};
