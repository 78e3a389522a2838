#pragma once
// The button page's texts from the language file: the widget texts, the
// caption prefixes of macro rows and profile items, and the debounce units;
// then the captions and profile items are drawn again with them.

#include "languagereader.h"

#include <QObject>
#include <QString>

class ButtonAssignments;
class FunctionLists;
class PageRefresh;
class ProfileAndFileActions;
class Ui_Buttoninterface;

class PageTexts : public QObject
{
public:
    // The prefixes are the page's own members, which the file sets.
    PageTexts(Ui_Buttoninterface &ui, QWidget *page, const FunctionLists *lists, PageRefresh *refresh,
              ProfileAndFileActions *wholeMouse, const ButtonAssignments &model, QString &macroPrefix,
              QString &configPrefix);

    // Texts of language `index`: the function list's font first (also
    // without a file), then the page's element of the language file; then,
    // unless the file did not open or is no language file, and only for a
    // model with cached settings, the rows are captioned again (not at the
    // first load) and the profile items take the new prefix.
    void Load(bool FirstLoad, int index);

private:
    TagMap Targets();

    Ui_Buttoninterface &ui;
    QWidget *m_page;
    const FunctionLists *m_lists;
    PageRefresh *m_refresh;
    ProfileAndFileActions *m_wholeMouse;
    const ButtonAssignments &m_model;
    QString &m_macroPrefix;
    QString &m_configPrefix;
};
