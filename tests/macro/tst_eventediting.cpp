// Editing a macro's events on the real page: the event menu, Amend and
// DeleteKey, with the single-key and delay dialogs answered through their own
// widgets (keys go to the single-key dialog's window). Lists are written as
// "A↓" (press), "A↑" (release) and "10ms"; "L" stands for the left mouse
// button's name.

#include "adddelaytime.h"
#include "addkey.h"
#include "globals.h"
#include "keynames.h"
#include "languagereader.h"
#include "macro.h"
#include "macroini.h"
#include "noticedialog.h"
#include "notices.h"
#include "eventrows.h"
#include "macrorows.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {

// The arrows that mark a press and a release in the list notation; ShownEvents picks the down
// arrow for an event of type 0 and the up arrow otherwise.
const QString kDown = QStringLiteral("\u2193");
const QString kUp = QStringLiteral("\u2191");

// init deletes and recreates this folder before every test, so the page lists only the macros that
// test writes.
QString MacroFolder()
{
    return TestSupport::BaseFolder() + "/usersetting/MacroPage";
}

// Only "L" is mapped, to the left button's shown name; every other name, such as "A", is used as
// it stands.
QString ShownName(const QString &name)
{
    return name == "L" ? g_MouseLeftName : name;
}

// One line of a macro file for an item in the notation above.
QString FileLine(const QString &item)
{
    // Delay items such as "10ms" go into the file unchanged.
    if (item.endsWith("ms"))
        return item;
    // chopped(1) drops the arrow, so "A↓" becomes "A" and "L↑" becomes the left button's name.
    const QString name = ShownName(item.chopped(1));
    // The key's hex codes, separated by spaces, then " 0" for a press or " 1" for a release. This
    // is the inverse of ShownEvents, so a written list reads back identically.
    return Macro::KeyNameToHexCode(name).join(' ') + (item.endsWith(kDown) ? " 0" : " 1");
}

// The file starts with a line holding 1, then one line per item. An open failure or a short write
// ends the run, because a partial file would make every later comparison meaningless.
void WriteMacro(const QString &name, const QStringList &items)
{
    QString text = "1\n";
    for (const QString &item : items)
        text += FileLine(item) + '\n';
    QFile file(MacroFolder() + "/" + name + ".ini");
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// Builds `count` key events alternating press and release, with "10ms" between neighbours, so
// 2*count-1 items in all. Keys 0 and 1 give A↓ and A↑, keys 2 and 3 give B↓ and B↑, and the letter
// wraps back to A after 52 keys. Keys(3) gives A↓, 10ms, A↑, 10ms, B↓.
QStringList Keys(int count)
{
    QStringList items;
    for (int key = 0; key < count; ++key) {
        if (key > 0)
            items << "10ms";
        items << QString(QChar('A' + key / 2 % 26)) + (key % 2 ? kUp : kDown);
    }
    return items;
}

// Reads the "PleaseStop" text of the "EXEIsRun" section for language 0, which init sets, so the
// notice's label can be compared with it.
QString PleaseStopText()
{
    QString text;
    LanguageReader("EXEIsRun", {{"PleaseStop", StoreTarget(&text)}}).Load(0);
    return text;
}

// What a modal window was and where it stood.
struct Shown {
    // The modal's class name; AnswerNext stores "nothing" here when no modal appeared.
    QString className;
    // The text of the modal's child "label", or empty if it has none.
    QString label;
    QPoint pos;
    // Where NoticePosition puts a window of this size for the page; tests compare it with pos.
    QPoint expected;
};

}  // namespace

// Each test writes a macro file, builds a fresh page, selects the macro and an event, acts through
// the menu or a button, then checks the events shown and the page's state. Modal windows are
// answered by AnswerNext, which is armed before the click that opens them.
class TestEventEditing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editsKeepTheListAlternating_data();
    void editsKeepTheListAlternating();
    void cancelledDialogsChangeNothing_data();
    void cancelledDialogsChangeNothing();
    void eventsStopAtSeventyKeys_data();
    void eventsStopAtSeventyKeys();
    void amendAndDeleteRefuseWhileRecording();
    void menuWithoutMacroChangesNothing();

private:
    void MakePage();
    // Looks a child up by object name and ends the run if it is missing, so a renamed widget fails
    // loudly instead of crashing on null.
    template <typename T>
    T *Child(const char *name) const
    {
        T *child = m_page->findChild<T *>(name);
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QListView *Events() const { return Child<QListView>("listWidgetKey"); }
    QComboBox *Menu() const { return Child<QComboBox>("ChooseEvent"); }
    QToolButton *SaveButton() const { return Child<QToolButton>("Save"); }
    QStringList ShownEvents() const;
    void SelectMacro(const QString &name);
    void SelectEvent(int row);
    // `answer` as for AnswerNext; null when no modal window is expected.
    void ChooseFromMenu(int index, const QString &answer = QString());
    // Answers the next modal window: a key name for the single-key dialog
    // (typed on its window), a number for the delay dialog, "" for Cancel,
    // "OK" for a notice.
    void AnswerNext(const QString &answer);
    void Act(const QString &action, const QString &answer);

    // Reset in cleanup, so no page, selection or unsaved edit carries over to the next test.
    std::unique_ptr<Macro> m_page;
    // Filled by AnswerNext's callback, one entry per answered modal, and cleared in init. Tests
    // compare its size with the number of windows they expect.
    QList<Shown> m_shown;
};

void TestEventEditing::init()
{
    QDir(MacroFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFolder()));
    MacroIni::GetInstance()->SetValue("Language", "Language", "0");
    // Recording is cleared here and in cleanup, because amendAndDeleteRefuseWhileRecording sets it
    // and the page refuses edits while it is set.
    g_MacroRecording = 0;
    m_shown.clear();
}

void TestEventEditing::cleanup()
{
    m_page.reset();
    g_MacroRecording = 0;
}

void TestEventEditing::MakePage()
{
    m_page = std::make_unique<Macro>();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get(), TestSupport::kHangGuardMs));
}

// Turns the list rows back into the notation. Any row text containing "ms" counts as a delay and
// is kept verbatim; for other rows, the left button's name becomes "L" and type 0 becomes a press.
QStringList TestEventEditing::ShownEvents() const
{
    QStringList items;
    for (int row = 0; row < EventRows::Count(Events()); ++row) {
        const MacroItem item = EventRows::Item(Events(), row);
        if (item.text.contains("ms")) {
            items << item.text;
            continue;
        }
        const QString name = item.text == g_MouseLeftName ? QString("L") : item.text;
        items << name + (item.type == 0 ? kDown : kUp);
    }
    return items;
}

void TestEventEditing::SelectMacro(const QString &name)
{
    auto *macros = Child<QListView>("listWidgetHong");
    MacroRows::Click(macros, name);
}

void TestEventEditing::SelectEvent(int row)
{
    // A negative row leaves no event selected, as in the "delete empties a short list" row.
    if (row < 0)
        return;
    QVERIFY(row < EventRows::Count(Events()));
    EventRows::ClickRow(Events(), row);
    // Confirms that the click actually made the row current before the action relies on it.
    QCOMPARE(EventRows::CurrentRow(Events()), row);
}

// Opens the menu's popup and clicks the item, as a user chooses it.
void TestEventEditing::ChooseFromMenu(int index, const QString &answer)
{
    QComboBox *menu = Menu();
    menu->showPopup();
    QAbstractItemView *view = menu->view();
    // The popup must be exposed before its item rectangles are valid for clicking.
    QVERIFY(QTest::qWaitForWindowExposed(view->window(), TestSupport::kHangGuardMs));
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    // A null answer arms nothing. An empty one still arms a Cancel, so callers must pass QString()
    // when no modal will open.
    if (!answer.isNull())
        AnswerNext(answer);
    // The answer is armed before this click because a dialog opened by it runs its own event loop
    // and blocks until closed.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
}

void TestEventEditing::AnswerNext(const QString &answer)
{
    // The zero timer fires once the event loop turns, which happens inside the modal window's
    // loop, so the window exists by then.
    QTimer::singleShot(0, this, [this, answer] {
        const bool appeared = TestSupport::WithModal([this, answer](QWidget *modal) {
            // The key and delay dialogs use the offsets -50, -70 for NoticePosition; every other
            // modal uses -100, -50.
            const bool dialog = qobject_cast<addKey *>(modal) || qobject_cast<AddDelayTime *>(modal);
            const QRect page(m_page->mapToGlobal(QPoint(0, 0)), m_page->size());
            auto *label = modal->findChild<QLabel *>("label");
            m_shown.append({modal->metaObject()->className(), label ? label->text() : QString(), modal->pos(),
                            NoticePosition(page, modal->size(), dialog ? -50 : -100, dialog ? -70 : -50)});
            // An empty answer presses "NewHong_2", the Cancel of these windows.
            if (answer.isEmpty()) {
                TestSupport::AnswerModal(modal, "NewHong_2");
                return;
            }
            if (qobject_cast<addKey *>(modal)) {
                // Only the first letter is used, mapped onto Qt's key range: "Z" gives Key_A + 25,
                // which is Key_Z. The key goes to the dialog's window, as described at the top.
                QTest::keyClick(modal->windowHandle(), Qt::Key(Qt::Key_A + (answer.at(0).unicode() - 'A')));
            } else if (auto *spin = modal->findChild<QSpinBox *>("spinBox")) {
                // Selecting first makes typed digits such as "65535" replace the spin box's value
                // rather than being added to it.
                spin->selectAll();
                QTest::keyClicks(spin, answer);
            }
            // Any other answer, such as "OK" for a notice, types nothing and just presses
            // "NewHong".
            TestSupport::AnswerModal(modal, "NewHong");
        });
        // Records a placeholder entry, so the size of m_shown still counts an armed answer that
        // found no window.
        if (!appeared)
            m_shown.append({"nothing", QString(), {}, {}});
    });
}

void TestEventEditing::Act(const QString &action, const QString &answer)
{
    if (action.startsWith("menu")) {
        // "menu3" gives index 3. Only indices 1 to 3 open a dialog (key press, key release,
        // delay), so higher indices such as 4 or 8 get a null answer.
        const int index = action.mid(4).toInt();
        ChooseFromMenu(index, index <= 3 ? answer : QString());
    } else if (action == "amend") {
        // Amend opens the key or delay dialog for the current event, so the answer is armed before
        // the click.
        AnswerNext(answer);
        QTest::mouseClick(Child<QToolButton>("Amend"), Qt::LeftButton);
    } else if (action == "delete") {
        // Delete opens no window, so nothing is armed.
        QTest::mouseClick(Child<QToolButton>("DeleteKey"), Qt::LeftButton);
    } else {
        QFAIL(qPrintable("unknown action " + action));
    }
}

void TestEventEditing::editsKeepTheListAlternating_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("currentAfter");  // -2: whatever the list gives

    // L and l are the left button's press and release; menu4 inserts them as a click.
    const QString A = "A" + kDown, a = "A" + kUp, B = "B" + kDown, C = "C" + kDown, L = "L" + kDown,
                  l = "L" + kUp;
    const QStringList click{A, "10ms", a};
    const QStringList abc{A, "10ms", B, "10ms", C};
    QTest::newRow("press into an empty list") << QStringList() << -1 << "menu1" << "A" << QStringList{A} << -1;
    QTest::newRow("release appended") << QStringList{A} << -1 << "menu2" << "A" << click << -1;
    // The click goes right after the current row with its own delays. From A↓,10ms,A↑ with row 0
    // current, it yields A↓,10ms,L↓,10ms,L↑,10ms,A↑.
    QTest::newRow("click after the first key") << click << 0 << "menu4" << ""
                                               << QStringList{A, "10ms", L, "10ms", l, "10ms", a} << 0;
    QTest::newRow("click after a delay") << click << 1 << "menu4" << ""
                                         << QStringList{A, "10ms", L, "10ms", l, "10ms", a} << 1;
    QTest::newRow("click after a middle key") << abc << 2 << "menu4" << ""
                                              << QStringList{A, "10ms", B, "10ms", L, "10ms", l, "10ms", C} << 2;
    QTest::newRow("press after the last key") << click << 2 << "menu1" << "B"
                                              << QStringList{A, "10ms", a, "10ms", B} << 2;
    QTest::newRow("press after a middle key") << abc << 2 << "menu2" << "Z"
                                              << QStringList{A, "10ms", B, "10ms", "Z" + kUp, "10ms", C} << 2;
    QTest::newRow("press after a single current key") << QStringList{A} << 0 << "menu1" << "B"
                                                      << QStringList{A, "10ms", B} << 0;
    QTest::newRow("click after a single current key") << QStringList{A} << 0 << "menu4" << ""
                                                      << QStringList{A, "10ms", L, "10ms", l} << 0;
    QTest::newRow("delay replaces the current delay") << click << 1 << "menu3" << "50"
                                                      << QStringList{A, "50ms", a} << 1;
    // With a key current, the delay above it is replaced and that delay becomes the current row.
    QTest::newRow("delay replaces the one above a key") << click << 2 << "menu3" << "50"
                                                        << QStringList{A, "50ms", a} << 1;
    QTest::newRow("delay on the first key") << click << 0 << "menu3" << "50" << click << 0;
    QTest::newRow("delete a middle key") << abc << 2 << "delete" << "" << QStringList{A, "10ms", C} << -2;
    QTest::newRow("delete a delay") << abc << 3 << "delete" << "" << QStringList{A, "10ms", C} << -2;
    QTest::newRow("delete the last key") << abc << 4 << "delete" << "" << QStringList{A, "10ms", B} << -2;
    // With no event current, Delete empties the three-item list.
    QTest::newRow("delete empties a short list") << click << -1 << "delete" << "" << QStringList() << -2;
    QTest::newRow("amend a release") << click << 2 << "amend" << "Z" << QStringList{A, "10ms", "Z" + kUp} << 2;
    QTest::newRow("amend a delay") << click << 1 << "amend" << "65535" << QStringList{A, "65535ms", a} << 1;
}

// Each edit, then Save and a fresh load of the macro: the list reads back the
// same, so every result keeps the file's alternating shape. The dialogs sit
// 50 px left of and 70 px above the page's centre.
void TestEventEditing::editsKeepTheListAlternating()
{
    QFETCH(QStringList, before);
    QFETCH(int, current);
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QStringList, after);
    QFETCH(int, currentAfter);

    WriteMacro("m", before);
    MakePage();
    SelectMacro("m");
    QCOMPARE(ShownEvents(), before);
    SelectEvent(current);
    // An unchanged macro must start with Save disabled, so the enabling checked later comes from
    // the edit itself.
    QVERIFY(!SaveButton()->isEnabled());

    Act(action, answer);

    QCOMPARE(ShownEvents(), after);
    if (currentAfter != -2)
        QCOMPARE(EventRows::CurrentRow(Events()), currentAfter);
    // After each action the menu returns to its first entry.
    QCOMPARE(Menu()->currentIndex(), 0);
    QVERIFY(m_page->EventsChanged());
    QVERIFY(SaveButton()->isEnabled());
    for (const Shown &shown : qAsConst(m_shown))
        QCOMPARE(shown.pos, shown.expected);
    // Delete and menu4 open no window; every other action opens exactly one.
    QCOMPARE(m_shown.size(), action == "delete" || action == "menu4" ? 0 : 1);

    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    // Waits for the save to finish, so the reload below reads the written file.
    QVERIFY(TestSupport::WaitForMacroSaves());
    QVERIFY(!m_page->EventsChanged());
    // Clicking the macro again loads it from disk, which proves the saved file matches the edited
    // list.
    SelectMacro("m");
    QCOMPARE(ShownEvents(), after);
}

void TestEventEditing::cancelledDialogsChangeNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("saveBefore");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("key press") << "menu1" << 0 << false << "addKey";
    QTest::newRow("key release, Save enabled") << "menu2" << -1 << true << "addKey";
    QTest::newRow("delay") << "menu3" << 1 << false << "AddDelayTime";
    QTest::newRow("amend a key, Save enabled") << "amend" << 2 << true << "addKey";
    QTest::newRow("amend a delay") << "amend" << 1 << false << "AddDelayTime";
}

void TestEventEditing::cancelledDialogsChangeNothing()
{
    QFETCH(QString, action);
    QFETCH(int, current);
    QFETCH(bool, saveBefore);
    QFETCH(QString, dialog);
    const QStringList click{"A" + kDown, "10ms", "A" + kUp};
    WriteMacro("m", click);
    MakePage();
    SelectMacro("m");
    SelectEvent(current);
    // Ticking ReUntilClick enables Save beforehand, so the test can show that a cancel neither
    // enables nor disables it.
    if (saveBefore)
        QTest::mouseClick(Child<QCheckBox>("ReUntilClick"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(SaveButton()->isEnabled(), saveBefore);

    // An empty answer cancels whichever dialog opens.
    Act(action, "");

    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.first().className, dialog);
    QCOMPARE(ShownEvents(), click);
    QCOMPARE(SaveButton()->isEnabled(), saveBefore);
    QVERIFY(!m_page->EventsChanged());
    QCOMPARE(Menu()->currentIndex(), 0);
}

void TestEventEditing::eventsStopAtSeventyKeys_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("menu");
    QTest::addColumn<bool>("refused");
    // Keys(70) already holds the maximum. A click adds two key events, so 69 keys refuse a click
    // but accept one press, and 68 keys accept a click.
    QTest::newRow("70 keys, key press") << 70 << 1 << true;
    QTest::newRow("70 keys, click") << 70 << 4 << true;
    QTest::newRow("69 keys, click") << 69 << 8 << true;
    QTest::newRow("69 keys, key press") << 69 << 1 << false;
    QTest::newRow("68 keys, click") << 68 << 5 << false;
}

// The mouse keeps 70 key events per macro: a key or click that would go
// beyond is refused with the notice before any dialog opens.
void TestEventEditing::eventsStopAtSeventyKeys()
{
    QFETCH(int, keys);
    QFETCH(int, menu);
    QFETCH(bool, refused);
    const QStringList before = Keys(keys);
    WriteMacro("m", before);
    MakePage();
    SelectMacro("m");
    SelectEvent(2);

    // "OK" dismisses the limit notice. "B" answers the key dialog for menu entries below 4, and a
    // click opens no dialog.
    ChooseFromMenu(menu, refused ? "OK" : menu < 4 ? "B" : QString());

    if (refused) {
        QCOMPARE(ShownEvents(), before);
        QVERIFY(!m_page->EventsChanged());
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().className, QString("KeyNumberLimit"));
        QCOMPARE(m_shown.first().pos, m_shown.first().expected);
    } else {
        // A key adds one event and one delay; a click adds two events and two delays.
        QCOMPARE(ShownEvents().size(), before.size() + (menu >= 4 ? 4 : 2));
        QVERIFY(m_page->EventsChanged());
    }
    QCOMPARE(Menu()->currentIndex(), 0);
}

void TestEventEditing::amendAndDeleteRefuseWhileRecording()
{
    const QStringList click{"A" + kDown, "10ms", "A" + kUp};
    WriteMacro("m", click);
    MakePage();
    SelectMacro("m");
    SelectEvent(2);
    // Recording is turned on only after loading, so the selection is in place and only the edit
    // buttons meet the refusal.
    g_MacroRecording = 1;

    for (const char *button : {"Amend", "DeleteKey"}) {
        // Each button opens its own notice, so an answer is armed before each click.
        AnswerNext("OK");
        QTest::mouseClick(Child<QToolButton>(button), Qt::LeftButton);
    }

    QCOMPARE(m_shown.size(), 2);
    for (const Shown &shown : qAsConst(m_shown)) {
        QCOMPARE(shown.className, QString("ExeIsRun"));
        QCOMPARE(shown.label, PleaseStopText());
        QCOMPARE(shown.pos, shown.expected);
    }
    QCOMPARE(ShownEvents(), click);
    QVERIFY(!m_page->EventsChanged());
    QVERIFY(!SaveButton()->isEnabled());
}

void TestEventEditing::menuWithoutMacroChangesNothing()
{
    WriteMacro("m", {"A" + kDown});
    MakePage();
    // With no macro current, the page has no event list to edit.
    QCOMPARE(MacroRows::CurrentRow(Child<QListView>("listWidgetHong")), -1);

    // No answer is armed here, because no modal is expected.
    ChooseFromMenu(4);
    ChooseFromMenu(1, "B");
    QTest::mouseClick(Child<QToolButton>("DeleteKey"), Qt::LeftButton);

    // Only the armed menu1 choice adds an entry; Delete adds none.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(EventRows::Count(Events()), 0);
    QVERIFY(!m_page->EventsChanged());
    QVERIFY(!SaveButton()->isEnabled());
    QCOMPARE(Menu()->currentIndex(), 0);
}

VOGM_TEST_MAIN(TestEventEditing)
#include "tst_eventediting.moc"
