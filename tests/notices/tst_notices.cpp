// The fifteen notice and question dialogs: their forms, the texts each reads
// from its own element of the language file, the answers they hand back,
// closing by the hub, their window flags and where their openers put them.

#include "noticetestkit.h"
#include "postmsg.h"
#include "settingsimport.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace NoticeTestKit;

namespace {

// Sends `key` to the next modal dialog once it is up (through the window, as
// a real key press travels, so shortcuts see it too).
void PressOnNextModal(Qt::Key key)
{
    // The zero-delay timer fires only once control is back in an event loop, which in answers() is
    // the one the notice's exec() starts, so the dialog is already up when the lambda looks for
    // it.
    QTimer::singleShot(0, [key] {
        TestSupport::WithModal([key](QWidget *modal) {
            // The QPointer turns null if the dialog is deleted while this lambda still waits, so
            // the wait below and the fallback answer never touch a freed widget.
            QPointer<QWidget> guarded(modal);
            // A key press reaches shortcuts only through the active window, so activation is
            // waited for; if it never comes the test is told but the key is still sent.
            if (!QTest::qWaitForWindowActive(modal, TestSupport::kHangGuardMs))
                qWarning("the notice was never activated");
            QTest::keyClick(modal, key);
            // A button clicked by its shortcut clicks a moment later; a key
            // that did nothing must not leave the test waiting forever.
            const bool closed = QTest::qWaitFor([guarded] { return !guarded || !guarded->isVisible(); }, TestSupport::kHangGuardMs);
            // A key that left the notice open is answered with the same empty answer that
            // answers() uses for Escape, so exec() returns and the row fails on its accepted()
            // comparison instead of hanging.
            if (!closed && guarded)
                TestSupport::AnswerModal(guarded, QString());
        });
    });
}

// "name x y text" items of a button table cell.
struct ButtonRow {
    // The button's object name, looked up inside the notice's frame.
    QString name;
    // Expected top-left corner; every button's size is checked as 90 x 24 apart from this.
    QPoint pos;
    // Everything after the third word, joined again with spaces, so a text that contains spaces is
    // kept whole.
    QString text;
};

// Each cell must hold at least three space-separated words, or the at() calls fail; "OK 40 110
// 确定", for example, becomes name OK, position (40, 110) and text 确定.
QVector<ButtonRow> Buttons(const QStringList &cells)
{
    QVector<ButtonRow> rows;
    for (const QString &cell : cells) {
        const QStringList parts = cell.split(' ');
        rows.append({parts.at(0), QPoint(parts.at(1).toInt(), parts.at(2).toInt()), parts.mid(3).join(' ')});
    }
    return rows;
}

}  // namespace

// Each private slot is one Qt test; a slot named with _data fills the table its partner runs once
// per row, and init() runs before each test, so every test starts from the tagged language files
// and zeroed globals.
class TestNotices : public QObject
{
    Q_OBJECT

private:
    // Used by the tests that expect the texts built into the forms themselves.
    QTemporaryDir noFiles;   // a program folder without language files
    // Holds files for language 0 and language 3, whose texts read "Element.tag" (with "#3" added
    // in language 3), so a test can tell exactly which element and tag a widget read.
    QTemporaryDir fixture;   // language files whose texts name their element and tag

private slots:
    // Runs once before all tests; both folders are laid out alike, and only the fixture folder
    // receives language files.
    void initTestCase()
    {
        QVERIFY(noFiles.isValid() && fixture.isValid());
        QVERIFY(MakeFixtureFolder(noFiles.path()) && MakeFixtureFolder(fixture.path()));
        // Language 0 writes a text for every element and tag.
        QVERIFY(WriteTagFixture(fixture.path(), 0));
        // Language 3 lacks ContainReset's label, so that label keeps the text
        // of the language before it.
        QVERIFY(WriteTagFixture(fixture.path(), 3, "#3", {"ContainReset.label"}));
    }

    // Both globals are read when a notice is built, so a row that sets them must not leak into the
    // next test.
    void init()
    {
        g_OfflineNoticeKind = 0;
        g_ImportCheckResult = 0;
        UseAppFolder(fixture.path());
    }

    // A row's tag is the notice's class name; form() builds the notice from that tag, so a tag
    // must be a name MakeNotice accepts.
    void form_data()
    {
        QTest::addColumn<QString>("frameName");
        QTest::addColumn<QRect>("labelGeometry");
        QTest::addColumn<QString>("labelText");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QPoint>("closeButtonPos");
        QTest::addColumn<int>("frameHeight");

        // The usual close-button corner; the offline notice sets it two pixels higher.
        const QPoint close(275, 5);
        // The only notice with a 130-pixel frame and no button besides the close button.
        QTest::newRow("QuestiondialogB") << "QuestionB" << QRect(0, 30, 301, 60)
            << "  Do not insert multiple identical devices" << QStringList() << close << 130;
        QTest::newRow("MouseOffLine") << "MouseOffLineA" << QRect(0, 20, 301, 71)
            << "   The mouse is offline. Please move first" << QStringList{"NewHong 100 100 确认"}
            << QPoint(275, 3) << 140;
        QTest::newRow("LeftButtonOnly") << "ButtonOnly" << QRect(0, 19, 301, 91)
            << "Left button must be retained" << QStringList() << close << 140;
        QTest::newRow("MakeMacro") << "MakeMacroA" << QRect(6, 29, 291, 71)
            << "Please create a macro first" << QStringList{"NewHong 100 110 确定"} << close << 140;
        QTest::newRow("SameMacro") << "SameMacroA" << QRect(0, 30, 301, 71)
            << "Already have a same name macro" << QStringList{"NewHong 100 110 确定"} << close << 140;
        QTest::newRow("GroupMaxThree") << "MaxThree" << QRect(0, 30, 301, 71)
            << "  Key can only have up to three buttons" << QStringList{"NewHong 105 110 确定"}
            << close << 140;
        QTest::newRow("ContainReset") << "ContainResetA" << QRect(10, 30, 281, 71)
            << " Is need to restore the default settings"
            << QStringList{"OK 40 110 确定", "Cancel 170 110 取消"} << close << 140;
        QTest::newRow("KeyNumberLimit") << "LimitA" << QRect(0, 30, 301, 71)
            << "Macro Key reached the Max limit" << QStringList{"NewHong 100 110 确定"} << close << 140;
        QTest::newRow("RePair") << "RePairA" << QRect(0, 30, 301, 71)
            << "        Do you need to pair again"
            << QStringList{"OK 40 110 确定", "Cancel 180 110 取消"} << close << 140;
        QTest::newRow("DeleteConfirm") << "DeleteConfirmA" << QRect(5, 30, 291, 71)
            << "Confirm Delete" << QStringList{"NewHong 100 110 确定"} << close << 140;
        // The frame names are those the forms carry, so ExeIsRun shares DeleteConfirmA and
        // FindNewVer shares SameMacroA.
        QTest::newRow("ExeIsRun") << "DeleteConfirmA" << QRect(0, 30, 301, 71)
            << "The program is already running" << QStringList{"NewHong 100 110 确定"} << close << 140;
        QTest::newRow("InportFail") << "InportFailA" << QRect(0, 30, 301, 71)
            << "Config does not match the device" << QStringList{"NewHong 100 110 确定"} << close << 140;
        // The label is left empty because its message is set by the opener.
        QTest::newRow("UpDateWarning") << "WarningFrame" << QRect(5, 30, 291, 71) << ""
            << QStringList{"NewHong 100 110 确定"} << close << 140;
        QTest::newRow("LessThree") << "LessThreeframe" << QRect(0, 30, 301, 61)
            << "Please wait, we are updating the setting" << QStringList{"NewHong 100 110 确定"}
            << close << 140;
        // The button sits at y 90 and the label is 51 tall, which leaves the bottom of the frame
        // to the check box at y 120.
        QTest::newRow("FindNewVer") << "SameMacroA" << QRect(0, 30, 301, 51)
            << "发现新固件,请更新!" << QStringList{"NewHong 100 90 确定"} << close << 140;
    }

    // Without language files every notice shows its form's own texts.
    void form()
    {
        QFETCH(QString, frameName);
        QFETCH(QRect, labelGeometry);
        QFETCH(QString, labelText);
        QFETCH(QStringList, buttons);
        QFETCH(QPoint, closeButtonPos);
        QFETCH(int, frameHeight);
        UseAppFolder(noFiles.path());

        // The current row's tag doubles as the class name.
        const QString className = QTest::currentDataTag();
        const auto notice = MakeNotice(className);
        QCOMPARE(notice->objectName(), className);
        // Every notice is 300 x 140, whatever the height of its frame.
        QCOMPARE(notice->size(), QSize(300, 140));
        QCOMPARE(notice->windowTitle(), QString("Dialog"));

        // The frame must be a direct child of the dialog; a frame nested deeper would not be
        // found.
        auto *frame = notice->findChild<QFrame *>(frameName, Qt::FindDirectChildrenOnly);
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), QRect(0, 0, 300, frameHeight));

        auto *label = frame->findChild<QLabel *>("label");
        QVERIFY(label);
        QCOMPARE(label->geometry(), labelGeometry);
        QCOMPARE(label->text(), labelText);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(label->wordWrap());

        auto *closeButton = frame->findChild<QToolButton *>("CloseButton");
        QVERIFY(closeButton);
        QCOMPARE(closeButton->geometry(), QRect(closeButtonPos, QSize(20, 20)));
        QVERIFY(closeButton->text().isEmpty());

        const QVector<ButtonRow> expected = Buttons(buttons);
        // The one extra button is the close button, so a frame with any unlisted tool button fails
        // here.
        QCOMPARE(frame->findChildren<QToolButton *>().size(), expected.size() + 1);
        for (const ButtonRow &row : expected) {
            auto *button = frame->findChild<QToolButton *>(row.name);
            QVERIFY2(button, qPrintable(row.name));
            QCOMPARE(button->geometry(), QRect(row.pos, QSize(90, 24)));
            QCOMPARE(button->text(), row.text);
        }
    }

    void findNewVerCheckBox()
    {
        UseAppFolder(noFiles.path());
        FindNewVer notice;
        auto *box = notice.findChild<QCheckBox *>("NoApear");
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(0, 120, 291, 18));
        QCOMPARE(box->text(), QString("下次不再显示"));
        QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    }

    // Element names do not always match class names: LeftButtonOnly reads ButtonOnly,
    // KeyNumberLimit reads Limit, ExeIsRun reads EXEIsRun, and UpDateWarning and FindNewVer both
    // read NewVer.
    void texts_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("offlineKind");
        QTest::addColumn<int>("importResult");
        QTest::addColumn<QStringList>("expected");  // "widget=text"

        // The offline kind and the import result default to 0, which suits most rows.
        auto row = [](const char *tag, const QString &name, const QStringList &expected, int kind = 0,
                      int result = 0) { QTest::newRow(tag) << name << kind << result << expected; };
        row("QuestiondialogB", "QuestiondialogB", {"label=QuestionB.label"});
        row("MouseOffLine kind 0", "MouseOffLine", {"label=MouseOffLine.label", "NewHong=MouseOffLine.NewHong"});
        // Offline kinds 1 to 4 pick the Timeout, Refused, Lost and ReceiverRefused tags, and kind
        // 0 picks the plain label.
        row("MouseOffLine kind 1", "MouseOffLine", {"label=MouseOffLine.Timeout", "NewHong=MouseOffLine.NewHong"}, 1);
        row("MouseOffLine kind 2", "MouseOffLine", {"label=MouseOffLine.Refused", "NewHong=MouseOffLine.NewHong"}, 2);
        row("MouseOffLine kind 3", "MouseOffLine", {"label=MouseOffLine.Lost", "NewHong=MouseOffLine.NewHong"}, 3);
        row("MouseOffLine kind 4", "MouseOffLine",
            {"label=MouseOffLine.ReceiverRefused", "NewHong=MouseOffLine.NewHong"}, 4);
        row("LeftButtonOnly", "LeftButtonOnly", {"label=ButtonOnly.label"});
        row("MakeMacro", "MakeMacro", {"label=MakeMacro.label", "NewHong=MakeMacro.NewHong"});
        row("SameMacro", "SameMacro", {"label=SameMacro.label", "NewHong=SameMacro.NewHong"});
        row("GroupMaxThree", "GroupMaxThree", {"label=MaxThree.label", "NewHong=MaxThree.NewHong"});
        row("ContainReset", "ContainReset",
            {"label=ContainReset.label", "OK=ContainReset.OK", "Cancel=ContainReset.Cancel"});
        row("KeyNumberLimit", "KeyNumberLimit", {"label=Limit.label", "NewHong=Limit.NewHong"});
        row("RePair", "RePair", {"label=RePair.label", "OK=RePair.OK", "Cancel=RePair.Cancel"});
        row("DeleteConfirm", "DeleteConfirm", {"label=DeleteConfirm.label", "NewHong=DeleteConfirm.NewHong"});
        row("ExeIsRun", "ExeIsRun", {"label=EXEIsRun.label", "NewHong=EXEIsRun.NewHong"});
        // With import result 0 the label keeps the form's English message even though a language
        // file is present; results 1 and 2 pick label and label_1.
        row("InportFail result 0", "InportFail",
            {"label=Config does not match the device", "NewHong=InportFail.NewHong"});
        row("InportFail result 1", "InportFail", {"label=InportFail.label", "NewHong=InportFail.NewHong"}, 0, 1);
        row("InportFail result 2", "InportFail", {"label=InportFail.label_1", "NewHong=InportFail.NewHong"}, 0, 2);
        row("UpDateWarning", "UpDateWarning", {"label=", "NewHong=NewVer.NewHong"});
        row("LessThree", "LessThree", {"label=LessThree.label", "NewHong=LessThree.NewHong"});
        row("FindNewVer", "FindNewVer",
            {"label=NewVer.label", "NewHong=NewVer.NewHong", "NoApear=NewVer.NoApear"});
    }

    // Each notice shows the texts of its own element; the two globals choose
    // the message when the notice is built.
    void texts()
    {
        QFETCH(QString, className);
        QFETCH(int, offlineKind);
        QFETCH(int, importResult);
        QFETCH(QStringList, expected);
        // Both globals are set before MakeNotice, because the notice picks its message while it is
        // built.
        g_OfflineNoticeKind = offlineKind;
        g_ImportCheckResult = importResult;

        const auto notice = MakeNotice(className);
        for (const QString &item : expected) {
            // The part before the first '=' names the widget, and section('=', 1) keeps everything
            // after it, so "label=" expects an empty text.
            const QString widgetName = item.section('=', 0, 0);
            auto *widget = notice->findChild<QWidget *>(widgetName);
            QVERIFY2(widget, qPrintable(widgetName));
            // Reading the "text" property works alike for labels, tool buttons and the check box.
            QCOMPARE(widget->property("text").toString(), item.section('=', 1));
        }
    }

    void importNoticeKeepsItsVerdict_data()
    {
        // Told -1 stands for the default constructor, which takes its verdict from the global
        // instead.
        QTest::addColumn<int>("told");  // the verdict the notice is built with; -1 none
        QTest::addColumn<int>("globalAtBuild");
        QTest::addColumn<QString>("tag");
        QTest::newRow("told unreadable, the global says another model") << 1 << 2 << "label";
        QTest::newRow("told another model, the global says unreadable") << 2 << 1 << "label_1";
        QTest::newRow("told nothing: the global's verdict at the build") << -1 << 2 << "label_1";
    }

    // The import's notice explains the verdict it was built with, also after
    // the global and then the language change.
    void importNoticeKeepsItsVerdict()
    {
        QFETCH(int, told);
        QFETCH(int, globalAtBuild);
        QFETCH(QString, tag);
        g_ImportCheckResult = globalAtBuild;
        // The unique_ptr owns the notice, whichever constructor built it.
        const std::unique_ptr<InportFail> notice(told < 0 ? new InportFail
                                                          : new InportFail(SettingsImport::Verdict(told)));
        auto *label = notice->findChild<QLabel *>("label");
        QCOMPARE(label->text(), "InportFail." + tag);

        // 3 - globalAtBuild swaps 1 and 2, so the global now names the other verdict; the label
        // must still explain the one the notice was built with.
        g_ImportCheckResult = 3 - globalAtBuild;
        // The language 3 fixture adds "#3" to each of its texts, which shows the label was read
        // again from the new file.
        emit PostMsg::GetInstance()->SigChangeLanguage(3);
        QCOMPARE(label->text(), "InportFail." + tag + "#3");
    }

    // Two extra messages are read on demand from the label_2 and PleaseStop tags.
    void exeIsRunKeptTexts()
    {
        ExeIsRun notice;
        notice.ShowLabel2Text();
        QCOMPARE(notice.findChild<QLabel *>("label")->text(), QString("EXEIsRun.label_2"));
        notice.ShowPleaseStopText();
        QCOMPARE(notice.findChild<QLabel *>("label")->text(), QString("EXEIsRun.PleaseStop"));

        // Without a language file the PleaseStop message comes out empty rather than falling back
        // to the form's text.
        UseAppFolder(noFiles.path());
        ExeIsRun withoutFile;
        withoutFile.ShowPleaseStopText();
        QCOMPARE(withoutFile.findChild<QLabel *>("label")->text(), QString());
    }

    // Live notices follow a language change at once; a tag the new file
    // lacks keeps the text before it, and a message set by the opener stays.
    void languageChangeReachesLiveNotices()
    {
        // The opener's message must survive the language change, while the button text follows it.
        UpDateWarning warning;
        warning.SetLabelText("Receiver firmware 1.2 found");
        // Its label is the tag that language 3 lacks (see initTestCase), so after the change the
        // label must keep its language 0 text.
        ContainReset reset;

        emit PostMsg::GetInstance()->SigChangeLanguage(3);

        QCOMPARE(warning.findChild<QToolButton *>("NewHong")->text(), QString("NewVer.NewHong#3"));
        QCOMPARE(warning.findChild<QLabel *>("label")->text(), QString("Receiver firmware 1.2 found"));
        QCOMPARE(reset.findChild<QToolButton *>("OK")->text(), QString("ContainReset.OK#3"));
        QCOMPARE(reset.findChild<QLabel *>("label")->text(), QString("ContainReset.label"));
    }

    // The answer column also holds CloseButton and NewHong, which are button names like OK and
    // Cancel.
    void answers_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("answer");  // a button's name, "Escape" or "Return"
        QTest::addColumn<bool>("accepted");

        QTest::newRow("RePair OK") << "RePair" << "OK" << true;
        QTest::newRow("RePair Cancel") << "RePair" << "Cancel" << false;
        QTest::newRow("RePair close") << "RePair" << "CloseButton" << false;
        QTest::newRow("RePair Escape") << "RePair" << "Escape" << false;
        QTest::newRow("ContainReset OK") << "ContainReset" << "OK" << true;
        QTest::newRow("ContainReset Return") << "ContainReset" << "Return" << true;
        QTest::newRow("ContainReset Cancel") << "ContainReset" << "Cancel" << false;
        QTest::newRow("ContainReset Escape") << "ContainReset" << "Escape" << false;
        QTest::newRow("DeleteConfirm NewHong") << "DeleteConfirm" << "NewHong" << true;
        QTest::newRow("DeleteConfirm close") << "DeleteConfirm" << "CloseButton" << false;
        QTest::newRow("DeleteConfirm Escape") << "DeleteConfirm" << "Escape" << false;
    }

    // Only the positive button makes accepted() true; exec() itself always
    // reports rejection.
    void answers()
    {
        QFETCH(QString, className);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);

        const auto notice = MakeNotice(className);
        // Return travels as a real key press, so it tests the button bound to that key; the other
        // answers go through AnswerNextModal, where an empty answer stands for Escape.
        if (answer == "Return")
            PressOnNextModal(Qt::Key_Return);
        else
            TestSupport::AnswerNextModal(answer == "Escape" ? QString() : answer);
        // Even the positive button ends exec() with Rejected, so accepted() is the only way to
        // read the answer.
        QCOMPARE(notice->exec(), int(QDialog::Rejected));
        QVERIFY(!notice->isVisible());

        bool given = false;
        // Only these three classes have accepted(); for any other class, given stays false.
        if (auto *question = qobject_cast<RePair *>(notice.get()))
            given = question->accepted();
        else if (auto *question = qobject_cast<ContainReset *>(notice.get()))
            given = question->accepted();
        else if (auto *question = qobject_cast<DeleteConfirm *>(notice.get()))
            given = question->accepted();
        QCOMPARE(given, accepted);
    }

    // The rows come from notices actually built, so every tool button gets a row, the close button
    // included.
    void everyButtonCloses_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("button");
        UseAppFolder(noFiles.path());
        for (const QString &name : NoticeClasses()) {
            const auto notice = MakeNotice(name);
            for (const QToolButton *button : notice->findChildren<QToolButton *>()) {
                const QString tag = name + ' ' + button->objectName();
                QTest::newRow(qPrintable(tag)) << name << button->objectName();
            }
        }
    }

    void everyButtonCloses()
    {
        QFETCH(QString, className);
        QFETCH(QString, button);
        const auto notice = MakeNotice(className);
        TestSupport::AnswerNextModal(button);
        // Each button, not only the answering ones, must end exec() and hide the notice.
        QCOMPARE(notice->exec(), int(QDialog::Rejected));
        QVERIFY(!notice->isVisible());
    }

    // The worker's online poll closes the offline notice when the device is back.
    void offlineNoticeClosesWhenDeviceIsBack()
    {
        MouseOffLine notice;
        // The close signal is sent from inside the notice's own event loop, so exec() returns only
        // if the notice reacts to that signal.
        QTimer::singleShot(0, [] {
            TestSupport::WithModal([](QWidget *) { PostMsg::GetInstance()->EmitCloseOffOnline(); });
        });
        QCOMPARE(notice.exec(), int(QDialog::Rejected));
        QVERIFY(!notice.isVisible());
    }

    void windowFlags()
    {
        // The flag set is pinned to one exact value, so any change to it shows up here.
        QCOMPARE(int(NoticeDialog::NoticeWindowFlags()), 0x6C12);
        for (const QString &name : NoticeClasses() + QStringList{"Progress"}) {
            const auto notice = MakeNotice(name);
            const Qt::WindowFlags wanted = NoticeDialog::NoticeWindowFlags();
            // Masking with the wanted flags means each notice, Progress included, must carry all
            // of them and may carry more.
            QCOMPARE(int(notice->windowFlags() & wanted), int(wanted));
        }
    }

    // A notice closing while the main window is hidden (in the tray) must not
    // end the program. Qt reports the last window closed only while the
    // application's event loop runs, so the notice runs inside it.
    void closingANoticeDoesNotEndTheProgram()
    {
        // A window that was shown and then hidden stands for the main window sitting in the tray.
        QWidget mainWindow;
        mainWindow.show();
        mainWindow.hide();
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        // The notice is built inside the application's running event loop, and quit is queued only
        // after its exec() returns.
        QTimer::singleShot(0, [] {
            RePair notice;
            TestSupport::AnswerNextModal("Cancel");
            notice.exec();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QApplication::exec();
        // Any emission would mean that closing the notice ended the program.
        QCOMPARE(lastClosed.count(), 0);
    }

    // The rows follow opener corner + (opener size - notice size) / 2 + offset; for the main
    // window that gives x = 100 + 360 + 0 = 460 and y = 50 + 280 - 20 = 310.
    void placement_data()
    {
        QTest::addColumn<QRect>("opener");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("main window, offline notice")
            << QRect(100, 50, 1020, 700) << QPoint(0, -20) << QPoint(460, 310);
        QTest::newRow("button page") << QRect(0, 0, 800, 600) << QPoint(-50, -70) << QPoint(200, 160);
        // Half of a negative odd difference is truncated toward zero.
        QTest::newRow("opener smaller than the notice")
            << QRect(10, 10, 299, 139) << QPoint(0, 0) << QPoint(10, 10);
        // Both differences are negative and odd: (97 - 300) / 2 = -101 and (37 - 140) / 2 = -51,
        // each truncated toward zero.
        QTest::newRow("much smaller opener") << QRect(0, 0, 97, 37) << QPoint(0, 0) << QPoint(-101, -51);
    }

    void placement()
    {
        QFETCH(QRect, opener);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, expected);

        // The bare computation may return negative coordinates; only the real placement below
        // brings them onto the screen.
        QCOMPARE(NoticePosition(opener, QSize(300, 140), offset.x(), offset.y()), expected);
        // Off the screen's top-left corner, the notice is moved onto the screen.
        const QPoint kept(qMax(0, expected.x()), qMax(0, expected.y()));

        // Like the main window, the opener is frameless: its top-left corner
        // is where it was put.
        QWidget openerWindow(nullptr, Qt::FramelessWindowHint);
        // Without a frame, the window's position is exactly the geometry it was given, so the
        // expected point needs no border correction.
        openerWindow.setGeometry(opener);
        openerWindow.show();
        // Waiting for exposure makes sure the window has taken its geometry before the notice is
        // placed against it.
        QVERIFY(QTest::qWaitForWindowExposed(&openerWindow, TestSupport::kHangGuardMs));
        RePair notice;
        PlaceOnOpener(&notice, &openerWindow, offset.x(), offset.y());
        QCOMPARE(notice.pos(), kept);
    }

    // A notice whose offset would take it out of its window comes back over
    // the window, and in any case lies wholly on the screen.
    void keptInside_data()
    {
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("inside the window: unchanged") << QRect(400, 300, 300, 140) << QRect(100, 50, 1020, 700)
                                                      << QPoint(400, 300);
        // A notice wholly above and left of its window is moved to the window's top-left corner,
        // (120, 10).
        QTest::newRow("left of and above the window") << QRect(-181, -98, 300, 140) << QRect(120, 10, 1020, 700)
                                                      << QPoint(120, 10);
        // The window ends at x 1120 and y 750, so the notice is pulled back to 1120 - 300 = 820
        // and 750 - 140 = 610.
        QTest::newRow("right of and below the window") << QRect(1100, 700, 300, 140) << QRect(100, 50, 1020, 700)
                                                       << QPoint(820, 610);
        // The window keeps x -500 acceptable, but the screen then moves x to 0; y 100 already fits
        // both.
        QTest::newRow("window half off the screen") << QRect(-500, 100, 300, 140) << QRect(-600, 50, 1020, 700)
                                                    << QPoint(0, 100);
        // The notice cannot fit inside a 97 x 37 window, so only the screen rule applies and the
        // notice ends at (0, 0).
        QTest::newRow("window smaller than the notice") << QRect(-101, -51, 300, 140) << QRect(0, 0, 97, 37)
                                                        << QPoint(0, 0);
    }

    void keptInside()
    {
        QFETCH(QRect, placed);
        QFETCH(QRect, window);
        QFETCH(QPoint, expected);
        // A fixed screen rectangle keeps the expected points independent of the machine's real
        // screen.
        const QRect screen(0, 0, 1280, 800);

        const QRect kept = KeptInside(placed, window, screen);

        QCOMPARE(kept.topLeft(), expected);
        QCOMPARE(kept.size(), placed.size());
        // Beyond the corner, the whole notice must lie on the screen.
        QVERIFY(screen.contains(kept));
        // Larger than the screen in one direction: that coordinate stays.
        QCOMPARE(KeptInside(QRect(-50, 900, 2000, 140), QRect(), screen).topLeft(), QPoint(-50, 660));
    }

    // In every language each message keeps the frame's inner margin: it
    // wraps, and shrinks (to 9 pt at the least) only when wrapping is not enough.
    void messagesKeepTheFrameMargin_data()
    {
        QTest::addColumn<int>("language");
        const char *names[] = {"English", "Simplified Chinese", "Traditional Chinese", "Korean", "Russian",
                               "Japanese"};
        // Language indexes 0 to 5 are used in the order of the names, which serve only as row
        // tags.
        for (int index = 0; index < 6; ++index)
            QTest::newRow(names[index]) << index;
    }

    void messagesKeepTheFrameMargin()
    {
        QFETCH(int, language);
        QStringList cases = NoticeClasses();
        // A suffix after '/' selects a message variant, and only the part before it is passed to
        // MakeNotice.
        cases << "Progress" << "MouseOffLine/timeout" << "InportFail/unreadable";
        for (const QString &name : cases) {
            g_OfflineNoticeKind = name.endsWith("/timeout") ? 1 : 0;
            // Any case without the unreadable suffix uses import result 2, so the plain InportFail
            // is checked with its label_1 message.
            g_ImportCheckResult = name.endsWith("/unreadable") ? 1 : 2;
            const auto notice = MakeNotice(name.section('/', 0, 0));
            // invokeMethod finds the slot by name and returns false when a class has none taking
            // an int, which fails with that case's name.
            QVERIFY2(QMetaObject::invokeMethod(notice.get(), "SlotChangeLanguage", Q_ARG(int, language)),
                     qPrintable(name));
            notice->show();
            auto *label = notice->findChild<QLabel *>("label");
            const QRect room = label->contentsRect();
            // The inner margin is 12 pixels on each side; QRect::right() is left + width - 1,
            // hence the extra 1 in the right-hand margin.
            QCOMPARE(room.left(), 12);
            QCOMPARE(label->width() - room.right() - 1, 12);
            QVERIFY2(label->font().pointSize() >= 9, qPrintable(name));
            // The bounding rectangle is 1000 pixels tall, so only the width limits wrapping; the
            // height it needs is then checked against the room.
            const QRect needed = QFontMetrics(label->font())
                                     .boundingRect(QRect(0, 0, room.width(), 1000),
                                                   Qt::AlignHCenter | Qt::TextWordWrap, label->text());
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(QString("%1: \"%2\" needs %3 x %4 in %5 x %6")
                                    .arg(name, label->text())
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(room.width())
                                    .arg(room.height())));
            notice->hide();
        }
        // The loop changed both globals, so they are put back to their defaults before the next
        // test.
        g_OfflineNoticeKind = 0;
        g_ImportCheckResult = 0;
    }

    // The opener is never shown, and the notice must still land on the opener's top-left corner,
    // (120, 80).
    void cornerPlacement()
    {
        QWidget openerWindow;
        openerWindow.setGeometry(120, 80, 600, 400);
        GroupMaxThree notice;
        PlaceAtOpenerCorner(&notice, &openerWindow);
        QCOMPARE(notice.pos(), QPoint(120, 80));
    }
};

VOGM_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
