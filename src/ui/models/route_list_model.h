// SPDX-License-Identifier: GPL-3.0-or-later
// The route library as a list model, for the Routes list and the Generate screen's picker: rows
// are inserted, removed and changed as the library changes, and each row reads its route's kept
// figures, so neither a view nor a binding copies the library or measures a route again.
#pragma once

#include "records/route_library.h"

#include <QAbstractListModel>
#include <QList>
#include <QUrl>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

struct RowSync;

class RouteListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(paceloom::RouteLibrary *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // {value: id, title: "name · N 点"} per route in library order, for a menu picker; notified once
    // per change of the library.
    Q_PROPERTY(QVariantList pickerOptions READ pickerOptions NOTIFY pickerOptionsChanged)
    // One route looked up by id (as the library lists it), e.g. the one a picker chose.
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    // {id, name, pointCount, distanceKmText, createdAt} of that route; empty when the id names none.
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(bool hasSelected READ hasSelected NOTIFY selectedChanged)

public:
    enum Role {
        RouteIdRole = Qt::UserRole + 1,
        NameRole,
        PointCountRole,
        DistanceKmTextRole,
        CreatedAtRole,
    };
    Q_ENUM(Role)

    explicit RouteListModel(QObject *parent = nullptr);

    RouteLibrary *library() const { return m_library.data(); }
    void setLibrary(RouteLibrary *library);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    QVariantList pickerOptions() const;
    QString selectedID() const { return m_selectedID; }
    void setSelectedID(const QString &id);
    QVariantMap selected() const { return m_selected; }
    bool hasSelected() const { return !m_selected.isEmpty(); }

    // The row of the first route with this id; -1 when there is none.
    Q_INVOKABLE int indexOf(const QString &id) const;

    // "导出 GPX…": the file name a save dialog suggests for the route, and the route written there
    // as a GPX 1.1 route, whole or not at all: empty text, or why not.
    Q_INVOKABLE QString gpxFileName(const QString &id) const;
    Q_INVOKABLE QString exportGpx(const QString &id, const QUrl &destination) const;

signals:
    void libraryChanged();
    void countChanged();
    void pickerOptionsChanged();
    void selectedIDChanged();
    void selectedChanged();

private:
    friend struct RowSync;

    // Brings the rows to the library's list with row inserts, removals and changes.
    void sync();
    void updateSelected();

    QPointer<RouteLibrary> m_library;
    QList<SavedRoute> m_rows;
    QVariantList m_pickerKeys;  // {id, name, points} per row, as last notified
    // pickerOptions() as last read, and the title it was read with.
    mutable QVariantList m_pickerOptions;
    mutable QString m_pickerTemplate;
    QString m_selectedID;
    QVariantMap m_selected;
};

}  // namespace paceloom
