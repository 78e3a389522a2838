#pragma once
// The button page's look on its form: the style sheets of buttontheme.h set
// on the widgets they dress. Each takes the page's picture folder (ending in
// a separator) and the theme colours as "r,g,b" texts.

#include <QString>

class Ui_Buttoninterface;

namespace PageLook {

// The profile box's sheet, and a list view of its own as its popup.
void DressProfileBox(Ui_Buttoninterface &ui, const QString &dir);
// The debounce caption, the whole-mouse buttons, the markers, the profile
// icon, and the function list's buttons once the list first shows.
void DressButtons(Ui_Buttoninterface &ui, const QString &dir, const QString &buttonColor, const QString &labelColor);
// The lists' contents and pages, and the rows. After the language's texts: a
// sheet lays out the lists it styles.
void DressLists(Ui_Buttoninterface &ui, const QString &dir, const QString &buttonColor);
// The box behind the rows and both lists (its panel painted), and the
// borderless boxes and scroll areas.
void DressBoxes(Ui_Buttoninterface &ui);

}  // namespace PageLook
