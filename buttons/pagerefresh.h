#pragma once
// How the button page brings itself up to date: from an image read from the
// mouse or its cache, from an imported (or cached) image the wait popup
// applied, to the defaults when there is neither, from what the device state
// holds when the page is built late, and the rows of a change the mouse did
// not take or took (from this page or from elsewhere). Every fill raises
// g_ButtonRefreshing for its duration; a fill from a read ends with
// g_ButtonFilled set, which the wait popup waits for. A fill also hands the
// image's sleep time on to the settings page.

#include "devicestate.h"
#include "flashdatamap.h"

#include <QObject>
#include <QString>

class ProfileAndFileActions;
class RowList;
class Ui_Buttoninterface;

class PageRefresh : public QObject
{
public:
    PageRefresh(Ui_Buttoninterface &ui, RowList *rows, ProfileAndFileActions *wholeMouse, QObject *parent);

    // The mouse picture the page shows (its largest), for decoding ahead of
    // the page (PictureCache::Prefetch).
    static QString MousePicturePath();
    // The page's one mouse picture on `picture`.
    static void ShowMousePicture(QWidget *picture);

    // An image read from the mouse or taken from the cache: the debounce
    // panel shows its value without writing it.
    void FromRead(const FlashDataMap &image);
    // An imported settings file or the cached image that the wait popup
    // applied: the debounce value is taken as a choice (written again, and a
    // very short one warned about).
    void FromHandOver(const FlashDataMap &image);
    // No mouse and no cached image: the defaults.
    void ToDefaults();
    // What the device state holds, as its last whole image showed it.
    void ShowState();
    // A change the mouse did not take: the rows of its buttons and the
    // debounce panel show the state's values again.
    void ShowFieldsAgain(const ImageFields &fields);
    // Fields the mouse took through the write path, from this page or from
    // elsewhere (the macro library's sends): the rows of their buttons show
    // what the buttons hold now.
    void ShowWritten(const ImageFields &fields);
    // The rows show what their buttons hold, as the state has it (nothing
    // before the first whole image).
    void ShowRowsAgain();
    // The rows show the current model's buttons of `image`.
    void ShowButtons(const FlashDataMap &image);

private:
    void ShowDefaults();
    // The last whole image as it came, or the defaults.
    void ShowStateImage(const DeviceState &state);

    Ui_Buttoninterface &ui;
    RowList *m_rows;
    ProfileAndFileActions *m_wholeMouse;
};
