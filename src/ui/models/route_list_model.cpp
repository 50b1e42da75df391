// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_list_model.h"

#include "files/private_file.h"
#include "prefs/language.h"
#include "records/route_export.h"
#include "row_sync.h"
#include "synthesis/coding.h"

#include <QCoreApplication>

#include <algorithm>

namespace paceloom {

using namespace Qt::StringLiterals;

RouteListModel::RouteListModel(QObject *parent) : QAbstractListModel(parent)
{
    // The picker's titles are in the interface language.
    Language::watchChanges(this, [this] { emit pickerOptionsChanged(); });
}

void RouteListModel::setLibrary(RouteLibrary *library)
{
    if (m_library == library)
        return;
    // Without this, changes in the previous library would keep running sync() here.
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    m_library = library;
    if (library)
        connect(library, &RouteLibrary::routesChanged, this, &RouteListModel::sync);
    // The rows are rebuilt first, so a libraryChanged handler already sees the new library's
    // routes.
    sync();
    emit libraryChanged();
}

void RouteListModel::sync()
{
    const int before = count();
    RowSync::apply(*this, m_rows, m_library ? m_library->routes() : QList<SavedRoute>{},
                   [](const SavedRoute &a, const SavedRoute &b) { return a.id == b.id; });

    QVariantList keys;
    keys.reserve(m_rows.size());
    for (const SavedRoute &r : std::as_const(m_rows))
        keys.append(QVariantList{uuidText(r.id), r.name, r.pointCount()});
    if (keys != m_pickerKeys) {
        m_pickerKeys = std::move(keys);
        m_pickerOptions.clear();
        m_pickerTemplate.clear();
        emit pickerOptionsChanged();
    }
    if (count() != before)
        emit countChanged();
    updateSelected();
}

QVariantList RouteListModel::pickerOptions() const
{
    // Titled when read, so a picker bound to it reads them again in a new language. Kept until
    // the rows or the language change: QML reads the whole list again for each element it takes
    // from it (Array.from), which made a thousand routes two seconds of work.
    const QString title = QCoreApplication::translate("RouteListModel", "%1 · %2 点");
    if (title == m_pickerTemplate && m_pickerOptions.size() == m_rows.size())
        return m_pickerOptions;
    QVariantList options;
    options.reserve(m_rows.size());
    for (const SavedRoute &r : std::as_const(m_rows))
        options.append(QVariantMap{{u"value"_s, uuidText(r.id)}, {u"title"_s, title.arg(r.name).arg(r.pointCount())}});
    m_pickerTemplate = title;
    m_pickerOptions = options;
    return options;
}

int RouteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RouteListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, which makes the at() below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SavedRoute &r = m_rows.at(index.row());
    switch (role) {
    case RouteIdRole:
        return uuidText(r.id);
    case Qt::DisplayRole:
    case NameRole:
        return r.name;
    case PointCountRole:
        return int(r.pointCount());
    case DistanceKmTextRole:
        return r.distanceKmText();
    case CreatedAtRole:
        return r.createdAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> RouteListModel::roleNames() const
{
    return {{RouteIdRole, "routeID"},
            {NameRole, "name"},
            {PointCountRole, "pointCount"},
            {DistanceKmTextRole, "distanceKmText"},
            {CreatedAtRole, "createdAt"}};
}

QString RouteListModel::gpxFileName(const QString &id) const
{
    const auto route = m_library ? m_library->route(QUuid::fromString(id)) : std::nullopt;
    return route ? RouteExport::fileName(route->name) : QString();
}

QString RouteListModel::exportGpx(const QString &id, const QUrl &destination) const
{
    const auto route = m_library ? m_library->route(QUuid::fromString(id)) : std::nullopt;
    if (!route)
        return QCoreApplication::translate("RouteListModel", "这条路线已不在路线库里");
    if (!destination.isLocalFile())
        return QCoreApplication::translate("RouteListModel", "只能存到本机的文件夹");
    if (const auto failure = PrivateFile::write(destination.toLocalFile(), RouteExport::gpx(*route), PrivateFile::Access::shared))
        return failure->reason;
    return {};
}

int RouteListModel::indexOf(const QString &id) const
{
    // Compares parsed ids, not text, so braces or letter case don't matter. An empty or malformed
    // id parses to null and finds nothing.
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull())
        return -1;
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [&uuid](const SavedRoute &r) { return r.id == uuid; });
    return it == m_rows.cend() ? -1 : int(it - m_rows.cbegin());
}

void RouteListModel::setSelectedID(const QString &id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    // This goes out before `selected` is rebuilt; bindings that need the route's figures follow
    // selectedChanged.
    emit selectedIDChanged();
    updateSelected();
}

void RouteListModel::updateSelected()
{
    const int row = indexOf(m_selectedID);
    QVariantMap selected;
    if (row >= 0) {
        const SavedRoute &r = m_rows.at(row);
        selected = QVariantMap{{u"id"_s, uuidText(r.id)},
                               {u"name"_s, r.name},
                               {u"pointCount"_s, int(r.pointCount())},
                               {u"distanceKmText"_s, r.distanceKmText()},
                               {u"createdAt"_s, r.createdAt}};
    }
    // Syncs that leave the selected route alone end here without a signal. hasSelected shares that
    // signal, as it is read from the same map.
    if (selected == m_selected)
        return;
    m_selected = std::move(selected);
    emit selectedChanged();
}

}  // namespace paceloom
