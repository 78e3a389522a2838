/*
 * Builds the style-sheet strings, combo colours and picture folder paths the pages share, reading
 * colours from the "Option" group through the ConfigIni instance at each call. Nothing is cached,
 * so each sheet or combo theme takes the configured values current when it is built. The sheet
 * builders splice the colour triples from Triple into "rgb(" and take their pictures from a folder
 * given by PictureDir.
 */
#include "paneltheme.h"

#include "configini.h"
#include "paths.h"

#include <QComboBox>
#include <QWidget>

namespace PanelTheme {

QString PictureDir(const QString &folder)
{
    // The trailing slash lets callers append a file name directly, as CheckBoxStyleSheet and
    // SliderStyleSheet do with pictureDir.
    return Paths::AppFolder() + "/Picture/" + folder + "/";
}

ComboTheme::Colors ComboColors()
{
    // The three colours are read afresh on every call.
    ConfigIni *config = ConfigIni::GetInstance();
    ComboTheme::Colors colors;
    colors.text = config->Color("Option", "ComboxTextColor");
    colors.background = config->Color("Option", "ComboxBackGroundColor");
    colors.selection = config->Color("Option", "ComboxSelectColor");
    return colors;
}

QString Triple(const QString &key)
{
    return ConfigIni::GetInstance()->ColorTriple("Option", key);
}

void ApplyComboTheme(QComboBox *box, const QString &pictureDir, ComboTheme::Ending ending, bool ownPopup,
                     int maxVisibleItems)
{
    ComboTheme::Apply(box, ComboColors(), pictureDir, ending, ownPopup, maxVisibleItems);
}

QString LabelStyleSheet()
{
    return "QLabel{color: rgb(" + Triple("LabelColor") + ";);}";
}

QString CheckBoxStyleSheet(const QString &pictureDir)
{
    // The text colour comes from the same LabelColor key as LabelStyleSheet, so labels and check
    // boxes match.
    return "QCheckBox{color: rgb(" + Triple("LabelColor") + ";);}QCheckBox::indicator:checked {image: url("
        + pictureDir + "LODCheck.png);}QCheckBox::indicator:unchecked {image: url(" + pictureDir + "LOD.png);}";
}

QString SliderStyleSheet(const QString &pictureDir)
{
    // The negative top and bottom margins let the 50px handle stand beyond the 2px groove.
    return "QSlider:groove:horizontal{height:2px;left: 0px;right: 0px;border:0px;border-radius:6px;"
           "background:rgba(0,0,0,50);}QSlider:handle:horizontal{ width:  5px;height: 50px;  margin-top: -20px;"
           "margin-left: 0px; margin-bottom: -20px;margin-right: 0px; border-image: url("
        + pictureDir + "HuaKuai.png);} QSlider:sub-page:horizontal{background-color: rgb(" + Triple("SliderColor")
        + ";);}QSlider:add-page:horizontal{background-color: rgb(255, 255, 255);}";
}

QString FramedSpinStyleSheet()
{
    // Read once and used for both the plain and the hover rule, so hovering changes nothing.
    const QString text = Triple("LinEditColorSecond");
    return "QSpinBox{background-color: transparent;color: rgb(" + text
        + ";);border: 1px  solid gray;}QSpinBox:hover{background-color: transparent;color: rgb(" + text
        + ";);border: 1px  solid gray;}";
}

void DropFrameLine(QWidget *panel)
{
    // The class name is the selector, e.g. "QFrame{border:0px;}" for a QFrame; the sheet replaces
    // any earlier one on the panel and also matches descendants of that class.
    panel->setStyleSheet(QString::fromLatin1(panel->metaObject()->className()) + "{border:0px;}");
}

}  // namespace PanelTheme
