/*
 * Builds and shows the modal notice for a macro folder that cannot be used. The message is read
 * from the language file's MacroFolder element and names both the blocking path and the base
 * folder.
 */
#include "macrofoldernotice.h"

#include "languagereader.h"
#include "macrofile.h"
#include "mousenotices.h"
#include "notices.h"
#include "paths.h"

#include <QString>

namespace MacroFolderNotice {

QString Text(const QString &inTheWay)
{
    QString text;
    LanguageReader(QStringLiteral("MacroFolder"), {{QStringLiteral("Refused"), StoreTarget(&text)}})
        .Load(CurrentLanguageIndex());
    // One arg() for both: a path may hold "%1" or "%2" of its own.
    return text.arg(MouseNotices::PathText(inTheWay), MouseNotices::PathText(Paths::BaseFolder()));
}

bool ShownFor(const QString &folder, QWidget *opener, int dx, int dy)
{
    // An empty path means nothing stands in the way, so no notice is built.
    const QString inTheWay = MacroFile::FolderInTheWay(folder);
    if (inTheWay.isEmpty())
        return false;
    UpDateWarning notice;
    notice.SetLabelText(Text(inTheWay));
    PlaceOnOpener(&notice, opener, dx, dy);
    notice.exec();
    return true;
}

}  // namespace MacroFolderNotice
