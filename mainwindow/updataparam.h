#pragma once
// The wait popup "Please wait, we are updating the setting": covers the time
// in which the whole settings image travels to or from the mouse.
//
// An opener calls StartWaitTimer(), sets a mode, places the popup and runs
// exec(); 4500 ms later onTimeupDestroy() decides what happened and closes it
// (after a read or a re-read it does so as soon as both pages have confirmed
// a fill made after the popup opened; the timer stays the upper bound):
// - no mode (after a full read): waits for the pages to confirm their fill,
//   falls back to the cached image when the device was found offline and
//   creates the model's cache file on its first read;
// - resetWaitMode (a reset to defaults or a re-read the mouse asked for):
//   only waits for the pages;
// - importMode (a settings file chosen for import): applies the file to the
//   mouse it was chosen for (settingsimport.h), or explains why not. The
//   verdict is the one given when the file was chosen (importChoice); an
//   opener that gives only importPath has it checked against the current
//   model when the wait ends.
//
// The button page opens its popups through SettingsWait (settingswait.h),
// which runs RunFor.

#include "flashdatamap.h"
#include "settingsimport.h"
#include "settingswait.h"

#include <QDialog>
#include <QString>
#include <optional>

class QShowEvent;
class QTimer;
class Ui_UpDataParam;

class UpDataParam : public QDialog
{
    Q_OBJECT
public:
    explicit UpDataParam(QWidget *parent = nullptr);
    ~UpDataParam() override;

    // Starts the single-shot 4500 ms timer; every opener calls it before exec().
    void StartWaitTimer();

    // The page that opened the popup is gone (back to the device list): the
    // wait ends here, without its outcome, and the popup closes.
    void Abandon();

    // Checks a settings file against the current mouse model (the Config.ini
    // group of g_CurrentDevice): 0 it fits and *out holds its image, 1 it is
    // unreadable or no settings file, 2 another model's (see settingsimport.h;
    // *out is written once the tag and the sensor name passed).
    static int CheckImportFile(const QString &path, FlashDataMap *out);

    // Builds a popup for `request`, starts its timer, places it and runs it
    // (SettingsWait's runner).
    static void RunFor(const SettingsWait::Request &request);

    // Set by the opener after StartWaitTimer() and before exec().
    QString importPath;
    bool importMode = false;
    bool resetWaitMode = false;
    // The verdict on importPath given when it was chosen, with its mouse.
    std::optional<SettingsImport::Choice> importChoice;
    // The button page's names for the same three members.
    QString &ImportPath = importPath;
    bool &ImportMode = importMode;
    bool &ResetWaitMode = resetWaitMode;

public slots:
    void onTimeupDestroy();
    void SlotChangeLanguage(int index);

protected:
    // Escape would end exec() before the timer slot ran and so drop an
    // import unseen; while the wait runs the popup cannot be dismissed.
    void reject() override;
    void showEvent(QShowEvent *event) override;

private slots:
    // A page confirmed a fill: ends the wait early once both have, since the
    // popup opened (not for an import, which keeps its timer).
    void CheckPagesFilled();

private:
    void ApplyStyleSheets();
    // Up to 12 passes of 500 ms; true as soon as both pages confirmed a fill
    // (false also when the wait was abandoned meanwhile).
    bool WaitForPages();
    // Ends the wait: the popup may be dismissed again, and closes.
    void CloseAfterWait();
    void FinishResetWait();
    void FinishImport();
    void FinishOfflineRead();
    void FinishRead();

    Ui_UpDataParam *ui;
    QTimer *timer = nullptr;
    QString pictureDir;
    // From StartWaitTimer() until the timer slot closes the popup.
    bool waiting = false;
    // Set by Abandon(); the outcome steps still to come are skipped.
    bool abandoned = false;
    // The pages' confirmation counts when the popup opened.
    quint64 sensorFillsAtStart = 0;
    quint64 buttonFillsAtStart = 0;
};
