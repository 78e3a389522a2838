/*
 * Shows the macro library's macro names as a list of fixed-size, centred rows through a
 * MacroChooserModel, and turns a left click on a row into MacroChosen with that row's name. The
 * model is filled through its Show() call, made when the view is shown or asked whether it is
 * empty, and not in the constructor. The selection is the panel's only state of its own, and
 * ShowMacro, ClearChoice and ListAgain set it or clear it.
 */
#include "macropanel.h"

#include "macrolibrary.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

const QSize kRowSize(174, 22);
const char kRowFont[] = "微软雅黑";
constexpr int kRowPoints = 9;
// The room between rows, as the list's buttons once had.
constexpr int kRowSpacing = 2;

// Every row is as high as a button of the detail lists, however long its name is.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returns one fixed size whatever the text, so a long name is elided rather than widening or
    // heightening its row.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return kRowSize; }

protected:
    // Centred, as the texts of the other detail lists' buttons are.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Set after the base call, which fills in the item's own alignment, so that every row is
        // centred.
        option->displayAlignment = Qt::AlignCenter;
    }
};

}  // namespace

MacroPanel::MacroPanel(QWidget *parent)
    : QListView(parent)
    , names(new MacroChooserModel(MacroLibrary::Instance(), this))
{
    setObjectName(QStringLiteral("MacroPanel"));
    setModel(names);
    setItemDelegate(new RowDelegate(this));
    // Safe only because the delegate gives every row the same size, so the view can measure one
    // row for all.
    setUniformItemSizes(true);
    setSpacing(kRowSpacing);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFont(QFont(QString::fromUtf8(kRowFont), kRowPoints));
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit MacroChosen(names->NameAt(index.row())); });
}

void MacroPanel::SetLook(const QString &pictureDir, const QString &buttonColor)
{
    // "rgb(r,g,b;)" with the semicolon inside: Qt reads it as the colour.
    const QString color = QStringLiteral("color: rgb(") + buttonColor + QStringLiteral(";);");
    // pictureDir is joined to the file name directly, so it must end in a separator. A colour
    // "255,0,0" gives "color: rgb(255,0,0;);".
    setStyleSheet(QStringLiteral("QListView{background-color:transparent;border:none;") + color
                  + QStringLiteral("}QListView::item{") + color + QStringLiteral("border-image: url(") + pictureDir
                  + QStringLiteral("CMenuTitle.png);}QListView::item:selected{") + color
                  + QStringLiteral("border-image: url(") + pictureDir + QStringLiteral("CMenuTitleChecked.png);}"));
}

void MacroPanel::ListAgain()
{
    // Cleared before the model lists again, so no highlight is left on a row that may now hold
    // another macro.
    ClearChoice();
    names->ListAgain();
}

bool MacroPanel::IsEmpty()
{
    // Listed first, so a panel that has never been shown still reports the folder's real count.
    names->Show();
    return names->rowCount() == 0;
}

void MacroPanel::showEvent(QShowEvent *event)
{
    // Runs before the base showEvent, so the rows exist before the view is first painted.
    names->Show();
    QListView::showEvent(event);
}

QModelIndex MacroPanel::IndexOf(const QString &name) const
{
    return names->index(names->RowOf(name), 0);
}

QString MacroPanel::ChosenMacro() const
{
    // The single selection mode means this holds at most one index.
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? QString() : names->NameAt(chosen.first().row());
}

bool MacroPanel::ShowMacro(const QString &name)
{
    const QModelIndex index = IndexOf(name);
    if (!index.isValid()) {
        ClearChoice();
        return false;
    }
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index, QAbstractItemView::PositionAtTop);
    return true;
}

void MacroPanel::mousePressEvent(QMouseEvent *event)
{
    // An ignored press of any other button neither selects a row nor leads to clicked, so
    // MacroChosen comes only from the left button.
    if (event->button() == Qt::LeftButton)
        QListView::mousePressEvent(event);
    else
        event->ignore();
}

void MacroPanel::ClearChoice()
{
    selectionModel()->clearSelection();
}
