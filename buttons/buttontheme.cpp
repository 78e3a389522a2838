/*
 * Builds the style-sheet texts of the button page by splicing the picture folder, picture file
 * names and "r,g,b" colour texts into fixed Qt sheet templates. Every function is stateless and
 * only concatenates, so nothing is checked or escaped. File names are appended straight after
 * `dir`, which must therefore end in a separator. Colours are spliced into "rgb(" … ";)", so the
 * caller passes just the three numbers.
 */
#include "buttontheme.h"

namespace ButtonTheme {

// No separator is added: dir "pics/" with number 3 gives "pics/mouse3.png".
QString MousePicture(const QString &dir, int number)
{
    return dir + QStringLiteral("mouse") + QString::number(number) + QStringLiteral(".png");
}

// Plain and checked states differ only in the border picture, CMenuTitle.png against
// CMenuTitleChecked.png; both use the same text colour.
QString DetailPage(const QString &dir, const QString &buttonColor)
{
    // "rgb(r,g,b;)" with the semicolon inside: Qt reads it as the colour.
    return QStringLiteral("QToolButton{color: rgb(") + buttonColor + QStringLiteral(";);border-image: url(") + dir
        + QStringLiteral("CMenuTitle.png);}QToolButton:checked{color: rgb(") + buttonColor
        + QStringLiteral(";);border-image: url(") + dir + QStringLiteral("CMenuTitleChecked.png); }");
}

QString MacroButton(const QString &dir, const QString &buttonColor)
{
    // Hover drops any background image so only the border picture shows. The checked rule swaps
    // the border picture and keeps the base rule's colour.
    return QStringLiteral("QToolButton{color: rgb(") + buttonColor + QStringLiteral(";);border-image: url(") + dir
        + QStringLiteral("CMenuTitle.png);}QToolButton:hover{background-image: none;}QToolButton:checked{border-image: "
                         "url(")
        + dir + QStringLiteral("CMenuTitleChecked.png);}");
}

QString Rows(const QString &dir, const QString &buttonColor)
{
    // The contents widget is addressed by its object name and made transparent. Row buttons use a
    // centred, unrepeated background picture rather than a stretched border picture. The explicit
    // unchecked rule repeats the base picture, and number labels get black text on
    // LabelNumber.png.
    return QStringLiteral("#scrollAreaWidgetContents_11{background-color:transparent;border:none;}"
                          "QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(")
        + buttonColor + QStringLiteral(";);background-image: url(") + dir
        + QStringLiteral("AMenuTitle.png);}QToolButton:checked{background-image: url(") + dir
        + QStringLiteral("AMenuTitleChecked.png); }QToolButton:unchecked{background-image: url(") + dir
        + QStringLiteral("AMenuTitle.png); }QLabel{color: rgb(0, 0, 0);border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + dir + QStringLiteral("LabelNumber.png);}");
}

QString Label(const QString &labelColor)
{
    // labelColor "0,0,0" gives "QLabel{color: rgb(0,0,0;);}".
    return QStringLiteral("QLabel{color: rgb(") + labelColor + QStringLiteral(";);}");
}

QString ActionButton(const QString &dir, const QString &buttonColor)
{
    // Normal, hover and pressed states each show their own border picture: Reset, ResetHover and
    // ResetClick.
    return QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(")
        + buttonColor + QStringLiteral(";);border-image: url(") + dir
        + QStringLiteral("Reset.png);}QToolButton:hover{border-image: url(") + dir
        + QStringLiteral("ResetHover.png); }QToolButton:pressed{border-image: url(") + dir
        + QStringLiteral("ResetClick.png); }"
                         // A disabled action (Export with nothing to export) shows dimmed text.
                         "QToolButton:disabled{color: rgb(110, 110, 110);}");
}

QString Marker(const QString &dir)
{
    // The badge text is always black. Only the background picture changes between normal, hover
    // and pressed; pressed also zeroes the left padding.
    return QStringLiteral("QToolButton{color: rgb(0, 0, 0);border:0px;background-position:center;"
                          "background-repeat:no-repeat;background-image: url(")
        + dir + QStringLiteral("NumberOrigin.png);}QToolButton:hover{background-image: url(") + dir
        + QStringLiteral("NumberHover.png);}QToolButton:pressed{padding-left: 0px;background-image: url(") + dir
        + QStringLiteral("NumberClick.png);}");
}

QString FunctionButton(const QString &dir, const QString &picture, const QString &checkedPicture)
{
    // `picture` and `checkedPicture` are names relative to `dir`: dir "p/" with picture "a.png"
    // gives url(p/a.png).
    return QStringLiteral("QToolButton{border:0px;color: rgb(255,255,255);background-position:center;"
                          "background-repeat:no-repeat;background-image: url(")
        + dir + picture + QStringLiteral(");}QToolButton:checked{color: rgb(255,255,255);background-image: url(")
        + dir + checkedPicture + QStringLiteral(");}");
}

QString ProfileIcon(const QString &dir)
{
    // The rule is addressed to the object named "label", not to every QLabel.
    return QStringLiteral("#label{border:0px;color: rgb(255, 255, 255);background-position:center;"
                          "background-repeat:no-repeat;background-image: url(")
        + dir + QStringLiteral("Config.png);}");
}

QString RowsBox()
{
    // The object name groupBox is fixed in the text.
    return QStringLiteral("#groupBox {border: 0;}");
}

QString NoBorder(const QString &objectName)
{
    // objectName is inserted unchanged: "scrollArea" gives "#scrollArea{border: 0;}".
    return QStringLiteral("#") + objectName + QStringLiteral("{border: 0;}");
}

QString NoBorderBox(const QString &objectName)
{
    // Differs from NoBorder only by the blank before the brace.
    return QStringLiteral("#") + objectName + QStringLiteral(" {border: 0;}");
}

}  // namespace ButtonTheme
