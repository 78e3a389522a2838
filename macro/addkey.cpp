/*
 * Runs the single-key dialog. The constructor installs a KeyCapture whose callback,
 * UpdateCapslockTip, names each captured key in the line edit and in keyName. OK, Cancel, the
 * close button, closeEvent, done and the destructor all uninstall the capture. OK alone sets
 * accepted before accept(); the other two buttons clear it. The not-assignable notice opens at
 * most once per dialog, with text read from the language file.
 */
#include "addkey.h"

#include "ui_addkey.h"

#include "capturenotice.h"
#include "dialogtheme.h"
#include "keylabels.h"
#include "keynames.h"
#include "languagereader.h"
#include "noticedialog.h"
#include "paths.h"
#include "postmsg.h"

#include <QCloseEvent>
#include <QKeyEvent>

addKey::addKey(QWidget *parent)
    : QDialog(parent), ui(new Ui_addKey),
      capture([this](int virtualKey, bool down, bool repeat) { UpdateCapslockTip(virtualKey, down, repeat); })
{
    ui->setupUi(this);
    connect(PostMsg::GetInstance(), &PostMsg::SigChangeLanguage, this, &addKey::SlotChangeLanguage);
    pictureDir = Paths::AppFolder() + QStringLiteral("/Picture/WarningDialog/");
    capture.Install();
    setWindowFlags(NoticeDialog::NoticeWindowFlags());
    ApplyStyleSheets();
    ui->lineEdit->setFocus(Qt::ActiveWindowFocusReason);
    // The first load fills notAssignableText too, so a key pressed before any language change
    // already has its notice text.
    SlotChangeLanguage(CurrentLanguageIndex());
}

addKey::~addKey()
{
    capture.Uninstall();
    delete ui;
}

void addKey::ApplyStyleSheets()
{
    ui->label->setStyleSheet(DialogTheme::LabelSheet());
    const QString buttonSheet = DialogTheme::TextButtonSheet(pictureDir);
    ui->NewHong->setStyleSheet(buttonSheet);
    ui->NewHong_2->setStyleSheet(buttonSheet);
    ui->lineEdit->setStyleSheet(DialogTheme::FieldSheet(QStringLiteral("QLineEdit")));
    ui->CloseButton->setStyleSheet(DialogTheme::CloseButtonSheet(pictureDir));
    ui->addKeyA->setStyleSheet(DialogTheme::FrameSheet(ui->addKeyA->objectName(), pictureDir));
}

void addKey::on_CloseButton_clicked()
{
    accepted = false;
    capture.Uninstall();
    reject();
}

void addKey::on_NewHong_clicked()
{
    accepted = true;
    capture.Uninstall();
    accept();
}

void addKey::on_NewHong_2_clicked()
{
    accepted = false;
    capture.Uninstall();
    reject();
}

void addKey::TellKeyNotAssignable()
{
    // The flag is set before the notice opens, so further unnamed keys in this dialog raise no
    // second notice.
    toldNotAssignable = true;
    CaptureNotice::ShowLater(this, &capture, &notAssignableText);
}

void addKey::UpdateCapslockTip(int keyCode, bool downOrUp, bool /*aotu*/)
{
    const std::optional<QString> known = KeyNames::VirtualKeyName(keyCode);
    // Only a press can open the notice; a release of an unnamed key still empties the field and
    // keyName.
    if (downOrUp && !known && !toldNotAssignable)
        TellKeyNotAssignable();
    const QString name = known.value_or(QString());
    ui->lineEdit->setText(KeyLabels::Current().Shown(name));
    keyName = name;
}

void addKey::SlotChangeLanguage(int index)
{
    LanguageReader(QStringLiteral("AddKey"), {
                                                 {QStringLiteral("label"), PropertyTarget(ui->label)},
                                                 {QStringLiteral("NewHong"), PropertyTarget(ui->NewHong)},
                                                 {QStringLiteral("NewHong_2"), PropertyTarget(ui->NewHong_2)},
                                                 {QStringLiteral("KeyNotAssignable"),
                                                  StoreTarget(&notAssignableText)},
                                             })
        .Load(index);
}

void addKey::keyPressEvent(QKeyEvent *event)
{
    // Swallowing these keeps QDialog's Escape handling from rejecting the dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)
        return;
    QDialog::keyPressEvent(event);
}

void addKey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    activateWindow();
    raise();
}

void addKey::closeEvent(QCloseEvent *event)
{
    capture.Uninstall();
    QDialog::closeEvent(event);
}

// accept() and reject() also end up here, so a dialog closed from code stops the capture as well.
void addKey::done(int result)
{
    capture.Uninstall();
    QDialog::done(result);
}
