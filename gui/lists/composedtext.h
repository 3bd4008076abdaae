#pragma once

#include <QModelIndex>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QString>

namespace crv {

// Names and titles are matched in composed form, so that a letter and its
// mark match alike as one character or as two. A text that is composed
// already comes back shared, without a copy.
inline QString composedText(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Sets a proxy's fixed-string filter from typed text, in composed form.
inline void setComposedFilter(QSortFilterProxyModel& proxy, const QString& typed)
{
    proxy.setFilterFixedString(composedText(typed));
}

// The proxy's text filter over a source row, as the base applies it, but
// with the row's text in composed form.
inline bool composedFilterAccepts(const QSortFilterProxyModel& proxy, int sourceRow,
                                  const QModelIndex& sourceParent)
{
    const QRegularExpression filter = proxy.filterRegularExpression();
    const QAbstractItemModel* source = proxy.sourceModel();
    if (filter.pattern().isEmpty() || !source)
        return true;
    const int key = proxy.filterKeyColumn();
    const int columns = source->columnCount(sourceParent);
    if (key >= columns)
        return true;
    const int first = key < 0 ? 0 : key;
    const int last = key < 0 ? columns - 1 : key;
    for (int column = first; column <= last; ++column) {
        const QModelIndex at = source->index(sourceRow, column, sourceParent);
        if (composedText(at.data(proxy.filterRole()).toString()).contains(filter))
            return true;
    }
    return false;
}

}  // namespace crv
