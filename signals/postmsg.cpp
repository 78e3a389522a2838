/*
 * Implements the lazily built notification hub. On its first call, GetInstance registers the three
 * custom argument types with Qt's meta-type system and creates the object behind g_PostMsg. Each
 * Emit* method only emits the matching Sig* signal, with its arguments unchanged. Receivers
 * connect to the signals of the object GetInstance returns, so the instance must exist and be
 * connected before anything is emitted. A signal with no connected receiver is simply dropped.
 */
#include "postmsg.h"

// Null until the first GetInstance call. The header exposes it, so code that reads it directly
// must not assume it is set.
PostMsg *g_PostMsg = nullptr;

// GetInstance passes no parent, so no QObject tree owns the instance.
PostMsg::PostMsg(QObject *parent) : QObject(parent) {}

PostMsg *PostMsg::GetInstance()
{
    if (!g_PostMsg) {
        // Registering the names before any connection is made lets queued connections between
        // threads copy FlashDataMap, DeviceAllInfo and DongleRGB* arguments. The registration runs
        // with each creation of the instance.
        qRegisterMetaType<FlashDataMap>("FlashDataMap");
        qRegisterMetaType<DeviceAllInfo>("DeviceAllInfo");
        // Only the pointer type is registered. Queued receivers get the address of the same
        // DongleRGB object, not a copy, so that object has to outlive the delivery.
        qRegisterMetaType<DongleRGB *>("DongleRGB*");
        g_PostMsg = new PostMsg();
    }
    return g_PostMsg;
}

void PostMsg::ResetInstance()
{
    // Only the pointer is cleared. The next GetInstance call registers the types again and builds
    // a new object, and receivers connected to the previous object hear nothing emitted through
    // the new one.
    g_PostMsg = nullptr;
}

void PostMsg::EmitChangeMainDialog(int index)
{
    // Every Emit* method below has this shape. With a direct connection, the receivers run inside
    // this call before it returns. With a queued connection, the arguments are copied and
    // delivered later on the receiver's thread.
    emit SigChangeMainDialog(index);
}

void PostMsg::EmitChangeSize(int index)
{
    emit SigChangeSize(index);
}

void PostMsg::EmitUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable)
{
    emit SigUpDataConfigUI(ToTalItem, SelectIndex, ItemEnable);
}

void PostMsg::EmitUpDataLightUIButton(FlashDataMap DataMap)
{
    // FlashDataMap arrives by value, so each call copies the whole image once here, and Qt copies
    // it again for every queued receiver.
    emit SigUpDataLightUIButton(DataMap);
}

void PostMsg::EmitUpDataLightLight(FlashDataMap DataMap)
{
    emit SigUpDataLightLight(DataMap);
}

void PostMsg::EmitUpDataLightSensor(FlashDataMap DataMap)
{
    emit SigUpDataLightSensor(DataMap);
}

void PostMsg::EmitUpDataLightUIA(FlashDataMap DataMap)
{
    emit SigUpDataLightUIA(DataMap);
}

void PostMsg::EmitUpDataSensorUIB(FlashDataMap DataMap)
{
    emit SigUpDataSensorUIB(DataMap);
}

void PostMsg::EmitUpDataButtonUIC(FlashDataMap DataMap)
{
    emit SigUpDataButtonUIC(DataMap);
}

void PostMsg::EmitButtonToMacro(FlashDataMap DataMap, int KeyNumer)
{
    // KeyNumer passes through unchanged; nothing here checks it against the image's buttons.
    emit SigButtonToMacro(DataMap, KeyNumer);
}

void PostMsg::EmitSelectMouseInfo(DeviceAllInfo SelectInfo)
{
    emit SigSelectMouseInfo(SelectInfo);
}

void PostMsg::EmitMouseOffLineo(int index)
{
    emit SigMouseOffLineo(index);
}

void PostMsg::EmitMainPageChange()
{
    emit SigMainPageChange();
}

void PostMsg::EmitSecondPageChange()
{
    emit SigSecondPageChange();
}

void PostMsg::EmitUpPageLight()
{
    emit SigUpPageLight();
}

void PostMsg::EmitAddMacroButton()
{
    emit SigAddMacroButton();
}

void PostMsg::EmitDeleteMacroButton(QString MacroName)
{
    emit SigDeleteMacroButton(MacroName);
}

void PostMsg::EmitMacroDownLoadData(QString MacroName, int index)
{
    emit SigMacroDownLoadData(MacroName, index);
}

void PostMsg::EmitUpDataMacro(QString MacroName, int index)
{
    emit SigUpDataMacro(MacroName, index);
}

void PostMsg::EmitUpDataParam(int index)
{
    emit SigUpDataParam(index);
}

void PostMsg::EmitUpDataReportRate(int index)
{
    emit SigUpDataReportRate(index);
}

void PostMsg::EmitUpDataDPI(int index)
{
    emit SigUpDataDPI(index);
}

void PostMsg::EmitUpDataDPILed(FlashDataMap DataMap)
{
    emit SigUpDataDPILed(DataMap);
}

void PostMsg::EmitTimerStop()
{
    emit SigTimerStop();
}

void PostMsg::EmitButtonEnable(int index)
{
    emit SigButtonEnable(index);
}

void PostMsg::EmitLabelText(int index, QString Text)
{
    emit SigLabelText(index, Text);
}

void PostMsg::EmitLabelTextB(QString TextA, QString Text)
{
    emit SigLabelTextB(TextA, Text);
}

void PostMsg::EmitCloseUpdate()
{
    emit SigCloseUpdate();
}

void PostMsg::EmitProgress(int index, int value)
{
    emit SigProgress(index, value);
}

void PostMsg::EmitBattery(bool IsCharg, int Number, bool IsText, quint64 Serial)
{
    emit SigBattery(IsCharg, Number, IsText, Serial);
}

void PostMsg::EmitAutoRepair(int index)
{
    emit SigAutoRepair(index);
}

void PostMsg::EmitAutoRepairProgress(int index)
{
    emit SigAutoRepairProgress(index);
}

void PostMsg::EmitChangeLanguage(int index)
{
    emit SigChangeLanguage(index);
}

void PostMsg::EmitLanguageSameA(int index)
{
    emit SigLanguageSameA(index);
}

void PostMsg::EmitLanguageSameB(int index)
{
    emit SigLanguageSameB(index);
}

void PostMsg::EmitCloseOffOnline()
{
    emit SigCloseOffOnline();
}

void PostMsg::EmitSetMacroPage()
{
    emit SigSetMacroPage();
}

void PostMsg::EmitStartRecord(int index)
{
    emit SigStartRecord(index);
}

void PostMsg::EmitUpDateButton(bool IsHide)
{
    emit SigUpDateButton(IsHide);
}

void PostMsg::EmitMacroRename(QString Rename, QString Name)
{
    emit SigMacroRename(Rename, Name);
}

void PostMsg::EmitSetver(int index)
{
    emit SigSetver(index);
}

void PostMsg::EmitCloseProgress()
{
    emit SigCloseProgress();
}

void PostMsg::EmitRGBValue(DongleRGB* Rgb)
{
    // The pointer is forwarded as given, including null.
    emit SigRGBValue(Rgb);
}

void PostMsg::EmitLongRangeMode(bool Select)
{
    emit SigLongRangeMode(Select);
}

void PostMsg::EmitForm()
{
    emit SigForm();
}

void PostMsg::EmitFormB()
{
    emit SigFormB();
}

void PostMsg::EmitEnterKey()
{
    emit SigEnterKey();
}

void PostMsg::EmitFormReset()
{
    emit SigFormReset();
}

void PostMsg::EmitHideModel(int index)
{
    emit SigHideModel(index);
}

void PostMsg::EmitContinue(int index)
{
    emit SigContinue(index);
}

void PostMsg::EmitMouseIndex(int index)
{
    emit SigMouseIndex(index);
}

void PostMsg::EmitUpdateStart()
{
    emit SigUpdateStart();
}

void PostMsg::EmitCheckUpdate()
{
    emit SigCheckUpdate();
}

void PostMsg::EmitRepairCheckUpdate()
{
    emit SigRepairCheckUpdate();
}

void PostMsg::EmitSetNewVer()
{
    emit SigSetNewVer();
}

void PostMsg::EmitLightToFrom(int index)
{
    emit SigLightToFrom(index);
}
