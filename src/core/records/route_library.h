// SPDX-License-Identifier: GPL-3.0-or-later
// The user's named routes, newest first, mirrored to "routes.json".
#pragma once

#include "content_fingerprint.h"
#include "removal_undo.h"
#include "synthesis/coding.h"
#include "synthesis/models.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <optional>
#include <utility>

namespace paceloom {

class SharedFile;

struct SavedRoute {
    SavedRoute() = default;
    // Measured here.
    SavedRoute(QUuid id, QString name, QList<RoutePoint> points, QDateTime createdAt)
        : id(id), name(std::move(name)), points(std::move(points)), createdAt(std::move(createdAt))
    {
        measure();
    }

    QUuid id;
    QString name;
    QList<RoutePoint> points;
    QDateTime createdAt;  // creation, or the last time a save replaced the points

    qsizetype pointCount() const { return points.size(); }
    // Great-circle length of the polyline: the figure measure() kept while the points are those
    // it measured, else measured now.
    double distanceMeters() const;
    // Kilometres with two decimals and no unit: "2.35".
    QString distanceKmText() const;
    // Keeps the length of the current points. The library measures each route once, when it is
    // read or saved, rather than on every listing: a route may have thousands of points.
    void measure();

    // The four fields; the kept length follows from them.
    bool operator==(const SavedRoute &other) const
    {
        return id == other.id && name == other.name && points == other.points && createdAt == other.createdAt;
    }

private:
    // The points measured, sharing their data: a change to `points` detaches it from this copy,
    // so a length kept for other points is never given out.
    QList<RoutePoint> m_measured;
    double m_lengthMeters = 0;
};

namespace Coding {
// Dates as whole-second UTC, ids in upper case: the form of "routes.json".
QJsonObject encode(const SavedRoute &route);
template <> SavedRoute decode<SavedRoute>(const QJsonValue &, const QString &);
}  // namespace Coding

// `routes` gives QML the whole list as a QVariantList of maps, built anew on every read: for a
// single look, never for indexing in a loop (the screens list and pick through RouteListModel).
// Keys: id (upper-case text), name, pointCount, distanceMeters, distanceKmText, createdAt
// (QDateTime). The points, which may run to thousands, are fetched per route with routePoints().
class RouteLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList routes READ routeList NOTIFY routesChanged)
    Q_PROPERTY(int count READ count NOTIFY routesChanged)
    // False until a library made with Loading::later has read its file.
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    // Why the last change could not be stored: the path and the system's reason (a lock that
    // could not be had, a full disk, no permission); empty once a change is stored again.
    Q_PROPERTY(QString writeError READ writeError NOTIFY writeErrorChanged)
    // How many routes the last remove() or removeAll() took away that restoreRemoved() can
    // still bring back.
    Q_PROPERTY(int removedCount READ removedCount NOTIFY removedChanged)

public:
    // later: nothing is read until loadInBackground(), which reads and decodes the file on a
    // worker thread; the routes appear (routesChanged, loaded) when it is done. A window need
    // not wait for a large library: a thousand long routes are some 100 MB of JSON, seconds of
    // decoding. Until then the library is empty, and a change works on the file's content as ever.
    enum class Loading { now, later };

    // Loads `filePath` (default: "routes.json" in the data directory). A missing or
    // undecodable file gives an empty library; nothing is written until the first change.
    explicit RouteLibrary(const QString &filePath = {}, QObject *parent = nullptr, Loading loading = Loading::now);
    ~RouteLibrary() override;

    const QList<SavedRoute> &routes() const { return m_routes; }
    int count() const { return static_cast<int>(m_routes.size()); }
    bool isLoaded() const { return m_loaded; }
    // Starts the background read of a library made with Loading::later; once only.
    void loadInBackground();
    // Blocks until the load is done and its routes are taken in (starting it if need be).
    void waitUntilLoaded();
    QString filePath() const { return m_filePath; }
    // Why the last change could not be stored; empty once one was. The change stays in memory
    // and is stored with the next one that succeeds.
    const QString &writeError() const { return m_writeError; }

    // Saves under the trimmed name; an existing route of exactly that name gets the new points
    // (keeping its id and place). Nothing when the name is blank or there are fewer than two
    // points or more than maxRoutePoints.
    std::optional<SavedRoute> save(const QString &name, const QList<RoutePoint> &points);
    // Gives the first route with this id the trimmed name; a blank name or unknown id changes nothing.
    void rename(const QUuid &id, const QString &name);
    Q_INVOKABLE void rename(const QString &id, const QString &name) { rename(QUuid::fromString(id), name); }
    // Deletes every route with this id; the file is rewritten even when none matched.
    void remove(const QUuid &id);
    Q_INVOKABLE void remove(const QString &id) { remove(QUuid::fromString(id)); }
    Q_INVOKABLE void removeAll();
    // Undo of the last remove() or removeAll(): the routes it took from this library's list go
    // back to their places among the older ones (routes saved since stay in front), except
    // those whose id or name is listed again. Gives how many came back; a second call brings
    // nothing.
    Q_INVOKABLE int restoreRemoved();
    int removedCount() const { return static_cast<int>(m_removed.size()); }
    // The first route with this id; nothing without an id.
    std::optional<SavedRoute> route(const std::optional<QUuid> &id) const;

    QVariantList routeList() const;
    // {latitude, longitude} maps of one route, for drawing its sketch; empty for an unknown id.
    Q_INVOKABLE QVariantList routePoints(const QString &id) const;

    // Takes in what another process wrote since; changes made here but not yet stored stay.
    void reload();

    // Injected clock for the save time.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }  // for unit testing

    // The routes a library file holds, or nothing when it is missing or does not decode.
    static std::optional<QList<SavedRoute>> readFile(const QString &filePath);
    // The same of a file's bytes.
    static std::optional<QList<SavedRoute>> decodeFile(const QByteArray &bytes);

signals:
    void routesChanged();
    void writeErrorChanged();
    void loadedChanged();
    void removedChanged();

private:
    // A change not yet stored, replayed on the latest file content; false when it found nothing
    // to change (the file is then left as it is).
    using Change = std::function<bool(QList<SavedRoute> &)>;

    // Applies `change` and every earlier one not yet stored to the file's latest content under
    // the lock and writes the result; a failure is warned about and kept in writeError().
    // False when nothing changed.
    bool persist(Change change);
    std::optional<QList<SavedRoute>> decoded(const QByteArray &bytes);
    void setWriteError(const QString &error);
    void publish(QList<SavedRoute> routes);
    // On this library's thread: what the background load read, unless a change or a reload
    // has read the file since.
    void adoptLoaded();

    QString m_filePath;
    SharedFile *m_file;
    QList<SavedRoute> m_routes;
    // What the last removal took, for restoreRemoved().
    RemovalUndo<SavedRoute> m_removed;
    QList<Change> m_unsaved;
    // What the file held when last read or written here, known by its fingerprint rather than by
    // its bytes, which may run to hundreds of megabytes.
    ContentFingerprint m_diskFingerprint;
    QList<SavedRoute> m_disk;
    QString m_writeError;
    std::function<QDateTime()> m_clock;
    bool m_loaded = true;
    // Bumped whenever the routes are taken from the file here: a background load that finds it
    // above zero has been overtaken by a change or a reload.
    quint64 m_generation = 0;
    struct Loaded {
        ContentFingerprint fingerprint;
        std::optional<QList<SavedRoute>> routes;
    };
    QFutureWatcher<Loaded> *m_load = nullptr;
};

inline size_t qHash(const SavedRoute &r, size_t seed = 0)
{
    return qHashMulti(seed, r.id, r.name, r.points, r.createdAt);
}

}  // namespace paceloom
