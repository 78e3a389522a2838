#pragma once
// The notice of a page that cannot use the per-user macro folder because
// something stands in its way below the base folder: a link in place of it or
// of a folder above it (which the program never follows there), or a file.
// It names that path and what to do: move it away, or make the whole base
// folder a link instead.

class QString;
class QWidget;

namespace MacroFolderNotice {

// The message for `inTheWay` (MacroFile::FolderInTheWay), in the language shown.
QString Text(const QString &inTheWay);

// When something stands in the way of the macro folder `folder`, shows the
// notice over `opener` (modal, PlaceOnOpener with dx, dy) and returns true;
// false, with nothing shown, when the folder can be used.
bool ShownFor(const QString &folder, QWidget *opener, int dx = 0, int dy = 0);

}  // namespace MacroFolderNotice
