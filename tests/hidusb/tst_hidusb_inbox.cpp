// World commands sent while a program starts: a command file written the
// moment the library has made its inbox is applied and answered, every time,
// without being sent again.

#include "coretestsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kStarts = 20;
constexpr int kAtOnce = 4;
const QByteArray kCommand = "unplug r4k";

void WriteCommand(const QString &inbox)
{
    QSaveFile file(QStringLiteral("%1/%2-test.cmd").arg(inbox).arg(QDateTime::currentMSecsSinceEpoch()));
    if (file.open(QIODevice::WriteOnly) && file.write(kCommand + '\n') > 0)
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

    QByteArray Result() const
    {
        QFile file(m_folder + "/last-result.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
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

}  // namespace

class TestHidUsbInbox : public QObject
{
    Q_OBJECT
private slots:
    void commandWrittenAsTheInboxAppearsIsAnswered();
    void commandsOfAnEarlierRunAreDropped();
    void filesWithoutTheCommandSuffixAreLeftAlone();
    void commandFilesThatCannotBeReadAreAnswered();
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

VOGM_TEST_MAIN(TestHidUsbInbox)
#include "tst_hidusb_inbox.moc"
