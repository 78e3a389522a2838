/*
 * Presents the macro library through two proxies. The chooser is a sort-filter proxy ordered by
 * the library's sort key, with the file name breaking ties, and it hides "xml" files by a rule
 * that changes once ListAgain is called. The editor keeps its own list of file names and a hash
 * from name to row. It maps source rows to that list by file name and changes only through List,
 * Add and Forget and through the library's removal, reset and rename signals. Both models read
 * names from their own index data, so NameAt on a row that does not exist gives an empty string.
 */
#include "macrolistmodels.h"

#include "macrolibrary.h"

namespace {
const char kXml[] = "xml";

bool HoldsXml(const QString &fileName)
{
    // The test is a case-sensitive substring match anywhere in the name: "myxml.ini" matches,
    // "XML.ini" does not.
    return fileName.contains(QLatin1String(kXml));
}
}  // namespace

// ---- the button page's chooser --------------------------------------------------------------

MacroChooserModel::MacroChooserModel(MacroLibrary *library, QObject *parent)
    : QSortFilterProxyModel(parent), library(library)
{
    setSourceModel(library);
    setDynamicSortFilter(true);
    // Sorting on column 0 is what makes lessThan apply, and with the dynamic flag set above the
    // rows stay ordered as the library changes.
    sort(0);
    // Under the first listing's rule a file holding "xml" that comes or goes
    // may change which one is the first.
    connect(library, &QAbstractItemModel::rowsInserted, this, &MacroChooserModel::FollowXmlFiles);
    connect(library, &QAbstractItemModel::rowsRemoved, this, &MacroChooserModel::FollowXmlFiles);
    connect(library, &QAbstractItemModel::dataChanged, this, &MacroChooserModel::FollowXmlFiles);
}

void MacroChooserModel::Show()
{
    library->EnsureCurrent();
}

void MacroChooserModel::ListAgain()
{
    // The flag only ever turns on, so the filter needs recomputing only the first time; later
    // calls only refresh the library.
    if (!listedAgain) {
        listedAgain = true;
        invalidateFilter();
    }
    library->Refresh();
}

bool MacroChooserModel::IsBefore(int leftRow, int rightRow) const
{
    const QString leftKey = library->SortKeyAt(leftRow);
    const QString rightKey = library->SortKeyAt(rightRow);
    // When two files have the same key, the file name decides, so their order is fixed rather than
    // left to the sort.
    if (leftKey != rightKey)
        return leftKey < rightKey;
    return library->FileNameAt(leftRow) < library->FileNameAt(rightRow);
}

bool MacroChooserModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return IsBefore(left.row(), right.row());
}

int MacroChooserModel::FirstXmlRow() const
{
    int first = -1;
    for (int row = 0; row < library->rowCount(); ++row) {
        // This keeps the earliest row in the chooser's order, not in library order: "xml" files at
        // library rows 2 and 5, with row 5 sorting first, give 5. With no "xml" file the result is
        // -1.
        if (HoldsXml(library->FileNameAt(row)) && (first < 0 || IsBefore(row, first)))
            first = row;
    }
    return first;
}

bool MacroChooserModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_UNUSED(sourceParent);
    if (!HoldsXml(library->FileNameAt(sourceRow)))
        return true;
    // Before ListAgain every "xml" row except the first is shown; after it, none is.
    return !listedAgain && sourceRow != FirstXmlRow();
}

void MacroChooserModel::FollowXmlFiles()
{
    // After ListAgain each row's result depends only on that row, and the proxy's own dynamic
    // filtering already follows that.
    if (listedAgain)
        return;
    for (int row = 0; row < library->rowCount(); ++row) {
        if (HoldsXml(library->FileNameAt(row))) {
            // One row's acceptance depends on the other "xml" rows, and per-row refiltering does
            // not revisit them, so the whole filter is redone. With no "xml" file every row
            // passes, so nothing needs redoing.
            invalidateFilter();
            return;
        }
    }
}

QString MacroChooserModel::NameAt(int row) const
{
    return index(row, 0).data().toString();
}

int MacroChooserModel::RowOf(const QString &name) const
{
    // The scan runs from the bottom up, so the last of several equally named rows wins.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (NameAt(row) == name)
            return row;
    }
    return -1;
}

QStringList MacroChooserModel::Names() const
{
    QStringList names;
    for (int row = 0; row < rowCount(); ++row)
        names.append(NameAt(row));
    return names;
}

// ---- the editor's list ------------------------------------------------------------------------

MacroEditorModel::MacroEditorModel(MacroLibrary *library, QObject *parent)
    : QAbstractProxyModel(parent), library(library)
{
    QAbstractProxyModel::setSourceModel(library);
    // Removal is handled before it happens so that FileNameAt still names the rows that are
    // leaving. There is no rowsInserted link, so files added to the folder stay out until List or
    // Add brings them in.
    connect(library, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &MacroEditorModel::OnSourceRowsAboutToBeRemoved);
    // The reset begun here is ended in OnSourceReset, after the list has been pruned.
    connect(library, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(library, &QAbstractItemModel::modelReset, this, &MacroEditorModel::OnSourceReset);
    connect(library, &QAbstractItemModel::dataChanged, this, &MacroEditorModel::OnSourceDataChanged);
    connect(library, &MacroLibrary::FileRenamed, this, &MacroEditorModel::OnFileRenamed);
}

void MacroEditorModel::List()
{
    library->EnsureCurrent();
    QVector<int> rows;
    rows.reserve(library->rowCount());
    for (int row = 0; row < library->rowCount(); ++row) {
        if (!HoldsXml(library->FileNameAt(row)))
            rows.append(row);
    }
    // This is the same order as the chooser's IsBefore, computed here because this model does not
    // sort itself.
    std::sort(rows.begin(), rows.end(), [this](int left, int right) {
        const QString leftKey = library->SortKeyAt(left);
        const QString rightKey = library->SortKeyAt(right);
        return leftKey != rightKey ? leftKey < rightKey : library->FileNameAt(left) < library->FileNameAt(right);
    });
    // Everything is computed before the reset begins, so views see only the finished list.
    beginResetModel();
    files.clear();
    files.reserve(rows.size());
    for (int row : rows)
        files.append(library->FileNameAt(row));
    RebuildPositions();
    endResetModel();
}

void MacroEditorModel::RebuildPositions()
{
    // Each insert or removal shifts every later row, so the hash is rebuilt whole. A file listed
    // twice would map to its last row.
    positions.clear();
    positions.reserve(files.size());
    for (int row = 0; row < files.size(); ++row)
        positions.insert(files.at(row), row);
}

void MacroEditorModel::Add(const QString &name, int after)
{
    const QString file = MacroLibrary::FileNameOf(name);
    // This keeps each file at most once, and only files the library holds.
    if (positions.contains(file) || library->RowOfFile(file) < 0)
        return;
    // With three rows, after = 1 gives row 2; after = -1 or after = 3 gives row 3, the end.
    const int row = after >= 0 && after < files.size() ? after + 1 : files.size();
    beginInsertRows(QModelIndex(), row, row);
    files.insert(row, file);
    RebuildPositions();
    endInsertRows();
}

void MacroEditorModel::Forget(int row)
{
    if (row < 0 || row >= files.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    files.removeAt(row);
    RebuildPositions();
    endRemoveRows();
}

QString MacroEditorModel::NameAt(int row) const
{
    return index(row, 0).data().toString();
}

int MacroEditorModel::RowOf(const QString &name) const
{
    for (int row = 0; row < files.size(); ++row) {
        if (NameAt(row) == name)
            return row;
    }
    return -1;
}

QModelIndex MacroEditorModel::index(int row, int column, const QModelIndex &parent) const
{
    // The list is flat with one column, so any other request has no index.
    if (parent.isValid() || column != 0 || row < 0 || row >= files.size())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex MacroEditorModel::parent(const QModelIndex &child) const
{
    Q_UNUSED(child);
    return QModelIndex();
}

int MacroEditorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : files.size();
}

int MacroEditorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QModelIndex MacroEditorModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.row() >= files.size())
        return QModelIndex();
    return library->index(library->RowOfFile(files.at(proxyIndex.row())));
}

QModelIndex MacroEditorModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    // Rows are matched by file name, not by library row, so a reordered library leaves this list's
    // order unchanged.
    const int row = positions.value(library->FileNameAt(sourceIndex.row()), -1);
    return row < 0 ? QModelIndex() : createIndex(row, 0);
}

QVariant MacroEditorModel::data(const QModelIndex &index, int role) const
{
    // Only the tool tip is suppressed; every other role is read from the library row through
    // mapToSource.
    if (role == Qt::ToolTipRole)
        return QVariant();
    return QAbstractProxyModel::data(index, role);
}

void MacroEditorModel::OnSourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    Q_UNUSED(parent);
    QVector<int> shown;
    for (int row = first; row <= last; ++row) {
        const int at = positions.value(library->FileNameAt(row), -1);
        if (at >= 0)
            shown.append(at);
    }
    // Rows are removed highest first so that each removal leaves the rows still queued in place:
    // shown rows 4 and 1 go as 4, then 1. The hash stays stale until it is rebuilt after the loop.
    std::sort(shown.begin(), shown.end(), std::greater<int>());
    for (int row : shown) {
        beginRemoveRows(QModelIndex(), row, row);
        files.removeAt(row);
        endRemoveRows();
    }
    if (!shown.isEmpty())
        RebuildPositions();
}

// The library listed afresh: the rows keep their order, less the files gone.
void MacroEditorModel::OnSourceReset()
{
    QStringList kept;
    for (const QString &file : qAsConst(files)) {
        if (library->RowOfFile(file) >= 0)
            kept.append(file);
    }
    files = kept;
    RebuildPositions();
    endResetModel();
}

void MacroEditorModel::OnSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Shown rows may be scattered or absent, so each source row is mapped and signalled on its
    // own.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex shown = mapFromSource(library->index(row));
        if (shown.isValid())
            emit dataChanged(shown, shown);
    }
}

void MacroEditorModel::OnFileRenamed(const QString &oldFile, const QString &newFile)
{
    const int row = positions.value(oldFile, -1);
    if (row < 0)
        return;
    // The row and its place in the order stay; only the name and the hash key change, and no
    // signal is sent here.
    files[row] = newFile;
    positions.remove(oldFile);
    positions.insert(newFile, row);
}
