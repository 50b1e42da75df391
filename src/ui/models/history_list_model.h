// SPDX-License-Identifier: GPL-3.0-or-later
// The history as a list model: rows are inserted and removed as the store changes, so a view
// keeps its scroll position and delegates, and a delete animates only its own card.
#pragma once

#include "records/history_store.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

struct RowSync;

class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(paceloom::HistoryStore *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(int count READ count NOTIFY countsChanged)
    Q_PROPERTY(int writtenCount READ writtenCount NOTIFY countsChanged)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY countsChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        KindTitleRole,
        SymbolRole,
        WroteToHealthRole,
        FiguresRole,     // start · distance km · duration · pace
        HeartLineRole,   // 心率 avg/max bpm · kcal · steps
        MessageRole,
    };
    Q_ENUM(Role)

    explicit HistoryListModel(QObject *parent = nullptr);

    HistoryStore *history() const { return m_history.data(); }
    void setHistory(HistoryStore *store);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    int writtenCount() const;
    int failedCount() const { return count() - writtenCount(); }

    // The two text lines of an entry's card.
    static QString figuresLine(const HistoryEntry &entry);
    static QString heartLine(const HistoryEntry &entry);

signals:
    void historyChanged();
    void countsChanged();

private:
    friend struct RowSync;

    // Brings the rows to the store's list with row inserts and removals.
    void sync();

    QPointer<HistoryStore> m_history;
    QList<HistoryEntry> m_rows;
};

}  // namespace paceloom
