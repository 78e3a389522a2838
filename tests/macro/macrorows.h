#pragma once
// The macro page's macro list as a user sees it: the rows of the list view
// `listWidgetHong`, read through its model, and clicks on them.

#include <QListView>
#include <QtTest>

namespace MacroRows {

inline int Count(const QListView *view)
{
    return view->model()->rowCount();
}

inline QString Name(const QListView *view, int row)
{
    return view->model()->index(row, 0).data().toString();
}

inline QStringList Names(const QListView *view)
{
    QStringList names;
    for (int row = 0; row < Count(view); ++row)
        names << Name(view, row);
    return names;
}

// The first row named `name`, or -1.
inline int Row(const QListView *view, const QString &name)
{
    return Names(view).indexOf(name);
}

// -1 without a current row.
inline int CurrentRow(const QListView *view)
{
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

// The current macro's name; empty without one.
inline QString Current(const QListView *view)
{
    return view->currentIndex().data().toString();
}

inline QRect RectOf(QListView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    return view->visualRect(index);
}

// The centre of the row of macro `name`, scrolled into view.
inline QPoint CenterOf(QListView *view, const QString &name)
{
    const QStringList names = Names(view);
    if (names.count(name) != 1)
        qFatal("no single row %s", qPrintable(name));
    return RectOf(view, names.indexOf(name)).center();
}

inline void Click(QListView *view, const QString &name)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CenterOf(view, name));
}

}  // namespace MacroRows
