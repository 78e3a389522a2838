#pragma once
// The one top-level window: a frameless 1020 x 700 dialog whose page stack
// holds the device-selection page (index 0, shown first) and the device page
// (index 1). It switches pages on SigChangeMainDialog, hides to the tray or
// closes on SigChangeSize, shows the offline notice on SigMouseOffLineo, moves
// when dragged, and handles Return, Escape, F12 and Space (once per press:
// the repeats of a held Space do nothing).
//
// The program ends only at the end of a close sequence (the application does
// not quit when its last visible window closes: a notice closed while this
// window sits in the tray must not end the program).

#include "deviceallinfo.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

class Dialog;
class DialogChange;
class QAction;
class QMenu;
class Ui_DialogMain;
class UpDateRepair;
class UpdateRun;

class DialogMain : public QDialog
{
    Q_OBJECT
public:
    // The firmware run the window hands to its pages and firmware dialogs;
    // without one (tests) the window makes its own.
    explicit DialogMain(UpdateRun *run = nullptr, QWidget *parent = nullptr);
    ~DialogMain() override;

    // Whether hiding goes to the system tray. Auto asks the desktop
    // (QSystemTrayIcon::isSystemTrayAvailable()); without a tray the window is
    // minimised instead, so it stays reachable. Tests force either way.
    enum class TrayUse { Auto, Tray, Minimise };
    static void SetTrayUse(TrayUse use);

    // For tests and diagnostics: the pages, the tray and its menu.
    // The device page, built now if it is not yet.
    Dialog *DevicePage();
    bool DevicePageBuilt() const { return m_dialog != nullptr; }
    DialogChange *SelectionPage() const { return m_dialogChange; }
    UpdateRun *Run() const { return m_run; }
    // The program's firmware dialog, built when first asked for (shown by the
    // device list's Repair button and the settings page's update button).
    UpDateRepair *RepairDialog();
    bool RepairDialogBuilt() const { return m_repairDialog != nullptr; }
    int CurrentPage() const;
    QSystemTrayIcon *TrayIcon() const { return m_trayIcon; }
    QMenu *TrayMenu() const { return m_trayMenu; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The first paint queues the device page's construction.
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

public slots:
    void SlotChangeMainDialog(int index);
    void SlotChangeSize(int index);
    void SlotMouseOffLine(int index);
    void SlotUpPageLight();
    void on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void slotActionMain();
    void slotActionExitApp();
    void SlotChangeLanguage(int index);

private:
    void MigrateLanguageIndex();
    void CreatePages();
    void EnsureDevicePage();
    void TakeChoiceBeforeDevicePage(DeviceAllInfo SelectInfo);
    void ConnectHub();
    void ConnectMacroNotices();
    static QString RowsText(const QList<int> &rows);
    void CreateTrayIcon();
    bool UseTray() const;
    void HideWindow(bool fromDevicePage);
    void RebuildTrayMenu();
    void ShowFromTray(bool restoreDriverStatus);
    void CloseSequence();
    void CloseFromCurrentPage();
    bool NewSpacePress();
    void HandleSpaceKey();
    void PairFromDevicePage();
    void SpaceOnSelectionPage();
    void RunPairing(bool fromDevicePage);
    void WarnWiredMode();
    // What the Space key's own search used: the receiver's class, the model
    // group and the ids.
    struct KeyRepair {
        int receiverClass;
        QString driveGroup;
        int cid;
        int mid;
    };
    void AskThenRepair(UpDateRepair &repair, const KeyRepair &what);

    Ui_DialogMain *ui;
    UpdateRun *m_run;
    std::unique_ptr<UpdateRun> m_ownRun;
    std::unique_ptr<UpDateRepair> m_repairDialog;
    DialogChange *m_dialogChange = nullptr;
    Dialog *m_dialog = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    QAction *m_mainAction = nullptr;
    QAction *m_exitAction = nullptr;
    QPoint m_dragOffset;
    QPoint m_pressGlobalPos;
    QPoint m_pressWindowPos;
    QString m_mainFormText;
    QString m_exitText;
    QString m_marksNotStoredText = QStringLiteral(
        "The record of which macro copies on the mice agree with your macro files (MacroAgreed.json) could not be "
        "saved. Nothing was lost: where the program does not know which is newer, it keeps both a mouse's copy and "
        "your macro file");
    QString m_marksAsideText = QStringLiteral(
        "The record of which macro copies on the mice agree with your macro files could not be read. It was set "
        "aside as %1 and a new one was started: until a mouse's copy and your macro file agree again, neither "
        "replaces the other");
    QString m_marksStuckText = QStringLiteral(
        "The record of which macro copies on the mice agree with your macro files (%1) could not be read nor set "
        "aside. Until you remove it, a mouse's copy and your macro file of the same name never replace each other");
    QString m_keptApartText = QStringLiteral(
        "Profile %2 of this mouse holds, on the button page's row %3, another macro named \u201c%1\u201d than "
        "yours, and it is not known which one is newer, so both were kept. To give that button yours, choose "
        "yours for it again on the button page: the mouse's is then added to your macros under a new name "
        "first. To add the mouse's to your macros under its own name, rename yours");
    QString m_keptDeletedText = QStringLiteral(
        "Profile %2 of this mouse holds, on the button page's row %3, a macro named \u201c%1\u201d other than "
        "the one you deleted. It was kept on the mouse; if that button is given another function, the mouse's "
        "macro is added to your macros under a new name first");
    QString m_keptDeletedUnknownText = QStringLiteral(
        "Profile %2 of this mouse still holds, on the button page's row %3, a macro named \u201c%1\u201d, as "
        "it did before you deleted your macro of that name. What that macro held was not recorded, so it was "
        "kept on the mouse; if that button is given another function, the mouse's macro is added to your "
        "macros under a new name first");
    QString m_keptAsFileText = QStringLiteral(
        "The mouse's macro \u201c%1\u201d on the button page's row %3 was not one of your macros and was "
        "about to be replaced, so it was added to your macros as \u201c%2\u201d");
    QString m_notKeptText = QStringLiteral(
        "The mouse's macro \u201c%1\u201d on the button page's row %2 is not one of your macros and would "
        "have been replaced, but it could not be added to your macros (no file could be written in the macro "
        "folder). So that it is not lost, the mouse was not changed. Make the macro folder writable, then try "
        "again");
    QString m_lookRefusedText = QStringLiteral(
        "The mouse did not take what your macros %1 owe it (a saved change, a rename or a delete). Nothing "
        "was lost: it is sent again the next time the mouse is read");
    QString m_pictureDir;
    bool m_closing = false;
    bool m_buildingDevicePage = false;
    bool m_devicePageQueued = false;
    // Minimised (no tray) from the device page: restoring attaches the driver again.
    bool m_minimisedFromDevicePage = false;
    // The number of the last Space press that was answered (keypresses.h).
    quint64 m_answeredSpacePress = 0;

    static TrayUse s_trayUse;
};
