// The macro list's own operations over a temporary macro folder: the name
// dialog, New, Rename, Delete and the list's context menu, each driven through
// the real widgets and the real modal dialogs.

#include "globals.h"
#include "languagereader.h"
#include "macrokit.h"
#include "macro.h"
#include "macroini.h"
#include "noticedialog.h"
#include "postmsg.h"
#include "questiondialog.h"
#include "eventrows.h"
#include "macrorows.h"
#include "mousenotices.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kAClick = "254\n0x04 1 0\n10ms\n0x04 1 1\n";

// The per-user macro folder that the page lists. init deletes and recreates it before each test
// function, so every test starts with it empty.
QString MacroFolder()
{
    return TestSupport::BaseFolder() + "/usersetting/MacroPage";
}

// A macro is stored as its name plus ".ini" in the macro folder; for example, m1 is stored as
// m1.ini.
QString MacroPath(const QString &name)
{
    return MacroFolder() + "/" + name + ".ini";
}

// A failed open and a short write both abort the whole run with qFatal. A test built on a
// half-written macro would then check the wrong bytes.
void WriteMacro(const QString &name, const QByteArray &content)
{
    QFile file(MacroPath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// Makes the same whole-write check as WriteMacro, but returns the outcome instead of aborting.
// This lets a test QVERIFY writes to paths outside the macro folder.
bool WholeFileWritten(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// An absent or unreadable file reads as the marker "<missing>". A missing file then never compares
// equal to an empty file such as the one New makes.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Reads one text, by element and tag, from the language file of the language now stored. An absent
// tag leaves the result empty, so several tests also check that the text they compare is not
// empty.
QString Text(const char *element, const char *tag)
{
    QString text;
    LanguageReader(element, {{tag, StoreTarget(&text)}}).Load(CurrentLanguageIndex());
    return text;
}

// Types `text` key by key; characters QTest has no key for come as key
// presses that carry only their text, as an input method gives them.
void Type(QWidget *widget, const QString &text)
{
    // Sends one event per QChar, so a character outside the BMP goes as its two UTF-16 units in
    // turn.
    for (const QChar c : text) {
        // ASCII goes through QTest::keyClick by its Latin-1 key. For example, 'a' is an ordinary
        // key click, while 宏 takes the event path below.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        // Key_unknown with the character as the event text lets the line edit insert the character
        // from the text alone. Only the press is sent.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

}  // namespace

using namespace MacroKit;

// Each slot runs between init and cleanup, so every test starts from an empty macro folder,
// language 0 and no recording. Each test also builds its own page with MakePage.
class TestMacroList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot supplies the rows for the test of the same name. QFETCH reads one row at a
    // time.
    void nameRuleAsTyped_data();
    void nameRuleAsTyped();
    void nameDialogAnswers_data();
    void nameDialogAnswers();
    void nameDialogLooksLikeTheNotices();

    void newMacroMakesAnEmptyFile();
    void newRefusesATakenName_data();
    void newRefusesATakenName();
    void renameMovesTheFileFirst_data();
    void renameMovesTheFileFirst();
    void deleteRemovesTheFileFirst_data();
    void deleteRemovesTheFileFirst();
    void newAndDeleteWaitForTheRecording();
    void rightPressLoadsTheMacroBeforeTheMenu();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void fullListOffersImportOnItsItems();
    void linkedFolderIsToldAndNotUsed_data();
    void linkedFolderIsToldAndNotUsed();

private:
    Macro *MakePage();
    // Looks up a widget by object name anywhere under the page. A missing name aborts the run at
    // once rather than failing later on a null pointer.
    template <typename T>
    T *Child(const char *name) const
    {
        T *child = m_page->findChild<T *>(name);
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    // The tests read macro names from listWidgetHong and the current macro's events from
    // listWidgetKey.
    QListView *Macros() const { return Child<QListView>("listWidgetHong"); }
    QListView *Events() const { return Child<QListView>("listWidgetKey"); }
    QStringList MacroNames() const;
    QStringList EventTexts() const;
    void ClickMacro(const QString &name);
    // A right press on the list, through the window as a mouse would give it.
    void RightPress(const QPoint &onViewport);
    QPoint ItemCenter(const QString &name) const;

    // The page under test. It is owned here, reset in cleanup and replaced by each MakePage.
    std::unique_ptr<Macro> m_page;
};

// Set once for the whole run. The name-rule rows assume UTF-8, where 宏 takes three bytes and the
// face emoji takes four.
void TestMacroList::initTestCase()
{
    // Names are counted in bytes of the local 8-bit encoding.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestMacroList::init()
{
    // Starts each test from an empty, real macro folder. A link left in its place by a previous
    // test is already gone, because cleanup removes it.
    QDir(MacroFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFolder()));
    // Language 0 is stored so that Text() and the page both read the same language file.
    MacroIni::GetInstance()->SetValue("Language", "Language", "0");
    // No recording is in progress. While this is nonzero, New, Delete and Save show the
    // please-stop notice instead of acting.
    g_MacroRecording = 0;
}

void TestMacroList::cleanup()
{
    // The page is destroyed before the folder is touched, so the next test's MakePage lists the
    // folder afresh.
    m_page.reset();
    g_MacroRecording = 0;
    // linkedFolderIsToldAndNotUsed replaces the folder with a link. Only the link itself is
    // removed here, so the folder it points to keeps its files, and the next init makes a real
    // folder again.
    if (QFileInfo(MacroFolder()).isSymLink())
        QFile::remove(MacroFolder());
}

Macro *TestMacroList::MakePage()
{
    // A new page lists the folder as it is now. Files written after this call are not in the list
    // until an action reads the folder again, as the "late file" row of newRefusesATakenName
    // shows.
    m_page = std::make_unique<Macro>();
    m_page->show();
    // A page that is never exposed only warns. The test then goes on and fails on its own checks
    // if positions matter.
    if (!QTest::qWaitForWindowExposed(m_page.get(), TestSupport::kHangGuardMs))
        qWarning("macro page not exposed");
    return m_page.get();
}

// The names as the view shows them, top to bottom, which is name order ignoring case.
QStringList TestMacroList::MacroNames() const
{
    QStringList names;
    names = MacroRows::Names(Macros());
    return names;
}

QStringList TestMacroList::EventTexts() const
{
    return EventRows::Texts(Events());
}

// The centre of the named row in viewport coordinates, the point used for left clicks and right
// presses.
QPoint TestMacroList::ItemCenter(const QString &name) const
{
    return MacroRows::CenterOf(Macros(), name);
}

void TestMacroList::ClickMacro(const QString &name)
{
    // A left click at the row's centre makes that macro current and loads its events and loop
    // mode.
    QTest::mouseClick(Macros()->viewport(), Qt::LeftButton, {}, ItemCenter(name));
}

void TestMacroList::RightPress(const QPoint &onViewport)
{
    QWidget *viewport = Macros()->viewport();
    QWindow *window = m_page->windowHandle();
    // Mouse events sent to the QWindow take window coordinates. The viewport point is therefore
    // mapped to the page, which is the top-level widget here.
    const QPoint inWindow = viewport->mapTo(m_page.get(), onViewport);
    // A menu or modal dialog opened by the press runs its own event loop inside this call. Tests
    // therefore arm a timer or a ModalScript beforehand to close it, or the call never returns.
    QTest::mousePress(window, Qt::RightButton, {}, inWindow);
    QTest::mouseRelease(window, Qt::RightButton, {}, inWindow);
}

// ---- the name dialog ------------------------------------------------------------------------

void TestMacroList::nameRuleAsTyped_data()
{
    // A "paste:" entry has its prefix cut off. The rest goes to the clipboard and is pasted with
    // Ctrl+V.
    QTest::addColumn<QStringList>("typed");  // each entry typed key by key; "paste:" entries pasted
    QTest::addColumn<QStringList>("shown");  // the line after each entry
    const QString cjk = QString::fromUtf8("宏");
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // four UTF-8 bytes, a surrogate pair
    // A blank typed as the last character is dropped at once. After "ab" then " ", the line is
    // still "ab", and "c" then makes it "abc".
    QTest::newRow("blank typed at the end goes") << QStringList{"ab", " ", "c"} << QStringList{"ab", "ab", "abc"};
    // Blanks inside a pasted text are kept.
    QTest::newRow("pasted blanks stay") << QStringList{"paste:a b c"} << QStringList{"a b c"};
    // A paste that ends in a blank loses every blank, not only the last one: "a b " shows as "ab".
    QTest::newRow("pasted text ending in a blank") << QStringList{"paste:a b "} << QStringList{"ab"};
    // Thirty ASCII characters take 30 bytes, the limit, so the 31st key adds nothing.
    QTest::newRow("31st character dropped") << QStringList{QString(30, 'a'), "b"}
                                            << QStringList{QString(30, 'a'), QString(30, 'a')};
    // 宏 is three UTF-8 bytes, so ten of them take 30 bytes. An eleventh would need 33, so it is
    // dropped.
    QTest::newRow("CJK: ten fit") << QStringList{cjk.repeated(11)} << QStringList{cjk.repeated(10)};
    // Slash and backslash are dropped whether they come first or last in an entry.
    QTest::newRow("slash and backslash dropped") << QStringList{"a/b", "\\c"} << QStringList{"ab", "abc"};
    // Tab, newline and DEL are dropped from a paste, and the printable letters around them stay.
    QTest::newRow("pasted control characters dropped") << QStringList{"paste:a\tb\nc\x7f"} << QStringList{"abc"};
    // Each face is four bytes. Seven take 28, and an eighth would need 32, so the whole eighth
    // face goes rather than one of its two UTF-16 halves.
    QTest::newRow("never half a surrogate pair") << QStringList{"paste:" + face.repeated(8)}
                                                 << QStringList{face.repeated(7)};
}

void TestMacroList::nameRuleAsTyped()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);
    // The dialog is only shown, not exec'd, so typing and checking can go on in this function.
    QuestionDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestSupport::kHangGuardMs));
    auto *line = dialog.findChild<QLineEdit *>("lineEdit");
    for (int i = 0; i < typed.size(); ++i) {
        // A paste reaches the line edit as one insert, unlike typed keys, so the rows can tell the
        // rule for pasted text from the rule for typed text.
        if (typed[i].startsWith("paste:")) {
            QApplication::clipboard()->setText(typed[i].mid(6));
            QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        } else {
            Type(line, typed[i]);
        }
        // The line is checked after every entry, not only at the end. This proves each filtered
        // step, such as the dropped trailing blank, on its own.
        QCOMPARE(line->text(), shown[i]);
        // Whatever was filtered out, the cursor ends up after the last character.
        QCOMPARE(line->cursorPosition(), line->text().size());
    }
}

void TestMacroList::nameDialogAnswers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");  // a child to click, or empty for Escape
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("result");
    // As the rows use them, NewHong confirms, NewHong_2 cancels and CloseButton closes. Every way
    // out except a confirmed, valid name leaves resultText empty.
    QTest::newRow("OK") << "m1" << "NewHong" << true << "m1";
    // Confirming an empty line still closes the dialog, with an empty result.
    QTest::newRow("OK with nothing") << "" << "NewHong" << true << "";
    QTest::newRow("Cancel") << "m1" << "NewHong_2" << true << "";
    QTest::newRow("close button") << "m1" << "CloseButton" << true << "";
    QTest::newRow("Escape") << "m1" << "" << true << "";
    // Names the folder listing would hide or rename at the next start.
    QTest::newRow("OK with xml") << "myxml" << "NewHong" << false << "";
    QTest::newRow("OK with .ini") << "a.ini" << "NewHong" << false << "";
    QTest::newRow("OK with a leading dot") << ".m" << "NewHong" << false << "";
}

void TestMacroList::nameDialogAnswers()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(QString, result);
    QuestionDialog dialog;
    bool stillOpen = false;
    QString selected;
    // Records each notice opened during exec and answers an UpDateWarning with NewHong. The
    // QuestionDialog itself is driven by the script below.
    TestSupport::ModalWatcher notices({{"UpDateWarning", "NewHong"}}, {"QuestionDialog"});
    // The ModalScript runs its functions, in order, on the modals as they open, and records each
    // modal's class in seen.
    ModalScript script({[&](QWidget *modal) {
        auto *line = modal->findChild<QLineEdit *>("lineEdit");
        QTest::keyClicks(line, typed);
        TestSupport::AnswerModal(modal, answer);
        // The dialog is checked right after the answer: a refused name leaves it visible.
        stillOpen = modal->isVisible();
        // A refused name stays in the line, fully selected, so the user can type over it.
        selected = line->selectedText();
        // A dialog still open is cancelled, so exec returns and the test can go on.
        if (stillOpen)
            TestSupport::AnswerModal(modal, "NewHong_2");
    }});
    // exec blocks here until the script closes the dialog.
    dialog.exec();
    QCOMPARE(script.seen, QStringList{"QuestionDialog"});
    QCOMPARE(stillOpen, !closes);
    if (!closes) {
        QCOMPARE(selected, typed);
        // The rule the name breaks is told.
        QCOMPARE(notices.Classes(), QStringList{"UpDateWarning"});
        QCOMPARE(notices.seen.first().text, Text("Question", "NameRefused"));
        QVERIFY(!notices.seen.first().text.isEmpty());
    } else {
        QVERIFY(notices.seen.isEmpty());
    }
    QCOMPARE(dialog.resultText, result);
}

void TestMacroList::nameDialogLooksLikeTheNotices()
{
    QuestionDialog dialog;
    const Qt::WindowFlags notice = NoticeDialog::NoticeWindowFlags();
    // The dialog carries every flag that NoticeDialog gives its windows, and may carry more.
    QCOMPARE(dialog.windowFlags() & notice, notice);
    // It has a fixed size of 300 by 140, since its minimum and maximum sizes are equal.
    QCOMPARE(dialog.size(), QSize(300, 140));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // Every picture that the dialog's style sheets name must exist on disk. The check below also
    // makes sure at least five are named, so an empty list cannot pass.
    for (const QString &picture : TestSupport::PicturesNamed(&dialog))
        QVERIFY2(QFile::exists(picture), qPrintable(picture));
    QVERIFY(TestSupport::PicturesNamed(&dialog).size() >= 5);

    auto *label = dialog.findChild<QLabel *>("label");
    // For language 0 and then language 4, the language is stored and announced, and the dialog
    // must follow it.
    for (int language : {0, 4}) {
        MacroIni::GetInstance()->SetValue("Language", "Language", QString::number(language));
        PostMsg::GetInstance()->EmitChangeLanguage(language);
        // SetLabelMode switches the label between its two texts: mode 0 shows tag label, mode 1
        // shows tag label_2.
        dialog.SetLabelMode(0);
        QCOMPARE(label->text(), Text("Question", "label"));
        dialog.SetLabelMode(1);
        QCOMPARE(label->text(), Text("Question", "label_2"));
        QCOMPARE(dialog.findChild<QToolButton *>("NewHong")->text(), Text("Question", "NewHong"));
        QCOMPARE(dialog.findChild<QToolButton *>("NewHong_2")->text(), Text("Question", "NewHong_2"));
        QVERIFY(!label->text().isEmpty());
    }
}

// ---- New, Rename, Delete -------------------------------------------------------------------

void TestMacroList::newMacroMakesAnEmptyFile()
{
    // A macro with three events and ReUntilLoose is shown first. The checks after New then prove
    // the view was reset rather than left alone.
    WriteMacro("a", kAClick);
    MakePage();
    ClickMacro("a");
    QCOMPARE(EventTexts().size(), 3);
    QVERIFY(Child<QCheckBox>("ReUntilLoose")->isChecked());
    // HubSignals records the page's outgoing signals. New must emit none.
    HubSignals hub;

    // The name dialog is answered with m1, confirmed.
    ModalScript script({TypeAndConfirm("m1")});
    QTest::mouseClick(Child<QToolButton>("NewHong"), Qt::LeftButton);

    QCOMPARE(script.seen, QStringList{"QuestionDialog"});
    // The new macro's file exists and is empty, without even a loop line.
    QCOMPARE(ReadFile(MacroPath("m1")), QByteArray());
    // The new name is sorted into the list and made current.
    QCOMPARE(MacroNames(), (QStringList{"a", "m1"}));
    QCOMPARE(MacroRows::Current(Macros()), QString("m1"));
    QCOMPARE(EventTexts(), QStringList());
    // An empty macro shows as ReNumber with a count of 1.
    QVERIFY(Child<QCheckBox>("ReNumber")->isChecked());
    QCOMPARE(Child<QSpinBox>("NumberEdit")->value(), 1);
    QVERIFY(m_page->LoopChanged());  // the loop box changed from the one shown before
    QCOMPARE(hub.Emitted(), QStringList());
    // The macro shown before New keeps its file unchanged.
    QCOMPARE(ReadFile(MacroPath("a")), kAClick);
}

void TestMacroList::newRefusesATakenName_data()
{
    QTest::addColumn<QString>("taken");  // how "m1" is taken before New
    QTest::addColumn<QStringList>("dialogs");
    const QStringList same{"QuestionDialog", "SameMacro"};
    // No macro of the name is listed: not "already there", but not made either.
    const QStringList notMade{"QuestionDialog", "UpDateWarning"};
    // A real m1.ini is listed, so New reports SameMacro.
    QTest::newRow("listed") << "listed" << same;
    // m1.ini is a link to a file outside the folder. It is not listed, so New shows UpDateWarning
    // instead of SameMacro.
    QTest::newRow("link to a file") << "link" << notMade;
    // A dangling link also takes the name without being listed.
    QTest::newRow("link to nothing") << "dangling" << notMade;
    // Put in the folder by hand after the list was read: listed before the notice.
    QTest::newRow("hidden from the list by a later change") << "late file" << same;
}

// A name is refused as taken only when the list shows a macro of it; any
// entry of the name in the folder keeps it from being made, and nothing of it
// is emptied or followed.
void TestMacroList::newRefusesATakenName()
{
    QFETCH(QString, taken);
    QFETCH(QStringList, dialogs);
    // The file the "link" row points to. Its bytes must stay kAClick, which proves nothing was
    // written through the link.
    const QString target = TestSupport::BaseFolder() + "/target.ini";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kAClick);
    }
    if (taken == "listed")
        WriteMacro("m1", kAClick);
    else if (taken == "link")
        QVERIFY(QFile::link(target, MacroPath("m1")));
    else if (taken == "dangling")
        QVERIFY(QFile::link(MacroFolder() + "/nowhere", MacroPath("m1")));
    MakePage();
    if (taken == "late file")
        WriteMacro("m1", kAClick);
    // The list and the folder entries are taken before New. QDir::System also lists broken links,
    // so the dangling row's entry is counted.
    const QStringList listed = MacroNames();
    const QStringList entries = QDir(MacroFolder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    HubSignals hub;

    // The second function answers the notice that follows, whichever class it is, with NewHong.
    ModalScript script({TypeAndConfirm("m1"), Click("NewHong")});
    QTest::mouseClick(Child<QToolButton>("NewHong"), Qt::LeftButton);

    QCOMPARE(script.seen, dialogs);
    // Only the "late file" row gains m1 in the list, because the page read the folder again.
    QCOMPARE(MacroNames(), taken == "late file" ? QStringList(listed) << "m1" : listed);
    // The folder entries are exactly the same afterwards: nothing was created, removed or
    // replaced.
    QCOMPARE(QDir(MacroFolder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), entries);
    QCOMPARE(ReadFile(target), kAClick);
    // For the link rows, m1.ini is the link itself and is not read here. The target check above
    // covers it.
    if (taken != "link" && taken != "dangling")
        QCOMPARE(ReadFile(MacroPath("m1")), kAClick);
    QCOMPARE(hub.Emitted(), QStringList());
}

void TestMacroList::renameMovesTheFileFirst_data()
{
    QTest::addColumn<QString>("newName");
    // An empty obstacle means the rename is not blocked.
    QTest::addColumn<QString>("obstacle");  // what stands in the way, if anything
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("free name") << "m2" << "" << QStringList{"QuestionDialog"} << true;
    // Renaming a macro to its own name is refused like any taken name.
    QTest::newRow("its own name") << "m1" << "" << QStringList{"QuestionDialog", "SameMacro"} << false;
    QTest::newRow("another macro's name") << "b" << "" << QStringList{"QuestionDialog", "SameMacro"} << false;
    // Not listed, yet in the way; and a rename that cannot move the file: told.
    QTest::newRow("a folder m2.ini") << "m2" << "folder" << QStringList{"QuestionDialog", "UpDateWarning"} << false;
    // m1.ini is removed after m1 was selected, so there is no file to move, and the user gets
    // UpDateWarning.
    QTest::newRow("its file is gone") << "m2" << "no file" << QStringList{"QuestionDialog", "UpDateWarning"}
                                      << false;
    // An empty newName means the dialog is cancelled with NewHong_2.
    QTest::newRow("cancelled") << "" << "" << QStringList{"QuestionDialog"} << false;
}

void TestMacroList::renameMovesTheFileFirst()
{
    QFETCH(QString, newName);
    QFETCH(QString, obstacle);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, renamed);
    WriteMacro("m1", kAClick);
    WriteMacro("b", "1\n");
    MakePage();
    // RenameMacro acts on the current macro, so m1 is selected first.
    ClickMacro("m1");
    if (obstacle == "folder")
        QVERIFY(QDir(MacroFolder()).mkdir("m2.ini"));
    if (obstacle == "no file")
        QVERIFY(QFile::remove(MacroPath("m1")));
    // A rename, whether it succeeds or not, leaves the shown events as they were.
    const QStringList shownEvents = EventTexts();
    HubSignals hub;

    ModalScript script({newName.isEmpty() ? Click("NewHong_2") : TypeAndConfirm(newName), Click("NewHong")});
    // RenameMacro is called directly. Its dialogs run modally inside the call.
    m_page->RenameMacro();

    QCOMPARE(script.seen, dialogs);
    QCOMPARE(EventTexts(), shownEvents);
    if (renamed) {
        // The new name is sorted into the list and stays current.
        QCOMPARE(MacroNames(), (QStringList{"b", "m2"}));
        QCOMPARE(MacroRows::Current(Macros()), QString("m2"));
        QVERIFY(!QFile::exists(MacroPath("m1")));
        QCOMPARE(ReadFile(MacroPath("m2")), kAClick);
        // Only a successful move emits SigMacroRename, with the old name then the new name.
        QCOMPARE(hub.Emitted(), QStringList{"SigMacroRename"});
        QCOMPARE(hub.Arguments("SigMacroRename"), (QList<QVariant>{"m1", "m2"}));
    } else {
        QCOMPARE(MacroNames(), (QStringList{"b", "m1"}));
        QCOMPARE(MacroRows::Current(Macros()), QString("m1"));
        // A refused rename leaves m1.ini as it was, except in the row that removed it on purpose.
        if (obstacle != "no file")
            QCOMPARE(ReadFile(MacroPath("m1")), kAClick);
        // The blocking folder is still there, and otherwise no m2.ini was created.
        QVERIFY(obstacle == "folder" ? QFileInfo(MacroPath("m2")).isDir() : !QFile::exists(MacroPath("m2")));
        QCOMPARE(hub.Emitted(), QStringList());
    }
}

void TestMacroList::deleteRemovesTheFileFirst_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("deleted");
    // The answer NewHong confirms the DeleteConfirm dialog.
    QTest::newRow("confirmed") << "" << QStringList{"DeleteConfirm"} << true;
    // A file already gone still counts as deleted: the macro leaves the list and the signal is
    // emitted.
    QTest::newRow("file already gone") << "no file" << QStringList{"DeleteConfirm"} << true;
    QTest::newRow("not confirmed") << "not confirmed" << QStringList{"DeleteConfirm"} << false;
    // The user is told, as of a save that cannot be written.
    QTest::newRow("file cannot go") << "folder" << QStringList{"DeleteConfirm", "UpDateWarning"} << false;
    // With no macro selected, Delete opens no dialog at all.
    QTest::newRow("nothing selected") << "no selection" << QStringList() << false;
}

void TestMacroList::deleteRemovesTheFileFirst()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, deleted);
    // Macros a and z surround m1, so deleting it leaves rows on both sides.
    WriteMacro("a", "1\n");
    WriteMacro("m1", kAClick);
    WriteMacro("z", "1\n");
    MakePage();
    if (situation != "no selection")
        ClickMacro("m1");
    if (situation == "no file" || situation == "folder")
        QVERIFY(QFile::remove(MacroPath("m1")));
    // A non-empty folder named m1.ini cannot be removed as a file, so the delete fails.
    if (situation == "folder") {
        QVERIFY(QDir(MacroFolder()).mkpath("m1.ini/inside"));
    }
    const QStringList shownEvents = EventTexts();
    HubSignals hub;

    // CloseButton declines the confirmation. The second function answers a following notice with
    // NewHong.
    ModalScript script({Click(situation == "not confirmed" ? "CloseButton" : "NewHong"), Click("NewHong")});
    // The confirmation and any notice of Delete run modal inside the click.
    QTest::mouseClick(Child<QToolButton>("DeleteHong"), Qt::LeftButton);

    QCOMPARE(script.seen, dialogs);
    if (deleted) {
        QCOMPARE(MacroNames(), (QStringList{"a", "z"}));
        // After a delete no row is current, and the event list is emptied.
        QCOMPARE(MacroRows::CurrentRow(Macros()), -1);
        QCOMPARE(EventTexts(), QStringList());
        QVERIFY(!QFileInfo::exists(MacroPath("m1")));
        // SigDeleteMacroButton carries the caption prefix followed by the name, so with the
        // language 0 prefix P it carries P + "m1".
        QCOMPARE(hub.Emitted(), QStringList{"SigDeleteMacroButton"});
        QCOMPARE(hub.Arguments("SigDeleteMacroButton"),
                 QList<QVariant>{m_page->MacroCaptionPrefix() + "m1"});
        // The prefix is checked to be non-empty, so the argument check above cannot pass on a bare
        // name.
        QVERIFY(!m_page->MacroCaptionPrefix().isEmpty());
    } else {
        QCOMPARE(MacroNames(), (QStringList{"a", "m1", "z"}));
        QCOMPARE(EventTexts(), shownEvents);
        QCOMPARE(hub.Emitted(), QStringList());
        // In the folder row, m1.ini is the folder, so it is not read.
        if (situation != "folder")
            QCOMPARE(ReadFile(MacroPath("m1")), kAClick);
    }
}

void TestMacroList::newAndDeleteWaitForTheRecording()
{
    WriteMacro("m1", kAClick);
    MakePage();
    ClickMacro("m1");
    // While a recording runs, New and Delete must not act.
    g_MacroRecording = 1;
    HubSignals hub;
    QString pleaseStop;
    // The expected notice text is read from element EXEIsRun in language 0.
    LanguageReader("EXEIsRun", {{"PleaseStop", StoreTarget(&pleaseStop)}}).Load(0);
    QVERIFY(!pleaseStop.isEmpty());

    // Each button opens an ExeIsRun notice whose label reads PleaseStop. The notice is answered
    // with NewHong.
    for (const char *button : {"NewHong", "DeleteHong"}) {
        QString shown;
        ModalScript script({[&shown](QWidget *modal) {
            shown = modal->findChild<QLabel *>("label")->text();
            TestSupport::AnswerModal(modal, "NewHong");
        }});
        QTest::mouseClick(Child<QToolButton>(button), Qt::LeftButton);
        QCOMPARE(script.seen, QStringList{"ExeIsRun"});
        QCOMPARE(shown, pleaseStop);
    }
    // Neither button changed the list, the files or the signals.
    QCOMPARE(MacroNames(), QStringList{"m1"});
    QCOMPARE(ReadFile(MacroPath("m1")), kAClick);
    QCOMPARE(QDir(MacroFolder()).entryList(QDir::Files), QStringList{"m1.ini"});
    QCOMPARE(hub.Emitted(), QStringList());
}

// The menu acts on the current macro; a right press makes the pressed macro
// current and shown before the menu opens, so what the menu does and what a
// later Save writes concern the macro on screen.
void TestMacroList::rightPressLoadsTheMacroBeforeTheMenu()
{
    WriteMacro("m1", kAClick);
    WriteMacro("m2", "253\n0x05 1 0\n");
    MakePage();
    ClickMacro("m1");
    QCOMPARE(EventTexts().size(), 3);

    QStringList eventsWhenMenuOpened;
    QString currentWhenMenuOpened;
    bool loopWhenMenuOpened = false;
    // The timer fires inside the menu's event loop, after RightPress opened it. It samples the
    // page while the menu is up, then closes the menu so RightPress can return.
    QTimer::singleShot(0, this, [&] {
        // WaitFor polls until a QMenu is the active popup, so the sampling never happens before
        // the menu exists.
        QVERIFY(TestSupport::WaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
        eventsWhenMenuOpened = EventTexts();
        currentWhenMenuOpened = MacroRows::Current(Macros());
        loopWhenMenuOpened = Child<QCheckBox>("ReUntil")->isChecked();
        QApplication::activePopupWidget()->close();
    });
    RightPress(ItemCenter("m2"));

    QCOMPARE(currentWhenMenuOpened, QString("m2"));
    // The pressed row is selected as well as current, not merely current.
    QVERIFY(Macros()->selectionModel()->isSelected(Macros()->currentIndex()));
    QCOMPARE(eventsWhenMenuOpened, QStringList{"B"});
    QVERIFY(loopWhenMenuOpened);
    // Loading m2 by a right press is not an edit, so Save stays disabled.
    QVERIFY(!Child<QToolButton>("Save")->isEnabled());
}

void TestMacroList::contextMenuEntries_data()
{
    QTest::addColumn<bool>("onItem");
    QTest::addColumn<QStringList>("tags");  // the entries' texts by their tags of element Macro
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("opens");  // the dialog the chosen entry opens
    // On an item the menu has four entries; elsewhere it has two. Key5 is the last entry in both,
    // and chosen indexes into these lists.
    const QStringList onItem{"Key1", "Key2", "Key3", "Key5"};
    const QStringList elsewhere{"Key4", "Key5"};
    QTest::newRow("item: export") << true << onItem << 0 << "QFileDialog";
    QTest::newRow("item: rename") << true << onItem << 1 << "QuestionDialog";
    QTest::newRow("item: delete") << true << onItem << 2 << "DeleteConfirm";
    QTest::newRow("item: import") << true << onItem << 3 << "QFileDialog";
    QTest::newRow("elsewhere: new") << false << elsewhere << 0 << "QuestionDialog";
    QTest::newRow("elsewhere: import") << false << elsewhere << 1 << "QFileDialog";
}

void TestMacroList::contextMenuEntries()
{
    QFETCH(bool, onItem);
    QFETCH(QStringList, tags);
    QFETCH(int, chosen);
    QFETCH(QString, opens);
    WriteMacro("m1", kAClick);
    MakePage();

    QStringList texts;
    // The timer reads every entry's text, then triggers the chosen one by making it active and
    // pressing Return.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(TestSupport::WaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *action : menu->actions())
            texts << action->text();
        menu->setActiveAction(menu->actions().value(chosen));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The dialog the chosen entry opens is closed with Escape, so it changes nothing.
    ModalScript script({Click(QString())});  // Escape
    // This point lies five pixels above the viewport's bottom edge, below the single row, so the
    // press hits no item.
    const QPoint below(Macros()->viewport()->width() / 2, Macros()->viewport()->height() - 5);
    RightPress(onItem ? ItemCenter("m1") : below);

    QStringList expected;
    for (const QString &tag : tags)
        expected << Text("Macro", qPrintable(tag));
    QCOMPARE(texts, expected);
    // The chosen entry's dialog may open only after the menu has gone, so the test waits until the
    // script has seen it.
    QVERIFY(TestSupport::WaitFor([&] { return !script.seen.isEmpty(); }));
    QCOMPARE(script.seen, QStringList{opens});
    // Escaping the dialog leaves m1 as the only macro.
    QCOMPARE(MacroNames(), QStringList{"m1"});
}

// Thirty macros leave the list no empty area to press; Import is on the
// item menu all the same.
void TestMacroList::fullListOffersImportOnItsItems()
{
    // The names run from "macro 01" to "macro 30". The two-digit padding keeps name order equal to
    // number order.
    for (int i = 1; i <= 30; ++i)
        WriteMacro(QString("macro %1").arg(i, 2, 10, QLatin1Char('0')), kAClick);
    MakePage();
    QListView *list = Macros();
    // The last row reaches the viewport's bottom edge or beyond, so no empty area is left to
    // press.
    QVERIFY(list->visualRect(list->model()->index(MacroRows::Count(list) - 1, 0)).bottom()
            >= list->viewport()->height());

    QStringList texts;
    QTimer::singleShot(0, this, [&] {
        QVERIFY(TestSupport::WaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *action : menu->actions())
            texts << action->text();
        // The last entry, Import, is highlighted for the screenshot.
        menu->setActiveAction(menu->actions().constLast());
        // The page and the open menu are captured into one image before the menu closes.
        const QImage shot = TestSupport::WithPopup(m_page.get(), menu);
        menu->close();
        QVERIFY(TestSupport::SaveShot(shot, "macro-list-30-item-menu.png"));
    });
    // Row 12 is a row in the middle of the list.
    RightPress(ItemCenter("macro 12"));

    // The fourth entry of the item menu is Import, the Key5 text.
    QCOMPARE(texts.value(3), Text("Macro", "Key5"));
}

void TestMacroList::linkedFolderIsToldAndNotUsed_data()
{
    QTest::addColumn<QString>("act");
    // There is one row per act, and each must be refused the same way.
    for (const char *act : {"New", "Save", "Rename", "Delete", "the list's menu", "Import"})
        QTest::newRow(act) << QString::fromLatin1(act);
}

// The macro folder becomes a link to a folder of the user's while a macro is
// shown with an edit not saved: each act on the folder says why it cannot
// be used, and nothing behind the link is listed, read or changed.
void TestMacroList::linkedFolderIsToldAndNotUsed()
{
    QFETCH(QString, act);
    WriteMacro("m1", kAClick);
    MakePage();
    ClickMacro("m1");
    // Clicking ReUntil makes an edit that is not saved, so Save is enabled and the Save row has
    // something to write.
    QTest::mouseClick(Child<QCheckBox>("ReUntil"), Qt::LeftButton);
    QVERIFY(Child<QToolButton>("Save")->isEnabled());
    // A folder outside the base folder holds an m1.ini with bytes other than kAClick, plus a
    // non-macro file. Neither may be read, changed or joined by new files.
    QTemporaryDir user;
    QVERIFY(QDir().mkpath(user.filePath("macros")));
    QVERIFY(WholeFileWritten(user.filePath("macros/m1.ini"), "253\n0x05 1 0\n"));
    QVERIFY(WholeFileWritten(user.filePath("macros/notes.txt"), "notes\n"));
    // The macro folder itself is replaced by a link to that folder.
    QVERIFY(QDir(MacroFolder()).removeRecursively());
    QVERIFY(QFile::link(user.filePath("macros"), MacroFolder()));
    HubSignals hub;

    // Records every notice and answers it with NewHong.
    TestSupport::ModalWatcher notices({}, {}, "NewHong");
    if (act == "New")
        QTest::mouseClick(Child<QToolButton>("NewHong"), Qt::LeftButton);
    else if (act == "Save")
        QTest::mouseClick(Child<QToolButton>("Save"), Qt::LeftButton);
    else if (act == "Rename")
        m_page->RenameMacro();
    else if (act == "Delete")
        QTest::mouseClick(Child<QToolButton>("DeleteHong"), Qt::LeftButton);
    else if (act == "the list's menu") {
        // A menu that opened instead is closed, so the press returns.
        QTimer::singleShot(0, this, [&] {
            // This waits for either a notice or a menu. If a menu opened instead of the notice, it
            // is closed so the press returns and the check below fails.
            TestSupport::WaitFor([&] { return !notices.seen.isEmpty() || QApplication::activePopupWidget(); });
            if (QWidget *menu = QApplication::activePopupWidget())
                menu->close();
        });
        // The press lands below the only row, on the list's empty area.
        RightPress(QPoint(Macros()->viewport()->width() / 2, Macros()->viewport()->height() - 5));
    } else
        m_page->InPortMacro();
    // The notice may open after the act returns, so the test waits for it.
    QVERIFY(TestSupport::WaitFor([&] { return !notices.seen.isEmpty(); }));
    QVERIFY(!QApplication::activePopupWidget());

    // The expected text is the Refused message of element MacroFolder, filled with the macro
    // folder path and the base folder path, both as MouseNotices::PathText gives them.
    const QString told = Text("MacroFolder", "Refused")
                             .arg(MouseNotices::PathText(MacroFolder()), MouseNotices::PathText(TestSupport::BaseFolder()));
    QCOMPARE(notices.Classes(), QStringList{"UpDateWarning"});
    QCOMPARE(notices.seen.first().text, told);
    QVERIFY(told.contains(MouseNotices::PathText(MacroFolder())));
    QCOMPARE(hub.Emitted(), QStringList());
    // The unsaved edit is kept: Save is still enabled.
    QCOMPARE(Child<QToolButton>("Save")->isEnabled(), true);
    // The user's m1.ini keeps its bytes, and no file was added or removed behind the link.
    QCOMPARE(ReadFile(user.filePath("macros/m1.ini")), QByteArray("253\n0x05 1 0\n"));
    QCOMPARE(QDir(user.filePath("macros")).entryList(QDir::Files), (QStringList{"m1.ini", "notes.txt"}));
    // The page left the link in place; cleanup removes it.
    QVERIFY(QFileInfo(MacroFolder()).isSymLink());

    // Listed again, the list holds nothing from behind the link.
    m_page.reset();
    // A new page lists the linked folder as empty, showing none of the user's files.
    MakePage();
    QCOMPARE(MacroNames(), QStringList());
}

VOGM_TEST_MAIN(TestMacroList)
#include "tst_macrolist.moc"
