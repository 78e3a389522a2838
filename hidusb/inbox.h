#pragma once
// The inbox of world commands, as the program that keeps the world reads it.
//
// A command file is read once, whole: not while any process still has it
// open for writing (a file written in place with a shell redirection, a slow
// writer), but as soon as its writer has closed it, which the inbox's watch
// reports. A file is taken by renaming it to its taken name; from before that
// rename until it is removed its taker holds a lock on it, so a taken file
// that nobody holds was left by a program that ended, and anything else named
// like a taken file was never one: both are removed when seen.
//
// Files are applied in the order they arrived: their writer closed them or
// moved them in, as the watch tells it, whatever their names. A file whose
// arrival the watch did not see (it came before the watch began, or while
// the watch's queue overflowed) arrives when it is first seen, those seen
// together in the order of their last change, then by name.

#include "folderfiles.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class QFileSystemWatcher;
class QTimer;
class QSocketNotifier;

namespace HidSim {

// Who holds the taken command file `name` of `inbox`.
enum class Taker {
    Alive,    // a running program took it and has not answered it yet
    None,     // nobody: its program ended, or it is no taken file at all (a link, a FIFO)
    Unknown,  // the file system keeps no locks to tell
};
Taker TakerOf(const FolderHandle &inbox, const QString &name);

class CommandInbox : public QObject
{
public:
    using ResultWriter = std::function<void(const QStringList &)>;

    CommandInbox(ResultWriter writeResults, QObject *parent);
    ~CommandInbox() override;
    CommandInbox(const CommandInbox &) = delete;
    CommandInbox &operator=(const CommandInbox &) = delete;

    // Makes the inbox, watches it and reads it once: a command written while
    // the watch was being set up is found one way or the other.
    void Begin();

private:
    struct Held {
        QString name;  // as it was sent
        int fd = -1;   // open, with this program's lock on it, until it is removed
    };
    // A command file whose writer has closed it, to be applied in its turn.
    struct Ready {
        QString name;  // in the inbox: a command file, or the taken name of a held one
        int fd = -1;   // a command file's, open since it was looked at; -1 for a held one
        quint64 arrival = 0;
    };
    enum class Look { Ready, Writing, Gone, Answered };

    void Watch();
    bool TakeEvents(const FolderHandle &inbox);
    void NoteArrivals(const FolderHandle &inbox, const QStringList &names);
    void ForgetGone(const QStringList &present);
    void Read();
    bool ReadOnce();
    Look LookAt(const FolderHandle &inbox, const QString &name, int *fd, QStringList *results);
    QList<Ready> InArrivalOrder(const FolderHandle &inbox, QList<Ready> ready);
    QStringList Take(const FolderHandle &inbox, const Ready &command, QList<Held> *done);
    QStringList Apply(const QString &taken, QList<Held> *done);
    QStringList AnswerFolder(const FolderHandle &inbox, const QString &name);
    void Refuse(const QString &problem);
    void LookAgainSoon();

    ResultWriter writeResults_;
    QString path_;
    int inotify_ = -1;
    QSocketNotifier *events_ = nullptr;
    QFileSystemWatcher *fallback_ = nullptr;
    // Looks again at a file the watch saw closed while its writer still held
    // it: the kernel tells the close before the writer lets go of the file,
    // and nothing more is told once it has.
    QTimer *closing_ = nullptr;
    int closingLooks_ = 0;
    // Command files the watch saw closed since they came.
    QSet<QString> closed_;
    bool refused_ = false;
    // Command files made in the inbox whose writer has not closed them yet,
    // as the watch tells it: what says so where the file system cannot.
    QSet<QString> writing_;
    // When each command file (and each taken file a writer still had open)
    // arrived, as a count that grows with every arrival.
    QHash<QString, quint64> arrival_;
    quint64 arrivals_ = 0;
    // Taken files whose writer had them open still, by their taken name.
    QMap<QString, Held> held_;
    QStringList answeredFolders_;
};

}  // namespace HidSim
