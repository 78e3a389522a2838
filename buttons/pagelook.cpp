#include "pagelook.h"

#include "ui_buttoninterface.h"

#include "buttontheme.h"
#include "firstshow.h"
#include "pagebackground.h"
#include "paneltheme.h"

namespace PageLook {

namespace {

void DressFunctionList(Ui_Buttoninterface &ui, const QString &dir)
{
    const QString function =
        ButtonTheme::FunctionButton(dir, QStringLiteral("BMenuTitle.png"), QStringLiteral("BMenuTitleChecked.png"));
    const std::initializer_list<QToolButton *> functions = {ui.LeftKey_3, ui.RightKey_3, ui.MidKey, ui.BackKey_2,
                                                            ui.ForWardKey, ui.DPI_2,      ui.DPI_3,  ui.DPI_6,
                                                            ui.DPI_8,      ui.DPI_5};
    for (QToolButton *button : functions)
        button->setStyleSheet(function);

    const QString opener =
        ButtonTheme::FunctionButton(dir, QStringLiteral("BMenuTitleB.png"), QStringLiteral("BMenuTitleCheckedB.png"));
    for (QToolButton *button : {ui.DPI_13, ui.DPI_11, ui.DPI_10, ui.DPI_9, ui.DPI_7, ui.DPI_12, ui.DPI_4})
        button->setStyleSheet(opener);
}

}  // namespace

void DressProfileBox(Ui_Buttoninterface &ui, const QString &dir)
{
    PanelTheme::ApplyComboTheme(ui.ProjectChoose, dir, ComboTheme::Ending::DisabledBlack, true);
}

void DressButtons(Ui_Buttoninterface &ui, const QString &dir, const QString &buttonColor, const QString &labelColor)
{
    ui.label_3->setStyleSheet(ButtonTheme::Label(labelColor));

    const QString action = ButtonTheme::ActionButton(dir, buttonColor);
    for (QToolButton *button : {ui.Reset, ui.ImportData, ui.OutputData})
        button->setStyleSheet(action);

    const QString marker = ButtonTheme::Marker(dir);
    for (QToolButton *button : {ui.Number1, ui.Number2, ui.Number3, ui.Number4, ui.Number5, ui.Number6})
        button->setStyleSheet(marker);

    // The function list shows once a row is chosen: its buttons are dressed
    // when it first shows.
    Ui_Buttoninterface *form = &ui;
    FirstShow::Dress(ui.page_2, [form, dir] { DressFunctionList(*form, dir); });

    ui.label->setStyleSheet(ButtonTheme::ProfileIcon(dir));
}

void DressLists(Ui_Buttoninterface &ui, const QString &dir, const QString &buttonColor)
{
    const QString transparent = QStringLiteral("background-color:transparent;border:none;");
    for (QWidget *contents : {ui.scrollAreaWidgetContents_3, ui.scrollAreaWidgetContents_4,
                              ui.scrollAreaWidgetContents_6, ui.scrollAreaWidgetContents_8,
                              ui.scrollAreaWidgetContents_9, ui.scrollAreaWidgetContents_12,
                              ui.scrollAreaWidgetContents_10})
        contents->setStyleSheet(transparent);

    // The form has polished every list's buttons already (a scroll area lays
    // out the contents it is given), but of the pages only those the detail
    // stack has shown: its first and the current one. Qt hands a new sheet
    // on to the children of a polished widget only; an unpolished page keeps
    // it to itself, and its buttons, polished before, would never take it.
    const QString detailPage = ButtonTheme::DetailPage(dir, buttonColor);
    for (QWidget *page : {ui.page_3, ui.page_9, ui.page_4, ui.page_6, ui.page_7, ui.page_10, ui.page_8}) {
        page->ensurePolished();
        page->setStyleSheet(detailPage);
    }

    ui.scrollAreaWidgetContents_11->setStyleSheet(ButtonTheme::Rows(dir, buttonColor));
}

void DressBoxes(Ui_Buttoninterface &ui)
{
    ui.groupBox->setStyleSheet(ButtonTheme::RowsBox());
    PageBackground::PaintBehind(ui.groupBox, PageScene::RowsPanel);
    ui.groupBox_4->setStyleSheet(ButtonTheme::NoBorderBox(QStringLiteral("groupBox_4")));
    ui.groupBox_2->setStyleSheet(ButtonTheme::NoBorderBox(QStringLiteral("groupBox_2")));
    for (QWidget *area : {ui.scrollArea_4, ui.scrollArea_3, ui.scrollArea_7, ui.scrollArea_8, ui.scrollArea_10,
                          ui.scrollArea_6, ui.scrollArea_9, ui.scrollArea_12})
        area->setStyleSheet(ButtonTheme::NoBorder(area->objectName()));
}

}  // namespace PageLook
