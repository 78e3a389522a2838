#include "combotheme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QListView>

namespace ComboTheme {

QString RgbText(const QColor &color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

namespace {

// Holds back a style change of a themed box's list until the box is first
// shown (or, for a list of the form's own, until the list is first used).
// Until then the items may still hold the form's placeholder texts, which the
// page replaces with its language's texts; and a style sheet set on the box or
// a parent lays the list out at once (measuring placeholders in another script
// would load that script's font for nothing). A held-back style change is
// delivered when the gate opens.
class ListLayoutGate : public QObject
{
public:
    ListLayoutGate(QComboBox *box, QAbstractItemView *view)
        : QObject(view), m_box(box), m_view(view), m_open(box->isVisible())
    {
        if (m_open)
            return;
        view->installEventFilter(this);
        box->installEventFilter(this);
    }

    bool IsOpen() const { return m_open; }
    void HoldLayout() { m_pending = true; }

    // Lets the held style change through now, before the caller asks the
    // view for its layout.
    void Open()
    {
        if (m_open)
            return;
        m_open = true;
        m_box->removeEventFilter(this);
        m_view->removeEventFilter(this);
        if (m_pending) {
            QEvent change(QEvent::StyleChange);
            QCoreApplication::sendEvent(m_view, &change);
        }
    }

    // The box's first show opens the gate, unless the list holds its layout
    // until it is used (PopupListView).
    void KeepClosedOnShow() { m_keepClosedOnShow = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::StyleChange && !m_open) {
            m_pending = true;
            return true;
        }
        if (watched == m_view && event->type() == QEvent::Show && !m_open) {
            Open();
            return false;
        }
        if (watched == m_box && event->type() == QEvent::Show && !m_open && !m_keepClosedOnShow) {
            m_open = true;
            m_box->removeEventFilter(this);
            m_view->removeEventFilter(this);
            if (m_pending)
                QCoreApplication::postEvent(m_view, new QEvent(QEvent::StyleChange));
        }
        return false;
    }

private:
    QComboBox *m_box;
    QAbstractItemView *m_view;
    bool m_open;
    bool m_pending = false;
    bool m_keepClosedOnShow = false;
};

// The popup list of a box of the form's own. Its items are laid out only when
// the list is first used: the box asks it for the rows' places when it opens
// the popup (a shown box with a closed list needs no layout of the list).
class PopupListView : public QListView
{
public:
    explicit PopupListView(QComboBox *box) : m_gate(new ListLayoutGate(box, this)) { m_gate->KeepClosedOnShow(); }

    void doItemsLayout() override
    {
        if (!m_gate->IsOpen()) {
            m_gate->HoldLayout();
            return;
        }
        QListView::doItemsLayout();
    }

    QRect visualRect(const QModelIndex &index) const override
    {
        m_gate->Open();
        return QListView::visualRect(index);
    }

    void scrollTo(const QModelIndex &index, ScrollHint hint) override
    {
        m_gate->Open();
        QListView::scrollTo(index, hint);
    }

    int sizeHintForRow(int row) const override
    {
        m_gate->Open();
        return QListView::sizeHintForRow(row);
    }

    int sizeHintForColumn(int column) const override
    {
        m_gate->Open();
        return QListView::sizeHintForColumn(column);
    }

private:
    ListLayoutGate *m_gate;
};

QString EndingText(Ending ending)
{
    switch (ending) {
    case Ending::DisabledBlack:
        return QStringLiteral("); }QComboBox:disabled{color: rgb(0, 0, 0);}");
    case Ending::DisabledGrey:
        return QStringLiteral("); }QComboBox:disabled{color: rgb(63, 63, 63);}");
    case Ending::Plain:
        break;
    }
    return QStringLiteral("); }");
}
}  // namespace

QString StyleSheet(const Colors &colors, const QString &pictureFolder, Ending ending)
{
    const QString text = RgbText(colors.text);
    const QString &dir = pictureFolder;
    return QStringLiteral("QComboBox{border: 1px solid gray; color: rgb(") + text
        + QStringLiteral("); border-image: url(") + dir + QStringLiteral("ComboboxBack.png")
        + QStringLiteral(");}QComboBox::drop-down:button{border-radius:5px; background:rgb(")
        + RgbText(colors.background)
        + QStringLiteral(");} QComboBox::down-arrow{image: url(") + dir + QStringLiteral("Menu.png")
        + QStringLiteral("); right: 8px; }QComboBox::down-arrow:on{ image: url(") + dir
        + QStringLiteral("MenuClicked.png")
        + QStringLiteral(");}QComboBox QAbstractItemView::item{height:25px;}"
                         "QComboBox QAbstractItemView {outline: 0px solid gray; border: 1px  solid gray;"
                         "color: rgb(")
        + text + QStringLiteral("); border-image: url(") + dir
        + QStringLiteral("ComboboxTextBack.png")
        + QStringLiteral(");selection-background-color: rgb(") + RgbText(colors.selection)
        + EndingText(ending);
}

QString PopupStyleSheet(const QColor &selection)
{
    const QString select = RgbText(selection);
    return QStringLiteral("QListView::item:selected{background-color: rgb(") + select
        + QStringLiteral(");}QListView::item:hover{background-color: rgb(") + select
        + QStringLiteral(");}");
}

void Apply(QComboBox *box, const Colors &colors, const QString &pictureFolder, Ending ending,
           bool ownPopup, int maxVisibleItems)
{
    if (!box)
        return;
    // combobox-popup: 0 makes every style drop the list below the box and
    // honour the visible-row limit (some Linux styles lay all items over it).
    box->setStyleSheet(StyleSheet(colors, pictureFolder, ending) + "QComboBox{combobox-popup: 0;}");
    if (ownPopup) {
        auto *view = new PopupListView(box);
        view->setStyleSheet(PopupStyleSheet(colors.selection));
        box->setView(view);
    } else {
        new ListLayoutGate(box, box->view());
    }
    if (maxVisibleItems > 0)
        box->setMaxVisibleItems(maxVisibleItems);
}

}  // namespace ComboTheme
