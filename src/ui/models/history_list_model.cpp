// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_list_model.h"

#include "row_sync.h"
#include "synthesis/format.h"

#include <QCoreApplication>

#include <algorithm>

namespace paceloom {

using namespace Qt::StringLiterals;

// Keeps its own copy of the store's entries, so that a change can be compared with the rows the
// view already has. setHistory loads the copy with a model reset; after that the store's
// entriesChanged drives sync, which edits it row by row. data and the counts read the copy, not
// the store.
HistoryListModel::HistoryListModel(QObject *parent) : QAbstractListModel(parent) {}

void HistoryListModel::setHistory(HistoryStore *store)
{
    if (m_history == store)
        return;
    // Without this, setting store A, then B, then A again would leave two connections to A, and
    // sync would run twice for one change.
    if (m_history)
        disconnect(m_history, nullptr, this, nullptr);
    m_history = store;
    beginResetModel();
    m_rows = store ? store->entries() : QList<HistoryEntry>{};
    endResetModel();
    if (store)
        connect(store, &HistoryStore::entriesChanged, this, &HistoryListModel::sync);
    emit historyChanged();
    emit countsChanged();
}

void HistoryListModel::sync()
{
    // An entry keeps its row, and its card, when it is completed in place.
    RowSync::apply(*this, m_rows, m_history ? m_history->entries() : QList<HistoryEntry>{},
                   [](const HistoryEntry &a, const HistoryEntry &b) { return a.id == b.id; });
    // Emitted even when no row came or went: an entry completed in place can raise writtenCount
    // and lower failedCount while count stays the same.
    emit countsChanged();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryListModel::writtenCount() const
{
    // failedCount is the remainder, so an entry counts there as long as wroteToHealth is false,
    // whatever its message says.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const HistoryEntry &e) { return e.wroteToHealth; }));
}

QString HistoryListModel::figuresLine(const HistoryEntry &e)
{
    // The history always shows kilometres.
    return Format::dateTime(e.startDate) + u" · "_s + Format::distance(e.distanceMeters, Units::metric) + u" km · "_s
        + Format::duration(e.durationSeconds) + u" · "_s + Format::pace(e.paceSecondsPerKm());
}

QString HistoryListModel::heartLine(const HistoryEntry &e)
{
    // One arg call with four strings replaces the markers in a single pass, so inserted text is
    // not searched for markers again.
    return QCoreApplication::translate("HistoryListModel", "心率 %1/%2 bpm · %3 kcal · %4 步")
        .arg(QString::number(e.averageHeartRate), QString::number(e.maxHeartRate), Format::fixed(e.energyKcal, 0),
             QString::number(e.steps));
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index that is out of range, has a parent or belongs to another model, before
    // its row is used on m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const HistoryEntry &e = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return uuidText(e.id);
    case KindRole:
        return rawValue(e.kind);
    case KindTitleRole:
    case Qt::DisplayRole:
        return title(e.kind);
    case SymbolRole:
        return symbol(e.kind);
    case WroteToHealthRole:
        return e.wroteToHealth;
    case FiguresRole:
        return figuresLine(e);
    case HeartLineRole:
        return heartLine(e);
    case MessageRole:
        // The file keeps the marker in the source language.
        return e.isPending() ? QCoreApplication::translate("HistoryListModel", "正在写入「健康」…") : e.message;
    }
    return {};
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {{IdRole, "entryId"},           {KindRole, "kind"},         {KindTitleRole, "kindTitle"},
            {SymbolRole, "symbol"},        {WroteToHealthRole, "wroteToHealth"}, {FiguresRole, "figures"},
            {HeartLineRole, "heartLine"},  {MessageRole, "message"}};
}

}  // namespace paceloom
