// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_library.h"

#include "assign_field.h"
#include "files/bounded_read.h"
#include "files/shared_file.h"
#include "json_file.h"
#include "files/locked_update.h"
#include "routes_json.h"
#include "storage.h"
#include "synthesis/format.h"
#include "synthesis/geo.h"
#include "synthesis/value_ranges.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QVariantMap>

#include <algorithm>

namespace paceloom {

using namespace Qt::StringLiterals;

double SavedRoute::distanceMeters() const
{
    // Comparing the data pointer and size takes constant time, where comparing thousands of points
    // would not. It is reliable because m_measured holds its own reference to the buffer: a write
    // to points must detach to a new address, and the old address can't be reused while that
    // reference lives.
    if (m_measured.constData() == points.constData() && m_measured.size() == points.size())
        return m_lengthMeters;
    // Nothing is kept here, as the method is const, so each call walks the whole line again until
    // measure() runs.
    return Geo::pathLength(points);
}

void SavedRoute::measure()
{
    // QList shares its data on assignment, so this copies no points and leaves both lists with the
    // same data pointer, which is what distanceMeters() tests.
    m_measured = points;
    m_lengthMeters = Geo::pathLength(points);
}

QString SavedRoute::distanceKmText() const
{
    return Format::fixed(distanceMeters() / 1000.0, 2);
}

namespace Coding {

// The length is left out since it follows from the points; decode() measures it again.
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
    // The fields were filled one by one, past the constructor that measures, so this has to come
    // after points is set.
    route.measure();
    return route;
}

}  // namespace Coding

namespace {

// Tries the reader for the usual form first and falls back to general JSON decoding. The result is
// all or nothing: callers never get part of a list.
std::optional<QList<SavedRoute>> decodeRoutes(const QByteArray &bytes)
{
    RoutesJson::Decoded usual = RoutesJson::decodeUsual(bytes);
    if (usual.outcome == RoutesJson::Decoded::Outcome::understood)
        return std::move(usual.routes);
    const std::optional<QJsonArray> array = JsonFile::parseArray(bytes);
    if (!array)
        return std::nullopt;
    // A DecodeError from any single route ends the whole decoding, so the caller gets no list
    // rather than a shortened one.
    try {
        return Coding::decodeList<SavedRoute>(*array, u"routes"_s);
    } catch (const Coding::DecodeError &) {
        return std::nullopt;
    }
}

// The file read a few megabytes at a time: a large library is never in memory twice, as bytes and
// as routes. What the usual form's reader does not know is read whole and decoded in general.
struct FileRoutes {
    SharedFile::Content::State state = SharedFile::Content::State::missing;
    std::optional<QList<SavedRoute>> routes;
    RoutesJson::Fingerprint fingerprint;
};

FileRoutes readRoutes(const SharedFile &shared)
{
    QFile file;
    if (shared.openForReading(file)) {
        RoutesJson::Decoded usual = RoutesJson::decodeUsual(file);
        if (usual.outcome == RoutesJson::Decoded::Outcome::understood)
            return {SharedFile::Content::State::read, std::move(usual.routes), usual.fingerprint};
    }
    // Reached when the file could not be opened or is not in the usual form. This second read
    // starts afresh and also supplies the state that tells a missing file from one that was read
    // but not understood.
    const SharedFile::Content content = shared.read();
    FileRoutes out{content.state, std::nullopt, {}};
    if (content.state == SharedFile::Content::State::read) {
        out.routes = decodeRoutes(content.bytes);
        // The fingerprint is set only along with routes, so a null fingerprint marks content that
        // was not decoded.
        if (out.routes)
            out.fingerprint = RoutesJson::Fingerprint::of(content.bytes);
    }
    return out;
}

QByteArray encodeRoutes(const QList<SavedRoute> &routes) { return RoutesJson::encode(routes); }

}  // namespace

RouteLibrary::RouteLibrary(const QString &filePath, QObject *parent, Loading loading)
    : QObject(parent),
      m_filePath(filePath.isEmpty() ? Storage::filePath(u"routes.json"_s) : filePath),
      m_file(new SharedFile(m_filePath, lcRecords(), this)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(m_file, &SharedFile::changedOnDisk, this, &RouteLibrary::reload);
    if (loading == Loading::later) {
        m_loaded = false;
        return;
    }
    FileRoutes read = readRoutes(*m_file);
    // The members are set directly, without publish(): no one can be connected to the signals yet,
    // and m_generation stays at zero. m_disk takes its shared copy before the list is moved into
    // m_routes.
    if (read.routes) {
        m_diskFingerprint = read.fingerprint;
        m_disk = *read.routes;
        m_routes = std::move(*read.routes);
    }
}

// m_file is a child object, deleted by the QObject base only after this body has run, so waiting
// here keeps it alive until the worker is done.
RouteLibrary::~RouteLibrary()
{
    // The worker reads through m_file.
    if (m_load)
        m_load->waitForFinished();
}

void RouteLibrary::loadInBackground()
{
    // m_load is never reset, so a second call does nothing even after the load has finished.
    if (m_loaded || m_load)
        return;
    m_load = new QFutureWatcher<Loaded>(this);
    // Connected before setFuture(), so that a load that finishes at once is not missed.
    connect(m_load, &QFutureWatcher<Loaded>::finished, this, &RouteLibrary::adoptLoaded);
    // The worker captures only the file pointer and touches no other member; its result reaches
    // the library's fields through adoptLoaded() on the library's own thread.
    m_load->setFuture(QtConcurrent::run([file = m_file] {
        FileRoutes read = readRoutes(*file);
        return Loaded{read.fingerprint, std::move(read.routes)};
    }));
}

void RouteLibrary::waitUntilLoaded()
{
    if (m_loaded)
        return;
    loadInBackground();
    m_load->waitForFinished();
    // Waiting does not run the connected slot, so the result is taken in directly. The finished
    // signal delivered later finds m_loaded set and does nothing.
    adoptLoaded();
}

void RouteLibrary::adoptLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Loaded loaded = m_load->result();
    // publish() raises m_generation even when the routes turn out equal, so zero proves that no
    // change or reload came first. Otherwise the background result is older and is dropped, though
    // the library still counts as loaded.
    if (m_generation == 0 && loaded.routes) {
        m_diskFingerprint = loaded.fingerprint;
        m_disk = *loaded.routes;
        publish(std::move(*loaded.routes));
    }
    // Emitted after publish(), so a listener that reacts to it already sees the routes.
    emit loadedChanged();
}

std::optional<QList<SavedRoute>> RouteLibrary::readFile(const QString &filePath)
{
    const BoundedRead::Outcome in = BoundedRead::file(filePath, SharedFile::maxBytes);
    if (!in.ok())
        return std::nullopt;
    return decodeRoutes(in.bytes);
}

std::optional<QList<SavedRoute>> RouteLibrary::decodeFile(const QByteArray &bytes)
{
    return decodeRoutes(bytes);
}

// Decodes file content, with m_disk as a cache of one entry: bytes with the remembered fingerprint
// give the kept list without parsing. Content that fails to decode leaves the cache as it was.
std::optional<QList<SavedRoute>> RouteLibrary::decoded(const QByteArray &bytes)
{
    const RoutesJson::Fingerprint fingerprint = RoutesJson::Fingerprint::of(bytes);
    if (!m_diskFingerprint.isNull() && fingerprint == m_diskFingerprint)
        return m_disk;
    auto routes = decodeRoutes(bytes);
    if (routes) {
        m_diskFingerprint = fingerprint;
        m_disk = *routes;
    }
    return routes;
}

void RouteLibrary::publish(QList<SavedRoute> routes)
{
    // Counted before the comparison, because even an unchanged list means the file was consulted
    // and a background load is out of date.
    ++m_generation;
    if (routes == m_routes)
        return;
    m_routes = std::move(routes);
    emit routesChanged();
}

bool RouteLibrary::persist(Change change)
{
    // Appended before the update, so the new change runs after the earlier unsaved ones, in the
    // order they were made.
    m_unsaved.append(std::move(change));
    LockedOutcome<QList<SavedRoute>> outcome = lockedUpdate<QList<SavedRoute>>(
        *m_file,
        {[this](const QByteArray &bytes) { return decoded(bytes); },
         [this](QList<SavedRoute> &routes, bool) {
             bool changed = false;
             // The change is called on the left of the "or", so it runs even when changed is
             // already true; the other way round, short-circuiting would skip every change after
             // the first that took effect.
             for (const Change &c : std::as_const(m_unsaved))
                 changed = c(routes) || changed;
             return changed;
         },
         &encodeRoutes,
         [this](const QByteArray &bytes, const QList<SavedRoute> &routes) {
             m_diskFingerprint = RoutesJson::Fingerprint::of(bytes);
             m_disk = routes;
         }},
        &m_disk);
    // After a failed write the list is kept, and the next persist() or reload() replays it.
    if (outcome.stored)
        m_unsaved.clear();
    setWriteError(outcome.error);
    publish(std::move(outcome.value));
    return outcome.changed;
}

void RouteLibrary::setWriteError(const QString &error)
{
    assignField(this, m_writeError, error, &RouteLibrary::writeErrorChanged);
}

void RouteLibrary::reload()
{
    const SharedFile::Content content = m_file->read();
    std::optional<QList<SavedRoute>> latest;
    // A missing file counts as an empty library, unlike one that can't be read or decoded, which
    // leaves latest unset.
    if (content.state == SharedFile::Content::State::missing)
        latest = QList<SavedRoute>{};
    else if (content.state == SharedFile::Content::State::read)
        latest = decoded(content.bytes);
    if (!latest)
        return;  // half-understood content is no reason to drop what is shown
    // The changes are replayed on a copy, so m_disk still mirrors the file. Nothing is written
    // here and m_unsaved is kept for the next persist().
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
    // For example, 12:00:05.730 less its 730 ms becomes 12:00:05.000.
    now = now.addMSecs(-now.time().msec());
    const SavedRoute fresh{QUuid::createUuid(), trimmed, points, now};
    // Everything is captured by value, since the change may wait in m_unsaved long after save()
    // has returned. The name is looked up at each run because the file's content may differ by
    // then.
    persist([fresh](QList<SavedRoute> &routes) {
        const auto it = std::find_if(routes.begin(), routes.end(),
                                     [&fresh](const SavedRoute &r) { return r.name == fresh.name; });
        if (it != routes.end()) {
            // The new points and time (and their length) under the old id; the name is the same.
            const QUuid id = it->id;
            *it = fresh;
            it->id = id;
        } else {
            routes.prepend(fresh);
        }
        return true;
    });
    // Looked up by name, not by the new id: if a route was replaced, it kept its old id.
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
    // Must come before persist(), which publishes a list that no longer holds the removed routes.
    if (m_removed.remember(m_routes, [&id](const SavedRoute &r) { return r.id == id; }))
        emit removedChanged();
    persist([id](QList<SavedRoute> &routes) {
        routes.removeIf([&id](const SavedRoute &r) { return r.id == id; });
        return true;
    });
}

void RouteLibrary::removeAll()
{
    if (m_removed.remember(m_routes, [](const SavedRoute &) { return true; }))
        emit removedChanged();
    // This clears the file's latest content, including routes another process added that are not
    // listed here yet; the undo holds only those that were listed.
    persist([](QList<SavedRoute> &routes) {
        routes.clear();
        return true;
    });
}

int RouteLibrary::restoreRemoved()
{
    if (m_removed.isEmpty())
        return 0;
    // Taking empties m_removed, and the copy captured below lets the change be replayed after a
    // failed write.
    const RemovalUndo<SavedRoute>::Removed restored = m_removed.take();
    emit removedChanged();
    const qsizetype before = m_routes.size();
    persist([restored](QList<SavedRoute> &routes) {
        return RemovalUndo<SavedRoute>::putBack(routes, restored, [](const SavedRoute &a, const SavedRoute &b) {
            return a.id == b.id || a.name == b.name;
        });
    });
    // With 5 routes before and 8 after, 3 came back. persist() also takes in what other processes
    // did, so the list may end up shorter, say 4, and the count is then held at 0.
    return static_cast<int>(std::max<qsizetype>(0, m_routes.size() - before));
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
    // Text that is not a valid id parses to a null QUuid, which is looked up like any other id.
    if (const std::optional<SavedRoute> r = route(QUuid::fromString(id))) {
        out.reserve(r->points.size());
        for (const RoutePoint &p : r->points)
            out.append(QVariantMap{{u"latitude"_s, p.latitude}, {u"longitude"_s, p.longitude}});
    }
    return out;
}


}  // namespace paceloom
