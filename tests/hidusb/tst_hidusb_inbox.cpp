// World commands sent while a program starts: a command file written the
// moment the library has made its inbox is applied and answered, every time,
// without being sent again. A command file is taken whole once its writer
// closed it, whatever time the file system stamps it with, and command files
// are applied in the order they were written, whatever their names.

#include "coretestsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kStarts = 20;
constexpr int kAtOnce = 4;
const QByteArray kCommand = "unplug r4k";

void WriteCommand(const QString &inbox, const QByteArray &command = kCommand)
{
    QSaveFile file(QStringLiteral("%1/%2-test.cmd").arg(inbox).arg(QDateTime::currentMSecsSinceEpoch()));
    if (file.open(QIODevice::WriteOnly) && file.write(command + '\n') > 0)
        file.commit();
}

// One start of the listener with a control folder of its own. Unless told
// not to, a thread of the test blocks on the folder's inotify events and
// writes the command, as the vogm-world tool writes it, the moment the
// library has made the inbox.
class Start
{
public:
    enum class Sender { Command, None };

    explicit Start(const QString &folder, Sender sender = Sender::Command) : m_folder(folder)
    {
        QDir().mkpath(m_folder);
        m_inotify = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(m_inotify, QFile::encodeName(m_folder).constData(), IN_CREATE | IN_ONLYDIR);
        if (sender == Sender::Command)
            m_sender = std::thread([this] { SendOnceInboxExists(); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VOGM_WORLD_DIR", m_folder);
        environment.remove("VOGM_SCENARIO");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(INBOX_LISTENER), QStringList());
    }
    ~Start()
    {
        m_process.kill();
        m_process.waitForFinished();
        ::close(m_inotify);  // ends a sender still waiting
        if (m_sender.joinable())
            m_sender.join();
    }

    bool Sent() const { return m_sent.load(); }
    QString Inbox() const { return m_folder + "/inbox"; }

    QByteArray Result() const
    {
        QFile file(m_folder + "/last-result.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    // Stops the program (SIGSTOP) and returns once it stands still: what is
    // written meanwhile is all there when it goes on.
    bool Hold()
    {
        const pid_t pid = pid_t(m_process.processId());
        siginfo_t info {};
        // WNOWAIT: the stop is looked at, not taken from QProcess's own waiting.
        return ::kill(pid, SIGSTOP) == 0 && ::waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOWAIT | __WALL) == 0;
    }
    void Go() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    // The battery level of `mouse` in the running world, as the program last
    // wrote it (-1: not known).
    int Battery(const QString &mouse) const
    {
        QFile file(m_folder + "/running-world.json");
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).object().value("mice").toArray()) {
            if (entry.toObject().value("name").toString() == mouse)
                return entry.toObject().value("battery").toInt(-1);
        }
        return -1;
    }

private:
    void SendOnceInboxExists()
    {
        const QString inbox = m_folder + "/inbox";
        alignas(inotify_event) char events[4096];
        while (!QFileInfo::exists(inbox)) {
            if (::read(m_inotify, events, sizeof events) <= 0)
                return;
        }
        WriteCommand(inbox);
        m_sent = true;
    }

    QString m_folder;
    int m_inotify = -1;
    std::thread m_sender;
    QProcess m_process;
    std::atomic<bool> m_sent{false};
};

// How a command file reaches the inbox.
enum class Arrival {
    WrittenInPlace,     // made in the inbox, written slowly
    MovedInUnfinished,  // moved in while its writer still writes it
    StampedBeforeStart, // whole, by a file system whose times are whole seconds
    MovedIn,            // written whole beside the inbox and moved in
};

bool InboxEmpty(const QString &inbox)
{
    return QDir(inbox).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

Q_DECLARE_METATYPE(Arrival)

class TestHidUsbInbox : public QObject
{
    Q_OBJECT
private slots:
    void commandWrittenAsTheInboxAppearsIsAnswered();
    void commandsOfAnEarlierRunAreDropped();
    void filesWithoutTheCommandSuffixAreLeftAlone();
    void commandFilesThatCannotBeReadAreAnswered();
    void aCommandFileIsTakenWholeOnceClosed_data();
    void aCommandFileIsTakenWholeOnceClosed();
    void commandFilesAreAppliedInTheOrderWritten_data();
    void commandFilesAreAppliedInTheOrderWritten();
};

void TestHidUsbInbox::commandWrittenAsTheInboxAppearsIsAnswered()
{
    QTemporaryDir root;
    int answered = 0;
    for (int first = 0; first < kStarts; first += kAtOnce) {
        std::vector<std::unique_ptr<Start>> starts;
        for (int i = first; i < first + kAtOnce; ++i)
            starts.push_back(std::make_unique<Start>(root.filePath(QString::number(i))));
        for (const auto &start : starts) {
            QVERIFY(TestSupport::WaitFor([&] { return start->Sent(); }));
            if (TestSupport::WaitFor([&] { return start->Result() == "ok: " + kCommand; }))
                ++answered;
        }
    }
    QCOMPARE(answered, kStarts);
}

// A command file already in the inbox when the program starts was meant for
// an earlier run: it is deleted, not applied.
void TestHidUsbInbox::commandsOfAnEarlierRunAreDropped()
{
    QTemporaryDir root;
    const QString inbox = root.filePath("control/inbox");
    QVERIFY(QDir().mkpath(inbox));
    QFile old(inbox + "/1-old.cmd");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("plug nobody\n");
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    old.close();
    // The inbox is there before the start: this run's only command is the one written below.
    Start start(root.filePath("control"), Start::Sender::None);
    QVERIFY(TestSupport::WaitFor([&] { return !QFile::exists(inbox + "/1-old.cmd"); }));
    // Only the command of this run is answered.
    WriteCommand(inbox);
    QVERIFY(TestSupport::WaitFor([&] { return !start.Result().isEmpty(); }));
    QCOMPARE(start.Result(), "ok: " + kCommand);
}

// Only *.cmd files are commands: a note beside them is neither applied nor
// deleted.
void TestHidUsbInbox::filesWithoutTheCommandSuffixAreLeftAlone()
{
    QTemporaryDir root;
    const QString inbox = root.filePath("control/inbox");
    Start start(root.filePath("control"));
    QVERIFY(TestSupport::WaitFor([&] { return start.Sent(); }));
    QVERIFY(TestSupport::WaitFor([&] { return !start.Result().isEmpty(); }));
    for (const QString &name : {QStringLiteral("note.txt"), QStringLiteral("2-old.cmd.bak")}) {
        QFile note(inbox + "/" + name);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("plug nobody\n");
    }
    // Answered after the notes: the inbox has been read with them in it.
    QVERIFY(QFile::remove(root.filePath("control/last-result.txt")));
    WriteCommand(inbox);
    QVERIFY(TestSupport::WaitFor([&] { return !start.Result().isEmpty(); }));
    QCOMPARE(start.Result(), "ok: " + kCommand);
    QVERIFY(QFile::exists(inbox + "/note.txt"));
    QVERIFY(QFile::exists(inbox + "/2-old.cmd.bak"));
}

// A link to a FIFO among the command files would hold the watching thread,
// and every later command with it: it is not followed but answered as an
// error and removed. A NUL byte in a file ends none of its lines early, and
// a line of any length is answered in a line of a few hundred characters.
void TestHidUsbInbox::commandFilesThatCannotBeReadAreAnswered()
{
    QTemporaryDir root;
    const QString inbox = root.filePath("control/inbox");
    Start start(root.filePath("control"));
    QVERIFY(TestSupport::WaitFor([&] { return start.Sent(); }));
    QVERIFY(TestSupport::WaitFor([&] { return !start.Result().isEmpty(); }));
    // Made after the start, so not taken for a command of an earlier run.
    const QString fifo = root.filePath("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::link(fifo, inbox + "/0-fifo.cmd"));
    QVERIFY(TestSupport::WaitFor([&] { return start.Result().startsWith("error: "); }));
    QVERIFY2(start.Result().endsWith("/0-fifo.cmd: a symbolic link, not followed"), start.Result().constData());
    QVERIFY(!QFileInfo(inbox + "/0-fifo.cmd").isSymLink());
    QVERIFY(QFileInfo(fifo).exists());

    QSaveFile withNul(inbox + "/1-nul.cmd");
    QVERIFY(withNul.open(QIODevice::WriteOnly));
    withNul.write(QByteArray("plug r4k\0\n", 10) + "plug " + QByteArray(131000, 'w') + '\n' + kCommand + '\n');
    QVERIFY(withNul.commit());
    QVERIFY(TestSupport::WaitFor([&] { return start.Result().endsWith("ok: " + kCommand); }));
    const QList<QByteArray> lines = start.Result().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("error: plug r4k"), lines[0].constData());
    QVERIFY2(lines[1].startsWith("error: plug www") && lines[1].size() < 400, lines[1].left(400).constData());
}

void TestHidUsbInbox::aCommandFileIsTakenWholeOnceClosed_data()
{
    QTest::addColumn<Arrival>("arrival");
    QTest::newRow("written in place, slowly") << Arrival::WrittenInPlace;
    QTest::newRow("moved in before it is finished") << Arrival::MovedInUnfinished;
    QTest::newRow("stamped in the second the program started") << Arrival::StampedBeforeStart;
}

// A command file is read once its writer has closed it, not before (a shell
// redirection writes in place, a writer may stop halfway), and whether it was
// meant for an earlier run never depends on its file time: a file system of
// whole-second times stamps a file written in the program's first second
// with a time before its start.
void TestHidUsbInbox::aCommandFileIsTakenWholeOnceClosed()
{
    QFETCH(Arrival, arrival);
    QTemporaryDir root;
    // The second this run starts in, as a file system of whole seconds tells it.
    const qint64 startSecond = QDateTime::currentMSecsSinceEpoch() / 1000;
    Start start(root.filePath("control"), Start::Sender::None);
    QVERIFY(TestSupport::WaitFor([&] { return QFileInfo(start.Inbox()).isDir(); }));
    const QString name = "1-by-hand.cmd";
    const QString writtenAt = arrival == Arrival::WrittenInPlace ? start.Inbox() + '/' + name : root.filePath(name);
    QFile file(writtenAt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("unplug") > 0 && file.flush());
    const auto moveIn = [&] { return std::rename(QFile::encodeName(writtenAt), QFile::encodeName(start.Inbox() + '/' + name)) == 0; };
    if (arrival == Arrival::StampedBeforeStart) {
        QVERIFY(file.write(" r4k\n") > 0);
        file.close();
        const timespec stamp[2] = {{startSecond, 0}, {startSecond, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(writtenAt).constData(), stamp, 0), 0);
        QVERIFY(moveIn());
    } else {
        if (arrival == Arrival::MovedInUnfinished)
            QVERIFY(moveIn());
        // The program has looked at the inbox since, with the file half written in it.
        WriteCommand(start.Inbox(), "unplug r8k");
        QVERIFY(TestSupport::WaitFor([&] { return start.Result() == "ok: unplug r8k"; }));
        QVERIFY(file.write(" r4k\n") > 0);
        file.close();
    }
    QVERIFY2(TestSupport::WaitFor([&] { return start.Result() == "ok: " + kCommand; }), start.Result().constData());
    QVERIFY(TestSupport::WaitFor([&] { return InboxEmpty(start.Inbox()); }));
}

void TestHidUsbInbox::commandFilesAreAppliedInTheOrderWritten_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<Arrival>("arrival");
    QTest::addColumn<bool>("held");  // the program stands still while they are written
    QTest::newRow("two written in place in one breath") << 2 << Arrival::WrittenInPlace << true;
    QTest::newRow("two moved in in one breath") << 2 << Arrival::MovedIn << true;
    QTest::newRow("300 written in a loop") << 300 << Arrival::WrittenInPlace << true;
    QTest::newRow("300 written in a loop while the program runs") << 300 << Arrival::WrittenInPlace << false;
}

// Two files "9-a.cmd" and "10-a.cmd", or a loop "l0.cmd" ... "l299.cmd",
// each setting the battery: the world ends at the value of the file written
// last, not of the last name ("9-a.cmd", "l99.cmd").
void TestHidUsbInbox::commandFilesAreAppliedInTheOrderWritten()
{
    QFETCH(int, files);
    QFETCH(Arrival, arrival);
    QFETCH(bool, held);
    QTemporaryDir root;
    Start start(root.filePath("control"));
    // The watch is up once the first command is answered.
    QVERIFY(TestSupport::WaitFor([&] { return start.Sent(); }));
    QVERIFY(TestSupport::WaitFor([&] { return start.Result() == "ok: " + kCommand; }));
    if (held)
        QVERIFY(start.Hold());
    const auto nameOf = [files](int i) { return files == 2 ? QStringLiteral("%1-a.cmd").arg(9 + i) : QStringLiteral("l%1.cmd").arg(i); };
    const auto levelOf = [files](int i) { return files == 2 ? 9 + i : i % 101; };
    for (int i = 0; i < files; ++i) {
        const QString writtenAt = arrival == Arrival::MovedIn ? root.filePath(nameOf(i)) : start.Inbox() + '/' + nameOf(i);
        QFile file(writtenAt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QStringLiteral("battery m2 %1\n").arg(levelOf(i)).toUtf8()) > 0);
        file.close();
        if (arrival == Arrival::MovedIn)
            QVERIFY(QFile::rename(writtenAt, start.Inbox() + '/' + nameOf(i)));
    }
    if (held)
        start.Go();
    // The program writes its running world before it removes a command file.
    QVERIFY(TestSupport::WaitFor([&] { return InboxEmpty(start.Inbox()); }));
    QCOMPARE(start.Battery("m2"), levelOf(files - 1));
}

VOGM_TEST_MAIN(TestHidUsbInbox)
#include "tst_hidusb_inbox.moc"
