#pragma once
// The two views of the macro library (macrolibrary.h), each a proxy over its
// rows that keeps the rules of its page; no widget is involved.
//
// The button page's chooser: every macro file by name, case ignored, the
// name being the file name less every ".ini". Until the page lists again
// (SigAddMacroButton) only the first name holding "xml" is left out; from
// then on every such name is. The folder is listed when the chooser first
// shows, never before.
//
// The macro editor's list: its one listing holds the macro files by name,
// case ignored, less every name holding "xml"; after it the list changes only
// as the editor changes it (a new or imported macro at the end, one read
// back from the mouse after the current row) and as files go (a removal, a
// relisting that misses them). A file put in the folder by other means is not
// added. A renamed macro keeps its row.

#include <QAbstractProxyModel>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>

class MacroLibrary;

class MacroChooserModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit MacroChooserModel(MacroLibrary *library, QObject *parent = nullptr);

    // The chooser shows: the folder is listed if it never was, or read again
    // when stale.
    void Show();
    // The page lists again: every "xml" name is left out from now on, and a
    // stale folder is read again (not listed for the first time).
    void ListAgain();

    QString NameAt(int row) const;
    // The last row named `name` (two files may give one name), or -1.
    int RowOf(const QString &name) const;
    QStringList Names() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool IsBefore(int leftRow, int rightRow) const;
    // In the first listing's rule, the library row of the first "xml" file.
    int FirstXmlRow() const;
    void FollowXmlFiles();

    MacroLibrary *library;
    bool listedAgain = false;
};

class MacroEditorModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit MacroEditorModel(MacroLibrary *library, QObject *parent = nullptr);

    // The one listing: the folder as it is now.
    void List();
    // Shows macro `name`'s file (name + ".ini") after row `after`, or at the
    // end when `after` is no row; nothing when it is shown already or the
    // library has no such file.
    void Add(const QString &name, int after = -1);
    // Takes row `row` out of the list; its file stays.
    void Forget(int row);

    QString NameAt(int row) const;
    // The first row named `name` exactly, or -1.
    int RowOf(const QString &name) const;
    // The row of file `fileName`, or -1.
    int RowOfFile(const QString &fileName) const { return positions.value(fileName, -1); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    // The name only: the editor's rows carry no tool tip.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void RebuildPositions();
    void OnSourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void OnSourceReset();
    void OnSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void OnFileRenamed(const QString &oldFile, const QString &newFile);

    MacroLibrary *library;
    // The shown files, top to bottom.
    QStringList files;
    QHash<QString, int> positions;
};
