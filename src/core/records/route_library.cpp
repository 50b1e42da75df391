#include "route_library.h"

#include "json_file.h"
#include "storage.h"
#include "synthesis/format.h"
#include "synthesis/geo.h"

#include <QVariantMap>

#include <algorithm>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

double SavedRoute::distanceMeters() const
{
    return Geo::pathLength(points);
}

QString SavedRoute::distanceKmText() const
{
    return Format::fixed(distanceMeters() / 1000.0, 2);
}

namespace Coding {

QJsonObject encode(const SavedRoute &route)
{
    QJsonArray points;
    for (const RoutePoint &p : route.points)
        points.append(encode(p));
    return QJsonObject{
        {u"id"_s, uuidText(route.id)},
        {u"name"_s, route.name},
        {u"points"_s, points},
        {u"createdAt"_s, encodeDate(route.createdAt, DateStyle::wholeSeconds)},
    };
}

template <>
SavedRoute decode<SavedRoute>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, path.isEmpty() ? u"SavedRoute"_s : path);
    SavedRoute route;
    route.id = r.uuid(u"id"_s);
    route.name = r.string(u"name"_s);
    route.points = decodeList<RoutePoint>(r.array(u"points"_s), r.childPath(u"points"_s));
    route.createdAt = r.date(u"createdAt"_s);
    return route;
}

}  // namespace Coding

RouteLibrary::RouteLibrary(const QString &filePath, QObject *parent)
    : QObject(parent),
      m_filePath(filePath.isEmpty() ? Storage::fileURL(u"routes.json"_s) : filePath),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    if (auto loaded = readFile(m_filePath))
        m_routes = std::move(*loaded);
}

RouteLibrary &RouteLibrary::shared()
{
    // Never destroyed: screens may still hold it while the process shuts down.
    static RouteLibrary *const library = new RouteLibrary;
    return *library;
}

std::optional<QList<SavedRoute>> RouteLibrary::readFile(const QString &filePath)
{
    const std::optional<QJsonArray> array = JsonFile::readArray(filePath);
    if (!array)
        return std::nullopt;
    try {
        return Coding::decodeList<SavedRoute>(*array, u"routes"_s);
    } catch (const Coding::DecodeError &) {
        return std::nullopt;
    }
}

std::optional<SavedRoute> RouteLibrary::save(const QString &name, const QList<RoutePoint> &points)
{
    const QString trimmed = name.trimmed();
    if (points.size() < 2 || trimmed.isEmpty())
        return std::nullopt;

    const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                 [&trimmed](const SavedRoute &r) { return r.name == trimmed; });
    SavedRoute saved;
    if (it != m_routes.end()) {
        it->points = points;
        it->createdAt = m_clock();
        saved = *it;
    } else {
        saved = SavedRoute{QUuid::createUuid(), trimmed, points, m_clock()};
        m_routes.prepend(saved);
    }
    emit routesChanged();
    persist();
    return saved;
}

void RouteLibrary::rename(const QUuid &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto it = std::find_if(m_routes.begin(), m_routes.end(), [&id](const SavedRoute &r) { return r.id == id; });
    if (it == m_routes.end())
        return;
    const bool changed = it->name != trimmed;
    it->name = trimmed;
    if (changed)
        emit routesChanged();
    persist();
}

void RouteLibrary::remove(const QUuid &id)
{
    const qsizetype removed = m_routes.removeIf([&id](const SavedRoute &r) { return r.id == id; });
    if (removed > 0)
        emit routesChanged();
    persist();
}

void RouteLibrary::removeAll()
{
    const bool hadRoutes = !m_routes.isEmpty();
    m_routes.clear();
    if (hadRoutes)
        emit routesChanged();
    persist();
}

std::optional<SavedRoute> RouteLibrary::route(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    const auto it = std::find_if(m_routes.cbegin(), m_routes.cend(), [&id](const SavedRoute &r) { return r.id == *id; });
    if (it == m_routes.cend())
        return std::nullopt;
    return *it;
}

QVariantList RouteLibrary::routeList() const
{
    QVariantList out;
    out.reserve(m_routes.size());
    for (const SavedRoute &r : m_routes) {
        out.append(QVariantMap{
            {u"id"_s, uuidText(r.id)},
            {u"name"_s, r.name},
            {u"pointCount"_s, r.pointCount()},
            {u"distanceMeters"_s, r.distanceMeters()},
            {u"distanceKmText"_s, r.distanceKmText()},
            {u"createdAt"_s, r.createdAt},
        });
    }
    return out;
}

QVariantList RouteLibrary::routePoints(const QString &id) const
{
    QVariantList out;
    if (const std::optional<SavedRoute> r = route(QUuid::fromString(id))) {
        out.reserve(r->points.size());
        for (const RoutePoint &p : r->points)
            out.append(QVariantMap{{u"latitude"_s, p.latitude}, {u"longitude"_s, p.longitude}});
    }
    return out;
}

void RouteLibrary::persist() const
{
    QJsonArray array;
    for (const SavedRoute &r : m_routes)
        array.append(Coding::encode(r));
    JsonFile::writeArray(m_filePath, array);
}

}  // namespace paceloom
