#pragma once
// The firmware dialog (460 x 289, frameless): it repairs a firmware update
// that failed, and it is the progress and result display of every firmware
// run.
//
// A view of the firmware run (updaterun.h): its check looks (ready, or an
// error with a hint), the updating look and the outcome of a run that flashed
// nothing come from the run's state, the progress and the result codes from
// the hub signals the run sends. It maps the run's outcome codes to its own
// texts: the repair's hints from its language element "AutoRepair", the
// update's from the settings page's element "FormSetting".
//
// The main window keeps one instance for the whole program (built when first
// shown): the device-selection page's Repair button shows it, and so does the
// settings page's update button. The main window's Space key builds one on its
// stack for a repair the user asked for. Upgrade starts the run: without a
// chosen device the dialog repairs (the receiver image first, then the mouse
// image), with one it hands the start to the update (SigUpdateStart).

#include "updaterun.h"

#include <QDialog>
#include <QString>
#include <functional>

class Ui_UpDateRepair;

class UpDateRepair : public QDialog
{
    Q_OBJECT
public:
    // Without a run the dialog shows its looks and checks nothing.
    explicit UpDateRepair(QWidget *parent = nullptr, UpdateRun *run = nullptr);
    ~UpDateRepair() override;

    // The four looks. Each ends with the keys: Return clicks NewHong_2 and
    // Escape NewHong while they are shown and enabled, and a shown NewHong_2
    // takes the focus, so Space presses what Return presses.
    void ResetUi();       // Upgrade and Cancel, empty hint, no bar; enabled states kept
    void ShowReady();     // ready to start: Upgrade, Cancel, the ReadyUpdate hint
    void ShowError();     // Confirm and Cancel with the hint the caller set
    void ShowUpdating();  // a run: the bar, the UpdateNotMove hint, no button usable
    void SetHintText(const QString &text);
    // The updating look stands: a run shows its bar and nothing can close it.
    bool IsShowingUpdating() const;

    // The run's repair check; false: the dialog shows the error look with its
    // hint (or, for an unusable record, is unchanged).
    bool CheckRepair();
    // The run's repair: the failed model's receiver image, then its mouse image.
    void StartRepair();
    // The main window's Space key: the run flashes the receiver image of the
    // model (its group, the receiver class and the ids the key's own search
    // used) as a one-stage run, outside the check. Without an image the
    // dialog shows the error look with the FileError hint.
    void StartRepairFromKey(int receiverClass, const QString &driveGroup, int cid, int mid);

    bool IsExternalStart() const { return ExternalStart; }

public slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void SlotAutoRepair(int index);
    void SlotAutoRepairProgress(int index);
    void SlotChangeLanguage(int index);
    void SlotProgress(int schedue, int Discrib);
    void on_NewHong_2_clicked();
    void SlotRepairCheckUpdate();
    // The run's state: the looks of a check, of a run under way, and of a
    // run that ended without a flash.
    void ShowRunState(const UpdateRun::State &state);

protected:
    // A close request (Escape while Cancel cannot take it, the window
    // closed) acts as the close button, and only while that is usable: a run
    // cannot be closed away.
    void reject() override;
    // Hidden, the dialog shows no check any more.
    void hideEvent(QHideEvent *event) override;

private:
    // The texts of the language element "AutoRepair" (empty until loaded).
    struct Texts {
        QString Upgrade, Cancel, Confirm, ReadyUpdate, UpdateNotMove, UpdateSuccess, UpdateFail;
        QString NoDevice, SameDevice, MultiDongle, MultiMouse, NoUSB, NoRecieve, FileError;
    };
    // The update's hints: tags of the settings page's element "FormSetting".
    struct UpdateTexts {
        QString NoDevice, SameDevice, VerNew, NoRecieve, NoUSB, Error, MultiDongle, MultiMouse, WiredMode;
    };

    void ApplyStyleSheets();
    void SetKeys();
    void ShowConfirm();
    void ErrorWithHint(const QString &hint);
    void CloseAfterRun();
    bool ImageFlashing() const;
    static bool HasHint(UpdateRun::Outcome outcome);
    QString HintOf(UpdateRun::Kind kind, UpdateRun::Outcome outcome) const;
    QString RepairHintOf(UpdateRun::Outcome outcome) const;
    QString UpdateHintOf(UpdateRun::Outcome outcome) const;

    Ui_UpDateRepair *ui;
    UpdateRun *run;
    QString PictureDir;
    Texts texts;
    UpdateTexts updateTexts;
    bool confirmShown = false;  // NewHong_2 carries the Confirm text: it closes the dialog
    bool ExternalStart = false;
    UpdateRun::Stage shownStage = UpdateRun::Stage::Idle;
};

// Where a view finds the program's one firmware dialog (built when first asked).
using RepairDialogSource = std::function<UpDateRepair *()>;
