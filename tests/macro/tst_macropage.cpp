// The macro page on its own, over a temporary per-user macro folder: the
// macro list, loading a macro's events and loop mode, the change flags, Save,
// the texts and the keys the page swallows.

#include "globals.h"
#include "keynames.h"
#include "languagereader.h"
#include "languagetags.h"
#include "macro.h"
#include "macroini.h"
#include "macrolibrary.h"
#include "postmsg.h"
#include "eventrows.h"
#include "macrorows.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kAClick = "254\n0x04 1 0\n10ms\n0x04 1 1\n";

QString MacroFolder()
{
    return TestSupport::BaseFolder() + "/usersetting/MacroPage";
}

// Takes the whole file name, so tests can write files that are not .ini, such as readme.txt. As in
// the list tests, a failed open or a short write aborts the run.
void WriteFile(const QString &fileName, const QByteArray &content)
{
    QFile file(MacroFolder() + "/" + fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// An absent file reads as "<missing>", so it never compares equal to written content.
QByteArray ReadFile(const QString &fileName)
{
    QFile file(MacroFolder() + "/" + fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The texts of element Macro in the language file of `index`, by tag.
QMap<QString, QString> MacroTexts(int index)
{
    // Sets up one setter per tag that LanguageTags lists for Macro. A tag the file lacks leaves no
    // key, so texts[tag] then yields an empty string.
    QMap<QString, QString> texts;
    TagMap tags;
    for (const QString &tag : LanguageTags::TagsOf("Macro"))
        tags.insert(tag, [&texts, tag](const QString &text) { texts[tag] = text; });
    LanguageReader("Macro", tags).Load(index);
    return texts;
}

void StoreLanguage(int index)
{
    MacroIni::GetInstance()->SetValue("Language", "Language", QString::number(index));
}

// Icons are compared as 16×16 ARGB32 images, so two icons match when they draw the same pixels at
// that size.
QImage PictureOf(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// One shown event row: its text, the type EventRows reports (0 for a press or a delay, 1 for a
// release in kAClick) and the name of the picture its icon matches.
struct Event {
    QString text;
    int type;
    QString icon;
};

}  // namespace

class TestMacroPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsRegularFilesByName();
    void selectingShowsTheEventsAndTheLoopMode();
    void loopLineChoosesTheLoopBox_data();
    void loopLineChoosesTheLoopBox();
    void saveWritesTheLoopModeAndAnnouncesIt();
    void saveAnnouncesEventsBeforeLoop();
    void onlyRealChangesEnableSave();
    void saveKeepsTheMacroItStartedWith();
    void failedSaveKeepsItsChanges();
    void saveThroughALinkCreatesNothingOutside();
    void macroDeletedDuringSavesWaitStaysDeleted();
    void saveRefusesWhileRecording();
    void saveWithoutSelectionDoesNothing();
    void arrowKeysLoadTheMacroTheyMakeCurrent();
    void textsComeFromTheLanguageFile();
    void newMacroToolTipOnlyForLanguageFive();
    void mouseButtonItemsFollowTheLanguage();
    void mouseButtonNamesComeFromTheLanguageFile();
    void escapeAndF12StayOnThePage_data();
    void escapeAndF12StayOnThePage();
    void appendsKeepTheListAlternating();
    void picturesOfTheThemeExist();

private:
    Macro *MakePage();
    template <typename T>
    T *Child(const char *name) const
    {
        T *child = m_page->findChild<T *>(name);
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    // The macro names are in listWidgetHong, the current macro's events in listWidgetKey.
    QListView *Macros() const { return Child<QListView>("listWidgetHong"); }
    QListView *Events() const { return Child<QListView>("listWidgetKey"); }
    QToolButton *SaveButton() const { return Child<QToolButton>("Save"); }
    QStringList MacroNames() const;
    QList<Event> ShownEvents() const;
    void ClickMacro(const QString &name);
    void ClickBox(const char *name);
    // The Save button's style sheet holds rgb(127,127,127) while it looks grey. Tests check this
    // look alongside isEnabled.
    bool SaveIsGrey() const { return SaveButton()->styleSheet().contains("rgb(127,127,127)"); }

    std::unique_ptr<Macro> m_page;
};

void TestMacroPage::init()
{
    // Each test starts from an empty folder, language 0 and no recording.
    QDir(MacroFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFolder()));
    StoreLanguage(0);
    g_MacroRecording = 0;
}

void TestMacroPage::cleanup()
{
    // The page is destroyed first, and the recording flag that some tests raise is cleared.
    m_page.reset();
    g_MacroRecording = 0;
}

Macro *TestMacroPage::MakePage()
{
    // The page lists the folder as it is at this moment, so each test writes its files before this
    // call.
    m_page = std::make_unique<Macro>();
    m_page->show();
    if (!QTest::qWaitForWindowExposed(m_page.get(), TestSupport::kHangGuardMs))
        qWarning("macro page not exposed");
    return m_page.get();
}

QStringList TestMacroPage::MacroNames() const
{
    QStringList names;
    names = MacroRows::Names(Macros());
    return names;
}

QList<Event> TestMacroPage::ShownEvents() const
{
    // These pictures are the ones the event icons are matched against.
    const QString dir = TestSupport::AppFolder() + "/Picture/Macro/";
    const QStringList pictures{"MacroDown.png", "MacroUp.png", "MacroTime.png"};
    QList<Event> events;
    for (int row = 0; row < EventRows::Count(Events()); ++row) {
        QString icon = "?";
        // Each row's icon is compared against all three pictures. No match leaves "?", which fails
        // any icon check.
        for (const QString &picture : pictures) {
            if (PictureOf(EventRows::Icon(Events(), row)) == PictureOf(QIcon(dir + picture)))
                icon = picture;
        }
        events.append({EventRows::Text(Events(), row), EventRows::Type(Events(), row), icon});
    }
    return events;
}

void TestMacroPage::ClickMacro(const QString &name)
{
    // Exactly one row of the name must exist, so the click cannot land on a duplicate or on
    // nothing.
    QVERIFY2(MacroRows::Names(Macros()).count(name) == 1, qPrintable(name));
    MacroRows::Click(Macros(), name);
}

void TestMacroPage::ClickBox(const char *name)
{
    QCheckBox *box = Child<QCheckBox>(name);
    // Clicking the box's centre toggles it through the mouse as a user would, so the page sees a
    // real click rather than a set state.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
}

// Only regular, visible files are macros, in name order ignoring case; names
// with "xml" are left out and ".ini" is cut wherever it stands.
void TestMacroPage::listsRegularFilesByName()
{
    // Expected in the list: a, B and C; readme.txt, which has no .ini to cut; and x, from
    // x.ini.ini with every .ini cut. Left out: notes.xml and myxmlmacro, which contain xml, and
    // .h, which is hidden.
    for (const char *file : {"B.ini", "a.ini", "C.ini", "notes.xml.ini", "myxmlmacro.ini", ".h.ini", "x.ini.ini",
                                "readme.txt"})
        WriteFile(file, "1\n");
    // A folder named sub.ini is not a regular file, so it is not listed.
    QVERIFY(QDir(MacroFolder()).mkdir("sub.ini"));
    // A link, even to a listed macro, is not a regular file, so it is not listed.
    QVERIFY(QFile::link(MacroFolder() + "/a.ini", MacroFolder() + "/l.ini"));

    MakePage();
    QCOMPARE(MacroNames(), (QStringList{"a", "B", "C", "readme.txt", "x"}));
    // Listing alone makes no row current.
    QCOMPARE(MacroRows::CurrentRow(Macros()), -1);
}

void TestMacroPage::selectingShowsTheEventsAndTheLoopMode()
{
    WriteFile("m.ini", kAClick);
    MakePage();
    ClickMacro("m");

    const QList<Event> events = ShownEvents();
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].text, QString("A"));
    QCOMPARE(events[0].type, 0);
    QCOMPARE(events[0].icon, QString("MacroDown.png"));
    QCOMPARE(events[1].text, QString("10ms"));
    QCOMPARE(events[1].type, 0);
    QCOMPARE(events[1].icon, QString("MacroTime.png"));
    QCOMPARE(events[2].text, QString("A"));
    QCOMPARE(events[2].type, 1);
    QCOMPARE(events[2].icon, QString("MacroUp.png"));

    // A freshly loaded macro shows loop 254 as ReUntilLoose, with Save disabled and grey and no
    // change flag set.
    QVERIFY(Child<QCheckBox>("ReUntilLoose")->isChecked());
    QVERIFY(!SaveButton()->isEnabled());
    QVERIFY(SaveIsGrey());
    QVERIFY(!m_page->EventsChanged());
    QVERIFY(!m_page->LoopChanged());
}

void TestMacroPage::loopLineChoosesTheLoopBox_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("count");
    // Values from 1 to 250 are a repeat count and check ReNumber.
    QTest::newRow("17") << QByteArray("17\n") << "ReNumber" << 17;
    QTest::newRow("250") << QByteArray("250\n") << "ReNumber" << 250;
    // 0, 251, a non-number and an empty file all fall back to ReNumber with a count of 1.
    QTest::newRow("0") << QByteArray("0\n") << "ReNumber" << 1;
    QTest::newRow("251") << QByteArray("251\n") << "ReNumber" << 1;
    QTest::newRow("abc") << QByteArray("abc\n") << "ReNumber" << 1;
    QTest::newRow("empty file") << QByteArray() << "ReNumber" << 1;
    // 253 checks ReUntil and leaves the count at the 9 set before.
    QTest::newRow("253") << QByteArray("253\n") << "ReUntil" << 9;
    // A CRLF line ending is read the same as LF.
    QTest::newRow("255") << QByteArray("255\r\n") << "ReUntilClick" << 9;
}

// Each selection shows the loop mode of its own file, also when the macro
// selected before had another one.
void TestMacroPage::loopLineChoosesTheLoopBox()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, checked);
    QFETCH(int, count);
    // The macro shown first has loop 254, so every row must switch away from ReUntilLoose.
    WriteFile("before.ini", "254\n");
    WriteFile("macro.ini", content);
    MakePage();
    // The count is set to 9 before any macro is loaded, so the rows can show which loop lines
    // leave it alone.
    Child<QSpinBox>("NumberEdit")->setValue(9);
    ClickMacro("before");
    QVERIFY(Child<QCheckBox>("ReUntilLoose")->isChecked());

    ClickMacro("macro");
    QVERIFY(Child<QCheckBox>(qPrintable(checked))->isChecked());
    QCOMPARE(Child<QSpinBox>("NumberEdit")->value(), count);
    QVERIFY(!SaveButton()->isEnabled());
    // Files holding only a loop line show no events.
    QCOMPARE(EventRows::Count(Events()), 0);
}

void TestMacroPage::saveWritesTheLoopModeAndAnnouncesIt()
{
    WriteFile("m.ini", kAClick);
    MakePage();
    ClickMacro("m");
    // The spy is attached after loading, so only Save's announcements are counted.
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);

    ClickBox("ReUntilClick");
    QVERIFY(SaveButton()->isEnabled());
    QVERIFY(!SaveIsGrey());
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    // Save completes asynchronously, so the test waits for the library to finish.
    QVERIFY(TestSupport::WaitForMacroSaves());

    // Only the loop line changes, from 254 to 255 for ReUntilClick. The event lines are written
    // back as they were read.
    QCOMPARE(ReadFile("m.ini"), QByteArray("255\n0x04 1 0\n10ms\n0x04 1 1\n"));
    QCOMPARE(announced.count(), 1);
    // A loop change is announced once, as the name with 1.
    QCOMPARE(announced.at(0), (QVariantList{"m", 1}));
    QVERIFY(!SaveButton()->isEnabled());
    QVERIFY(SaveIsGrey());
    QVERIFY(!m_page->LoopChanged());
}

void TestMacroPage::saveAnnouncesEventsBeforeLoop()
{
    WriteFile("m.ini", kAClick);
    MakePage();
    ClickMacro("m");
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);

    // Changing the first event's text to B changes its line from 0x04 to 0x05 on write.
    EventRows::SetText(Events(), 0, "B");
    ClickBox("ReUntil");
    QVERIFY(m_page->EventsChanged());
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());

    QCOMPARE(ReadFile("m.ini"), QByteArray("253\n0x05 1 0\n10ms\n0x04 1 1\n"));
    // An events change and a loop change make two announcements, events with 0 before loop with 1.
    QCOMPARE(announced.count(), 2);
    QCOMPARE(announced.at(0), (QVariantList{"m", 0}));
    QCOMPARE(announced.at(1), (QVariantList{"m", 1}));
    QVERIFY(!SaveButton()->isEnabled());
    QVERIFY(!m_page->EventsChanged());
    QVERIFY(!m_page->LoopChanged());
}

// Clicking the checked loop box changes nothing; a count changed and changed
// back is still a change.
void TestMacroPage::onlyRealChangesEnableSave()
{
    WriteFile("m.ini", "1\n");
    MakePage();
    ClickMacro("m");
    ClickBox("ReNumber");
    QVERIFY(Child<QCheckBox>("ReNumber")->isChecked());
    QVERIFY(!SaveButton()->isEnabled());
    QVERIFY(!m_page->LoopChanged());

    QSpinBox *count = Child<QSpinBox>("NumberEdit");
    // The count goes from 1 to 2 and back to 1. It ends where it started, yet Save is enabled.
    count->setValue(2);
    count->setValue(1);
    QVERIFY(SaveButton()->isEnabled());
    QVERIFY(m_page->LoopChanged());
}

// A click on another macro while Save waits: the file and the announcement
// are still those of the macro Save started with.
void TestMacroPage::saveKeepsTheMacroItStartedWith()
{
    WriteFile("m1.ini", kAClick);
    WriteFile("m2.ini", "1\n0x05 1 0\n");
    MakePage();
    ClickMacro("m1");
    ClickBox("ReUntilClick");
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);

    // The timer fires while Save waits, so m2 is clicked between the Save click and the write.
    QTimer::singleShot(0, this, [this] { ClickMacro("m2"); });
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());

    QCOMPARE(MacroRows::Current(Macros()), QString("m2"));
    // m1 gets the new loop line, and m2 is untouched, although m2 is current by then.
    QCOMPARE(ReadFile("m1.ini"), QByteArray("255\n0x04 1 0\n10ms\n0x04 1 1\n"));
    QCOMPARE(ReadFile("m2.ini"), QByteArray("1\n0x05 1 0\n"));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0), (QVariantList{"m1", 1}));
}

void TestMacroPage::failedSaveKeepsItsChanges()
{
    WriteFile("m.ini", kAClick);
    MakePage();
    ClickMacro("m");
    // A delay change and a loop change, so both change flags are set before the save fails.
    EventRows::SetText(Events(), 1, "20ms");
    ClickBox("ReUntilClick");
    // The file becomes a folder (a read-only folder would not stop root).
    QVERIFY(QFile::remove(MacroFolder() + "/m.ini"));
    QVERIFY(QDir(MacroFolder()).mkdir("m.ini"));
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);
    // Answers the failure notice with NewHong and records it.
    TestSupport::ModalWatcher notices({{"UpDateWarning", "NewHong"}});

    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());

    // The user is told, and can save again.
    QCOMPARE(notices.Classes(), QStringList{"UpDateWarning"});
    // The failure notice has this literal text in language 0.
    QCOMPARE(notices.seen.first().text, QString("The macro could not be saved"));
    // A failed save keeps both change flags and Save enabled, so the user can try again. Nothing
    // is announced.
    QVERIFY(SaveButton()->isEnabled());
    QVERIFY(!SaveIsGrey());
    QVERIFY(m_page->EventsChanged());
    QVERIFY(m_page->LoopChanged());
    QCOMPARE(announced.count(), 0);
    QVERIFY(QFileInfo(MacroFolder() + "/m.ini").isDir());
}

// A macro file that is a link out of the macro folder (here one pointing
// nowhere): Save fails as for a folder in its place, and nothing appears
// where the link points.
void TestMacroPage::saveThroughALinkCreatesNothingOutside()
{
    QTemporaryDir elsewhere;
    WriteFile("m.ini", kAClick);
    MakePage();
    ClickMacro("m");
    ClickBox("ReUntilClick");
    QVERIFY(QFile::remove(MacroFolder() + "/m.ini"));
    // The link points to a file that does not exist in a separate temporary folder.
    QVERIFY(QFile::link(elsewhere.filePath("new.txt"), MacroFolder() + "/m.ini"));
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);

    TestSupport::ModalWatcher notices({{"UpDateWarning", "NewHong"}});
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());

    QCOMPARE(notices.Classes(), QStringList{"UpDateWarning"});
    QVERIFY(SaveButton()->isEnabled());
    QVERIFY(m_page->LoopChanged());
    QCOMPARE(announced.count(), 0);
    // The temporary folder stays empty, hidden entries included: the save created nothing through
    // the link.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The link itself is still the only file-like entry in the macro folder.
    QVERIFY(QFileInfo(MacroFolder() + "/m.ini").isSymLink());
    QCOMPARE(QDir(MacroFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"m.ini"});
}

void TestMacroPage::macroDeletedDuringSavesWaitStaysDeleted()
{
    WriteFile("m.ini", kAClick);
    MakePage();
    ClickMacro("m");
    EventRows::SetText(Events(), 1, "20ms");
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);
    // Saved reports the outcome of each save. Its second argument is a SaveResult.
    QSignalSpy saved(MacroLibrary::Instance(), &MacroLibrary::Saved);
    // Confirms the delete with NewHong.
    TestSupport::ModalWatcher confirm({{"DeleteConfirm", "NewHong"}});
    // Delete is clicked while Save waits before it writes.
    QTimer::singleShot(0, this, [this] { Child<QToolButton>("DeleteHong")->click(); });

    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());

    QCOMPARE(confirm.Classes(), QStringList{"DeleteConfirm"});
    QVERIFY(!QFile::exists(MacroFolder() + "/m.ini"));
    QCOMPARE(MacroRows::Row(Macros(), "m"), -1);
    // The write may come while the confirmation is open (a loaded machine
    // answers it late): then the save was written and announced before the
    // delete took the file away. Otherwise nothing was written or announced.
    QCOMPARE(saved.count(), 1);
    // Exactly one of gone and written holds: either the write came before the delete, or the file
    // was already gone.
    const SaveResult result = saved.first().at(1).value<SaveResult>();
    QCOMPARE(result.gone, !result.written);
    // An announcement comes only when the write happened.
    QCOMPARE(announced.count(), result.written ? 1 : 0);
}

void TestMacroPage::saveRefusesWhileRecording()
{
    WriteFile("m.ini", kAClick);
    MakePage();
    ClickMacro("m");
    ClickBox("ReUntilClick");
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);
    // The recording starts after the edit, so Save has something to write when it is refused.
    g_MacroRecording = 1;

    QString shown;
    // The notice opens modally inside the Save click, so it is answered from a timer armed
    // beforehand.
    QTimer::singleShot(0, this, [&shown] {
        TestSupport::WithModal([&shown](QWidget *modal) {
            shown = modal->findChild<QLabel *>("label")->text();
            TestSupport::AnswerModal(modal, "NewHong");
        });
    });
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());

    QString pleaseStop;
    LanguageReader("EXEIsRun", {{"PleaseStop", StoreTarget(&pleaseStop)}}).Load(0);
    QVERIFY(!pleaseStop.isEmpty());
    QCOMPARE(shown, pleaseStop);
    // The file is unchanged, the edit is kept and nothing is announced.
    QCOMPARE(ReadFile("m.ini"), kAClick);
    QVERIFY(SaveButton()->isEnabled());
    QVERIFY(m_page->LoopChanged());
    QCOMPARE(announced.count(), 0);
}

void TestMacroPage::saveWithoutSelectionDoesNothing()
{
    WriteFile("m.ini", kAClick);
    MakePage();
    // No macro is selected, yet clicking a loop box enables Save.
    ClickBox("ReUntilClick");
    QVERIFY(SaveButton()->isEnabled());
    QSignalSpy announced(PostMsg::GetInstance(), &PostMsg::SigUpDataMacro);

    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());

    // Save with no selection only turns the button off again. No file is written or created.
    QVERIFY(!SaveButton()->isEnabled());
    QVERIFY(SaveIsGrey());
    QCOMPARE(announced.count(), 0);
    QCOMPARE(ReadFile("m.ini"), kAClick);
    QCOMPARE(QDir(MacroFolder()).entryList(QDir::Files), QStringList{"m.ini"});
}

// The list takes the keyboard after a click: a macro made current by the
// arrow keys is loaded as if clicked, so Save writes its own events.
void TestMacroPage::arrowKeysLoadTheMacroTheyMakeCurrent()
{
    WriteFile("a.ini", kAClick);
    WriteFile("b.ini", "3\n0x05 1 0\n");
    MakePage();
    ClickMacro("a");
    QCOMPARE(EventRows::Count(Events()), 3);

    // The list has focus from the click on a, so Down moves the current row to b.
    QTest::keyClick(Macros(), Qt::Key_Down);
    QCOMPARE(MacroRows::Current(Macros()), QString("b"));
    QCOMPARE(ShownEvents().size(), 1);
    QCOMPARE(ShownEvents().first().text, QString("B"));
    // b's loop line sets the count to 3, and loading it is not an edit, so Save stays off.
    QCOMPARE(Child<QSpinBox>("NumberEdit")->value(), 3);
    QVERIFY(!SaveButton()->isEnabled());
}

void TestMacroPage::textsComeFromTheLanguageFile()
{
    MakePage();
    const QMap<QString, QString> english = MacroTexts(0);
    // Each pair is a Macro tag and the object name of the widget that shows it. Four widgets show
    // a tag whose name differs from their own, ending in Label.
    const QList<QPair<const char *, const char *>> widgets{
        {"label", "label"},           {"label_2", "label_2"},           {"label_3", "label_3"},
        {"NewHong", "NewHong"},       {"DeleteHong", "DeleteHong"},     {"Amend", "Amend"},
        {"DeleteKey", "DeleteKey"},   {"StartRecord", "StartRecord"},   {"StopRecord", "StopRecord"},
        {"Save", "Save"},             {"DefaultDelay", "DefaultDelay"}, {"ReNumber", "ReNumber"},
        {"AutoInsertDelay", "AutoInsertDelayLabel"}, {"ReUntilLoose", "ReUntilLooseLabel"},
        {"ReUntilClick", "ReUntilClickLabel"},       {"ReUntil", "ReUntilLabel"},
    };
    for (const auto &pair : widgets) {
        QWidget *widget = Child<QWidget>(pair.second);
        QCOMPARE(widget->property("text").toString(), english[pair.first]);
    }
    auto *menu = Child<QComboBox>("ChooseEvent");
    // The event menu has nine items: an empty first item, then ChooseEvent1 to ChooseEvent8 in
    // order.
    QCOMPARE(menu->count(), 9);
    QCOMPARE(menu->itemText(0), QString());
    for (int item = 1; item <= 8; ++item)
        QCOMPARE(menu->itemText(item), english["ChooseEvent" + QString::number(item)]);
    // The caption prefix used in SigDeleteMacroButton is the MacroReal text.
    QCOMPARE(m_page->MacroCaptionPrefix(), english["MacroReal"]);
}

void TestMacroPage::newMacroToolTipOnlyForLanguageFive()
{
    MakePage();
    auto *newMacro = Child<QToolButton>("NewHong");
    // In language 0, New has no tooltip.
    QCOMPARE(newMacro->toolTip(), QString());

    // The language is both stored and announced to the page.
    StoreLanguage(5);
    m_page->SlotChangeLanguage(5);
    QCOMPARE(newMacro->text(), MacroTexts(5)["NewHong"]);
    // In language 5, the tooltip repeats the button's text.
    QCOMPARE(newMacro->toolTip(), newMacro->text());

    StoreLanguage(0);
    m_page->SlotChangeLanguage(0);
    // Switching back to language 0 clears the tooltip.
    QCOMPARE(newMacro->toolTip(), QString());
}

// Mouse-button events are shown by the language's names; a change of language
// renames them, so a later Save still stores the mouse button.
void TestMacroPage::mouseButtonItemsFollowTheLanguage()
{
    // 0x01 4 lines are shown by the ChooseEvent4 text.
    WriteFile("m.ini", "1\n0x01 4 0\n10ms\n0x01 4 1\n");
    MakePage();
    ClickMacro("m");
    QCOMPARE(EventRows::Text(Events(), 0), MacroTexts(0)["ChooseEvent4"]);

    // After a change of language both rows show the new language's name, and the release row keeps
    // type 1.
    m_page->SlotChangeLanguage(1);
    const QString chineseLeft = MacroTexts(1)["ChooseEvent4"];
    QCOMPARE(EventRows::Text(Events(), 0), chineseLeft);
    QCOMPARE(EventRows::Text(Events(), 2), chineseLeft);
    QCOMPARE(EventRows::Type(Events(), 2), 1);
    // Renaming rows for a language change is not an edit.
    QVERIFY(!m_page->EventsChanged());
    QVERIFY(!SaveButton()->isEnabled());

    // A loop change gives Save something to write. The event lines are stored again as 0x01 4, not
    // as the shown text.
    ClickBox("ReUntilLoose");
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());
    QCOMPARE(ReadFile("m.ini"), QByteArray("254\n0x01 4 0\n10ms\n0x01 4 1\n"));
}

void TestMacroPage::mouseButtonNamesComeFromTheLanguageFile()
{
    // Cleared first, so the check proves the new page set it.
    g_MouseLeftName.clear();
    MakePage();
    QMap<QString, QString> english = MacroTexts(0);
    // The five mouse-button name globals come from ChooseEvent4 to ChooseEvent8.
    QCOMPARE(g_MouseLeftName, english["ChooseEvent4"]);
    QCOMPARE(g_MouseRightName, english["ChooseEvent5"]);
    QCOMPARE(g_MouseMiddleName, english["ChooseEvent6"]);
    QCOMPARE(g_MouseForwardName, english["ChooseEvent7"]);
    QCOMPARE(g_MouseBackName, english["ChooseEvent8"]);
    QVERIFY(!g_MouseLeftName.isEmpty());

    // A change of language updates the globals too.
    m_page->SlotChangeLanguage(5);
    QCOMPARE(g_MouseBackName, MacroTexts(5)["ChooseEvent8"]);
    QVERIFY(g_MouseBackName != english["ChooseEvent8"]);
}

void TestMacroPage::escapeAndF12StayOnThePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("reachesHost");
    // Escape and F12 are handled by the page and never reach its host dialog.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("F12") << int(Qt::Key_F12) << false;
    // F11 is a key the page ignores, so it goes on to the host.
    QTest::newRow("F11 passes on") << int(Qt::Key_F11) << true;
}

void TestMacroPage::escapeAndF12StayOnThePage()
{
    QFETCH(int, key);
    QFETCH(bool, reachesHost);
    QDialog host;
    // The page is made a child of the dialog, so keys it ignores propagate to the host, and the
    // host deletes it.
    auto *page = new Macro(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host, TestSupport::kHangGuardMs));

    // A key the page ignores goes on to the dialog, where Escape would close it.
    struct KeyCounter : QObject {
        int keys = 0;
        // Counts key presses reaching the host. Returning false lets them go on as usual.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++keys;
            return false;
        }
    } counter;
    host.installEventFilter(&counter);
    QTest::keyClick(page, Qt::Key(key));
    QCOMPARE(counter.keys > 0, reachesHost);
    // The host is still open, so Escape did not close it.
    QVERIFY(host.isVisible());
}

void TestMacroPage::appendsKeepTheListAlternating()
{
    WriteFile("m.ini", "1\n");
    MakePage();
    // With no macro selected, an append is ignored.
    m_page->AppendKeyItem("A", true);
    QCOMPARE(EventRows::Count(Events()), 0);  // no macro selected

    ClickMacro("m");
    // The press row becomes current.
    m_page->AppendKeyItem("A", true);
    QCOMPARE(EventRows::CurrentRow(Events()), 0);
    // A delay of 12.6 ms is shown rounded to "13ms" and leaves the press row current.
    m_page->AppendDelayItem(12.6);
    QCOMPARE(EventRows::CurrentRow(Events()), 0);
    // The release is the third row and becomes current.
    m_page->AppendKeyItem("A", false);
    QCOMPARE(EventRows::CurrentRow(Events()), 2);
    const QList<Event> events = ShownEvents();
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[1].text, QString("13ms"));
    QCOMPARE(events[1].icon, QString("MacroTime.png"));
    QCOMPARE(events[2].icon, QString("MacroUp.png"));
    QVERIFY(!m_page->EventsChanged());  // items arrive whole: no item-changed signal
}

void TestMacroPage::picturesOfTheThemeExist()
{
    MakePage();
    QStringList pictures = TestSupport::PicturesNamed(m_page.get());
    // The event menu's popup view has its own style sheet, so its pictures are collected too.
    pictures << TestSupport::PicturesNamed(Child<QComboBox>("ChooseEvent")->view());
    for (const QString &path : qAsConst(pictures))
        QVERIFY2(QFile::exists(path), qPrintable("a style sheet names a missing picture " + path));
    // More than twenty pictures must be named, so an empty list cannot pass the existence checks.
    QVERIFY(pictures.size() > 20);
}

VOGM_TEST_MAIN(TestMacroPage)
#include "tst_macropage.moc"
