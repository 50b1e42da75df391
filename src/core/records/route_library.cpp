#include "route_library.h"

#include "files/shared_file.h"
#include "json_file.h"
#include "files/locked_update.h"
#include "storage.h"
#include "synthesis/format.h"
#include "synthesis/geo.h"
#include "synthesis/value_ranges.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>

namespace paceloom {

using namespace Qt::StringLiterals;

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
    // A hand-edited file may hold points off the globe; only valid ones are kept, as when pasted.
    route.points = Geo::validPoints(decodeList<RoutePoint>(r.array(u"points"_s), r.childPath(u"points"_s)));
    route.createdAt = r.date(u"createdAt"_s);
    return route;
}

}  // namespace Coding

namespace {

std::optional<QList<SavedRoute>> decodeRoutes(const QByteArray &bytes)
{
    const std::optional<QJsonArray> array = JsonFile::parseArray(bytes);
    if (!array)
        return std::nullopt;
    try {
        return Coding::decodeList<SavedRoute>(*array, u"routes"_s);
    } catch (const Coding::DecodeError &) {
        return std::nullopt;
    }
}

QByteArray encodeRoutes(const QList<SavedRoute> &routes)
{
    QJsonArray array;
    for (const SavedRoute &r : routes)
        array.append(Coding::encode(r));
    return JsonFile::indented(array);
}

}  // namespace

RouteLibrary::RouteLibrary(const QString &filePath, QObject *parent)
    : QObject(parent),
      m_filePath(filePath.isEmpty() ? Storage::filePath(u"routes.json"_s) : filePath),
      m_file(new SharedFile(m_filePath, lcRecords(), this)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    const SharedFile::Content content = m_file->read();
    if (content.state == SharedFile::Content::State::read) {
        if (auto loaded = decoded(content.bytes))
            m_routes = std::move(*loaded);
    }
    connect(m_file, &SharedFile::changedOnDisk, this, &RouteLibrary::reload);
}

RouteLibrary::~RouteLibrary() = default;

RouteLibrary &RouteLibrary::shared()
{
    // Never destroyed: screens may still hold it while the process shuts down.
    static RouteLibrary *const library = new RouteLibrary;
    return *library;
}

std::optional<QList<SavedRoute>> RouteLibrary::readFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeRoutes(file.readAll());
}

std::optional<QList<SavedRoute>> RouteLibrary::decoded(const QByteArray &bytes)
{
    if (!m_diskBytes.isNull() && bytes == m_diskBytes)
        return m_disk;
    auto routes = decodeRoutes(bytes);
    if (routes) {
        m_diskBytes = bytes;
        m_disk = *routes;
    }
    return routes;
}

void RouteLibrary::publish(QList<SavedRoute> routes)
{
    if (routes == m_routes)
        return;
    m_routes = std::move(routes);
    emit routesChanged();
}

bool RouteLibrary::persist(Change change)
{
    m_unsaved.append(std::move(change));
    LockedOutcome<QList<SavedRoute>> outcome = lockedUpdate<QList<SavedRoute>>(
        *m_file,
        {[this](const QByteArray &bytes) { return decoded(bytes); },
         [this](QList<SavedRoute> &routes, bool) {
             bool changed = false;
             for (const Change &c : std::as_const(m_unsaved))
                 changed = c(routes) || changed;
             return changed;
         },
         &encodeRoutes,
         [this](const QByteArray &bytes, const QList<SavedRoute> &routes) {
             m_diskBytes = bytes;
             m_disk = routes;
         }},
        &m_disk);
    if (outcome.stored)
        m_unsaved.clear();
    setWriteError(outcome.error);
    publish(std::move(outcome.value));
    return outcome.changed;
}

void RouteLibrary::setWriteError(const QString &error)
{
    if (error == m_writeError)
        return;
    m_writeError = error;
    emit writeErrorChanged();
}

void RouteLibrary::reload()
{
    const SharedFile::Content content = m_file->read();
    std::optional<QList<SavedRoute>> latest;
    if (content.state == SharedFile::Content::State::missing)
        latest = QList<SavedRoute>{};
    else if (content.state == SharedFile::Content::State::read)
        latest = decoded(content.bytes);
    if (!latest)
        return;  // half-understood content is no reason to drop what is shown
    for (const Change &c : std::as_const(m_unsaved))
        c(*latest);
    publish(std::move(*latest));
}

std::optional<SavedRoute> RouteLibrary::save(const QString &name, const QList<RoutePoint> &points)
{
    const QString trimmed = name.trimmed();
    if (points.size() < 2 || points.size() > maxRoutePoints || trimmed.isEmpty())
        return std::nullopt;

    // Chosen once, so a replay after a failed write saves the same route.
    // Whole seconds, as the file keeps them: this process and the others see the same route.
    QDateTime now = m_clock();
    now = now.addMSecs(-now.time().msec());
    const SavedRoute fresh{QUuid::createUuid(), trimmed, points, now};
    persist([fresh](QList<SavedRoute> &routes) {
        const auto it = std::find_if(routes.begin(), routes.end(),
                                     [&fresh](const SavedRoute &r) { return r.name == fresh.name; });
        if (it != routes.end()) {
            it->points = fresh.points;
            it->createdAt = fresh.createdAt;
        } else {
            routes.prepend(fresh);
        }
        return true;
    });
    const auto it = std::find_if(m_routes.cbegin(), m_routes.cend(),
                                 [&trimmed](const SavedRoute &r) { return r.name == trimmed; });
    return it != m_routes.cend() ? std::optional<SavedRoute>(*it) : std::nullopt;
}

void RouteLibrary::rename(const QUuid &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    persist([id, trimmed](QList<SavedRoute> &routes) {
        const auto it = std::find_if(routes.begin(), routes.end(), [&id](const SavedRoute &r) { return r.id == id; });
        if (it == routes.end())
            return false;
        it->name = trimmed;
        return true;
    });
}

void RouteLibrary::remove(const QUuid &id)
{
    persist([id](QList<SavedRoute> &routes) {
        routes.removeIf([&id](const SavedRoute &r) { return r.id == id; });
        return true;
    });
}

void RouteLibrary::removeAll()
{
    persist([](QList<SavedRoute> &routes) {
        routes.clear();
        return true;
    });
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


}  // namespace paceloom
