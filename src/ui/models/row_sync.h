// SPDX-License-Identifier: GPL-3.0-or-later
// Brings a list model's rows to a store's new list with row inserts, removals and changes, never a
// reset, so a view keeps its scroll position and the delegates of rows that stay. The stores add
// at the front, change an item in place and remove by id; one walk by id over both lists is enough
// for that (it is not a minimal diff of arbitrary reorders, which no store makes).
#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>

namespace paceloom {

// A friend of each list model that uses it: the row signals are the model's protected members.
struct RowSync {
    // `sameItem(a, b)` tells whether two values are the same item (its id); a row whose item
    // stays but whose value changed is replaced and reported with dataChanged.
    template <typename Model, typename T, typename SameItem>
    static void apply(Model &model, QList<T> &rows, const QList<T> &target, SameItem sameItem)
    {
        if (target.isEmpty()) {
            if (!rows.isEmpty()) {
                model.beginRemoveRows({}, 0, int(rows.size()) - 1);
                rows.clear();
                model.endRemoveRows();
            }
            return;
        }
        if (rows.isEmpty()) {
            model.beginInsertRows({}, 0, int(target.size()) - 1);
            rows = target;
            model.endInsertRows();
            return;
        }
        qsizetype i = 0, j = 0;
        while (j < target.size()) {
            const T &wanted = target.at(j);
            if (i < rows.size() && sameItem(rows.at(i), wanted)) {
                if (!(rows.at(i) == wanted)) {
                    rows[i] = wanted;
                    const QModelIndex changed = model.index(int(i));
                    emit model.dataChanged(changed, changed);
                }
                ++i;
                ++j;
                continue;
            }
            const auto later =
                std::find_if(rows.cbegin() + i, rows.cend(), [&](const T &row) { return sameItem(row, wanted); });
            if (later != rows.cend()) {
                // The rows before the match are gone.
                const int last = int(later - rows.cbegin()) - 1;
                model.beginRemoveRows({}, int(i), last);
                rows.remove(i, last - i + 1);
                model.endRemoveRows();
            } else {
                model.beginInsertRows({}, int(i), int(i));
                rows.insert(i, wanted);
                model.endInsertRows();
                ++i;
                ++j;
            }
        }
        if (i < rows.size()) {
            model.beginRemoveRows({}, int(i), int(rows.size()) - 1);
            rows.remove(i, rows.size() - i);
            model.endRemoveRows();
        }
    }
};

}  // namespace paceloom
