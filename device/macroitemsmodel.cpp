/*
 * A list model over the shown macro items that also keeps a snapshot of the last loaded or saved
 * list. Load and MarkSaved set the snapshot, Unload clears it, and DiffersFromSaved compares the
 * shown list against it. Every change to the shown items goes through SetItems, which resets the
 * model and asks for fresh key labels.
 */
#include "macroitemsmodel.h"

#include <QStringList>

MacroItemsModel::MacroItemsModel(QObject *parent) : QAbstractListModel(parent) {}

void MacroItemsModel::SetIcons(const QIcon &press, const QIcon &release, const QIcon &delay)
{
    pressIcon = press;
    releaseIcon = release;
    delayIcon = delay;
    // Skipped for an empty list, where index(items.size() - 1) would be row -1.
    if (!items.isEmpty())
        emit dataChanged(index(0), index(items.size() - 1), {Qt::DecorationRole});
}

void MacroItemsModel::SetKeyLabels(std::function<KeyLabelOf()> labels)
{
    labelsOfLayout = std::move(labels);
    // Labels are fetched at once, so rows already shown are relabelled; an empty function clears
    // labelOf, and keys then show their own names.
    labelOf = labelsOfLayout ? labelsOfLayout() : KeyLabelOf();
    if (!items.isEmpty())
        emit dataChanged(index(0), index(items.size() - 1), {Qt::DisplayRole});
}

int MacroItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : items.size();
}

QVariant MacroItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items.size())
        return QVariant();
    const MacroItem &item = items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Delay items never go through labelOf.
        return item.IsDelay() || !labelOf ? item.text : labelOf(item.text);
    case Qt::EditRole:
        return item.text;
    case Qt::DecorationRole:
        return item.IsDelay() ? delayIcon : (item.IsPress() ? pressIcon : releaseIcon);
    case ItemTypeRole:
        return item.type;
    default:
        return QVariant();
    }
}

bool MacroItemsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= items.size() || role != Qt::EditRole)
        return false;
    // Only the text changes; the item's type, and so its icon, stays as it was. The change flags
    // are not set here.
    items[index.row()].text = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::DecorationRole});
    emit ItemTextChanged();
    return true;
}

Qt::ItemFlags MacroItemsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void MacroItemsModel::SetItems(const MacroItems &shown)
{
    beginResetModel();
    items = shown;
    // Inside the reset, so views read the rows again with the layout's current labels.
    if (labelsOfLayout)
        labelOf = labelsOfLayout();
    endResetModel();
}

void MacroItemsModel::Load(const MacroItems &loaded, int loopCode)
{
    savedItems = loaded;
    savedLoopCode = loopCode;
    hasSaved = true;
    SetItems(loaded);
}

void MacroItemsModel::MarkSaved(const MacroItems &saved, int loopCode)
{
    savedItems = saved;
    savedLoopCode = loopCode;
    hasSaved = true;
}

void MacroItemsModel::Unload()
{
    hasSaved = false;
    savedItems.clear();
    savedLoopCode = 0;
}

void MacroItemsModel::RenameKeys(const QStringList &oldNames, const QStringList &newNames)
{
    auto rename = [&](MacroItems &list) {
        for (MacroItem &item : list) {
            const int at = oldNames.indexOf(item.text);
            // Delays and keys with an empty name are skipped. `at < newNames.size()` covers a new
            // list shorter than the old one. With duplicate old names, indexOf takes the first.
            if (at >= 0 && at < newNames.size() && !item.text.isEmpty() && !item.IsDelay())
                item.text = newNames.at(at);
        }
    };
    rename(savedItems);
    // Works on a copy so the model is reset only when a name actually changed. The saved list is
    // renamed as well, so a rename alone never makes DiffersFromSaved true.
    MacroItems shown = items;
    rename(shown);
    if (shown != items)
        SetItems(shown);
}

bool MacroItemsModel::DiffersFromSaved(int loopCode) const
{
    // With no saved state, only an empty list counts as unchanged.
    if (!hasSaved)
        return !items.isEmpty();
    return items != savedItems || loopCode != savedLoopCode;
}

MacroItemsModel::Changes MacroItemsModel::TakeChanges()
{
    const Changes taken = changes;
    changes = Changes();
    return taken;
}

void MacroItemsModel::RestoreChanges(const Changes &taken)
{
    // Flags that were set again after TakeChanges stay set; only missing ones come back.
    changes.events = changes.events || taken.events;
    changes.loop = changes.loop || taken.loop;
}

bool MacroItemsModel::Edit(int currentRow, const std::function<bool(EventListEditor &)> &rule, int *newCurrent)
{
    EventListEditor editor(items, currentRow);
    const bool acted = rule(editor);
    // Resets only when the rule acted and changed the list. `*newCurrent` is written on every
    // call, so it must not be null.
    if (acted && editor.Items() != items)
        SetItems(editor.Items());
    *newCurrent = editor.CurrentRow();
    return acted;
}
