#pragma once
// Starting the program with the user's desktop session: an XDG autostart
// entry, $XDG_CONFIG_HOME/autostart/<application name>.desktop (the
// configuration folder is ~/.config when XDG_CONFIG_HOME is unset, empty or
// not an absolute path). The entry starts the program file that was running
// when it was written, its path quoted by the desktop-entry rules, so a path
// with blanks, quotes, dollar signs or backslashes starts as it is.
//
// An earlier version, started through the start link bin/veltrane-orvandel,
// took its application name from the link and wrote its entry as
// veltrane-orvandel.desktop in the same folder. Such an entry counts as the
// program's own while its command is the program: it is read and removed as
// it is there (a link or anything but a regular file is never followed, read
// or removed, and it is opened without waiting), and replaced by the entry of
// the current name. One of another program is left alone.

#include <QString>

namespace Autostart {

// The entry's path for the running application's name.
QString EntryPath();

// The entry's text: Type=Application, Name the product title, Exec the
// quoted program path.
QByteArray EntryText(const QString &programPath);

// The Exec value for `programPath`: the path in double quotes, with ", `, $
// and \ escaped inside them, then "%" doubled and the string escapes of
// desktop files applied.
QString QuotedExec(const QString &programPath);

// True when the desktop entry `entry` (any bytes) starts `programPath`: the
// first argument of its Exec names that path or the same file.
bool EntryStarts(const QByteArray &entry, const QString &programPath);

// The path of the earlier version's entry.
QString EarlierEntryPath();

// True while the earlier version's entry is there and starts `programPath`.
bool HasEarlierEntry(const QString &programPath);

// Writes the entry whole or not at all (creating the folder), then removes
// the earlier entry of `programPath`. False when either could not be done;
// an earlier entry that stays then stays alone (the entry is removed again).
bool Enable(const QString &programPath);
// Removes the entry and the earlier entry of `programPath`; true when neither
// is left.
bool Disable(const QString &programPath);

}  // namespace Autostart
