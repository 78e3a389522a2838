#pragma once
// The save dialog of an export (the settings, a macro): where a file the
// program writes for the user, outside its own folders, goes.
//
// A file name typed without a suffix takes `suffix`, so that the import, which
// lists only files with it, finds the export; a name with a suffix of its own
// is kept as typed. Before replacing a file the dialog asks about the name it
// returns, suffix included: it is Qt's own dialog, never the desktop's, which
// asks about the name as typed and gets the suffix only afterwards.

class QString;
class QWidget;

namespace ExportDialog {

// The dialog opens in the home folder with the one `filter`; the path chosen,
// or empty when the dialog was cancelled.
QString AskPath(QWidget *parent, const QString &caption, const QString &filter, const QString &suffix);

}  // namespace ExportDialog
