// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_list_model.h"

#include "synthesis/format.h"

#include <QCoreApplication>

#include <algorithm>

namespace paceloom {

using namespace Qt::StringLiterals;

HistoryListModel::HistoryListModel(QObject *parent) : QAbstractListModel(parent) {}

void HistoryListModel::setHistory(HistoryStore *store)
{
    if (m_history == store)
        return;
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
    const QList<HistoryEntry> target = m_history ? m_history->entries() : QList<HistoryEntry>{};
    if (target.isEmpty() && !m_rows.isEmpty()) {
        beginRemoveRows({}, 0, int(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
        emit countsChanged();
        return;
    }
    // The store only adds at the front, drops the oldest and removes by id, so one walk that
    // inserts what is new and removes what is gone brings the rows in line. Rows that match
    // keep their delegates.
    qsizetype i = 0, j = 0;
    while (j < target.size()) {
        if (i < m_rows.size() && m_rows.at(i) == target.at(j)) {
            ++i;
            ++j;
            continue;
        }
        const auto later = std::find(m_rows.cbegin() + i, m_rows.cend(), target.at(j));
        if (i < m_rows.size() && later != m_rows.cend()) {
            // The rows before the match are gone.
            const int last = int(later - m_rows.cbegin()) - 1;
            beginRemoveRows({}, int(i), last);
            m_rows.remove(i, last - i + 1);
            endRemoveRows();
        } else {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(i, target.at(j));
            endInsertRows();
            ++i;
            ++j;
        }
    }
    if (i < m_rows.size()) {
        beginRemoveRows({}, int(i), int(m_rows.size()) - 1);
        m_rows.remove(i, m_rows.size() - i);
        endRemoveRows();
    }
    emit countsChanged();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryListModel::writtenCount() const
{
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
    return QCoreApplication::translate("HistoryListModel", "心率 %1/%2 bpm · %3 kcal · %4 步")
        .arg(QString::number(e.averageHeartRate), QString::number(e.maxHeartRate), Format::fixed(e.energyKcal, 0),
             QString::number(e.steps));
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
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
