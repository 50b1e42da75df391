// SPDX-License-Identifier: GPL-3.0-or-later
// The undo of the last removal from a list kept newest first (the history, the route library):
// what the removal took, each item with its place counted from the oldest end, so that items
// added in front meanwhile do not shift where it goes back.
#pragma once

#include <QList>

#include <algorithm>
#include <utility>

namespace paceloom {

template <typename T>
class RemovalUndo {
public:
    // Each item with its place counted from the oldest end, in rising order.
    using Removed = QList<std::pair<qsizetype, T>>;

    // Keeps the items of `list` that `removes` picks, in place of what an earlier removal took.
    // Whether what is kept changed (nothing before and nothing now is no change).
    template <typename Removes>
    bool remember(const QList<T> &list, Removes removes)
    {
        Removed removed;
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (removes(list[i]))
                removed.append({list.size() - 1 - i, list[i]});
        }
        if (removed.isEmpty() && m_removed.isEmpty())
            return false;
        m_removed = std::move(removed);
        return true;
    }

    qsizetype size() const { return m_removed.size(); }
    bool isEmpty() const { return m_removed.isEmpty(); }
    // What the last removal took; nothing is kept, so a second undo brings nothing.
    Removed take() { return std::exchange(m_removed, {}); }

    // Puts `removed` back into `list` at their places, except an item for which `same(listed,
    // item)` finds one listed again; `inserted(at, item)` follows each insertion, for data kept
    // in step with the list. Whether any went back.
    template <typename Same, typename Inserted>
    static bool putBack(QList<T> &list, const Removed &removed, Same same, Inserted inserted)
    {
        bool changed = false;
        for (const auto &[fromEnd, item] : removed) {
            const bool listed =
                std::any_of(list.cbegin(), list.cend(), [&](const T &other) { return same(other, item); });
            if (listed)
                continue;
            const qsizetype at = std::clamp(list.size() - fromEnd, qsizetype(0), list.size());
            list.insert(at, item);
            inserted(at, item);
            changed = true;
        }
        return changed;
    }
    template <typename Same>
    static bool putBack(QList<T> &list, const Removed &removed, Same same)
    {
        return putBack(list, removed, same, [](qsizetype, const T &) {});
    }

private:
    Removed m_removed;
};

}  // namespace paceloom
