// SPDX-License-Identifier: GPL-3.0-or-later
// A data folder as a long-time user's: many saved routes of many points and a full history,
// written in the stores' own file format, for the start-up and screen benchmarks.
#pragma once

#include "records/history_store.h"
#include "records/json_file.h"
#include "records/route_library.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QString>

#include <cmath>
#include <numbers>

namespace paceloom::bench {

// A loop of `points` points around a lake, each route shifted a little.
inline QList<RoutePoint> loopPoints(int route, int points)
{
    QList<RoutePoint> out;
    out.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double a = i * 2 * std::numbers::pi / points;
        out.append(RoutePoint{QUuid::createUuid(), 30.25 + 0.001 * route / 100.0 + 0.01 * std::sin(a),
                              120.14 + 0.012 * std::cos(a)});
    }
    return out;
}

inline HistoryEntry historyEntry(int n)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
    return HistoryEntry{QUuid::createUuid(), start.addSecs(qint64(n) * 3600), allActivityKinds[n % 4],
                        6012.5 + n, 2103.7, 151, 178, 386, 6120 + n, n % 3 != 0,
                        QStringLiteral("已写入健康：训练 1 条 · 样本 212 条"), start.addSecs(qint64(n) * 3600 + 2)};
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "routes.json" and "history.json" in `dataDir` (the app's data folder, XDG_DATA_HOME/Paceloom).
inline bool writeStores(const QString &dataDir, int routes, int pointsPerRoute, int historyEntries)
{
    if (!QDir().mkpath(dataDir))
        return false;
    QJsonArray routeArray;
    const QDateTime created(QDate(2024, 4, 1), QTime(6, 0), Qt::UTC);
    for (int r = 0; r < routes; ++r)
        routeArray.append(Coding::encode(SavedRoute{QUuid::createUuid(), QStringLiteral("路线 %1").arg(r + 1),
                                                    loopPoints(r, pointsPerRoute), created.addSecs(r * 60)}));
    QJsonArray historyArray;
    for (int n = 0; n < historyEntries; ++n)
        historyArray.append(Coding::encode(historyEntry(n)));
    return writeFile(QDir(dataDir).filePath(QStringLiteral("routes.json")), JsonFile::indented(routeArray))
           && writeFile(QDir(dataDir).filePath(QStringLiteral("history.json")), JsonFile::indented(historyArray));
}

}  // namespace paceloom::bench
