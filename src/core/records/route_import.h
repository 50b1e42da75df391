// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the points of a GPX or TCX file into the route editor: GPX track points (or, when the
// file has no track, its route points) and the positions of TCX track points, in file order.
#pragma once

#include "synthesis/models.h"
#include "synthesis/value_ranges.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <variant>

namespace paceloom {

// Why a file gave no route. The editor shows the text and keeps what it had.
enum class RouteImportError { unreadable, tooLarge, notXml, damaged, notRouteFile, noPoints, tooManyPoints, notRegularFile };

struct RouteImportErrorTraits {
    RouteImportError error;
    std::u16string_view key;
    const char *text;  // UTF-8, the translation source; %1 is filled by RouteImport::message
};

inline constexpr std::array<RouteImportErrorTraits, 8> routeImportErrorTable{{
    {RouteImportError::unreadable, u"unreadable", QT_TRANSLATE_NOOP("RouteImportError", "文件打不开，没有导入。")},
    {RouteImportError::tooLarge, u"too_large", QT_TRANSLATE_NOOP("RouteImportError", "文件太大（超过 %1 MB），没有导入。")},
    {RouteImportError::notXml, u"not_xml", QT_TRANSLATE_NOOP("RouteImportError", "不是 GPX / TCX 文件：第 %1 行读不成 XML，没有导入。")},
    // A GPX or TCX document that breaks off or goes wrong after its root: a damaged file.
    {RouteImportError::damaged, u"damaged", QT_TRANSLATE_NOOP("RouteImportError", "文件在第 %1 行损坏，没有导入。")},
    {RouteImportError::notRouteFile, u"not_route_file", QT_TRANSLATE_NOOP("RouteImportError", "不是 GPX / TCX 文件，没有导入。")},
    {RouteImportError::noPoints, u"no_points", QT_TRANSLATE_NOOP("RouteImportError", "文件里没有两个以上带坐标的轨迹点，没有导入。")},
    {RouteImportError::tooManyPoints, u"too_many_points", QT_TRANSLATE_NOOP("RouteImportError", "轨迹点太多（超过 %1 个），没有导入。")},
    // A named pipe or a device is never waited on or read without end.
    {RouteImportError::notRegularFile, u"not_regular_file", QT_TRANSLATE_NOOP("RouteImportError", "不是普通文件（管道、设备或文件夹），没有导入。")},
}};

struct ImportedRoute {
    QString name;              // the first track's (or route's) name; empty when the file names none
    QList<RoutePoint> points;  // without ids: they are drawn when the text is saved
};

struct RouteImportFailure {
    RouteImportError error;
    qint64 line = 0;  // where the XML broke, for notXml and damaged
};

namespace RouteImport {

// Bounds on what one import reads, so a stray file cannot stall or exhaust the app.
inline constexpr qint64 maxFileBytes = 32LL * 1024 * 1024;
inline constexpr qsizetype maxPoints = maxRoutePoints;
// A name from a file is a label for a list row and the name field: a longer one (a file may hold
// megabytes of it) is cut there, with "…" to show it was.
inline constexpr qsizetype maxNameLength = 100;

using Result = std::variant<ImportedRoute, RouteImportFailure>;

// Reads a GPX or TCX document; the format is told by its root element, not a file name. A name
// longer than maxNameLength is cut to it, ending in "…".
Result parse(const QByteArray &document);
// The two ways parse() reads: a one-pass scan of plain UTF-8 documents, which gives up (nothing)
// on anything outside that subset or on any failure, and the streaming XML reader for the rest.
std::optional<ImportedRoute> scanPlain(const QByteArray &document);
Result parseStreaming(const QByteArray &document);
// Reads the regular file at `path`, at most maxFileBytes of it, without waiting on a pipe or a
// device; without a name in the file the route is
// named after the file.
Result readFile(const QString &path);

// The user-facing text of a failure.
QString message(const RouteImportFailure &failure);

// One "lat,lng" line per point with six decimals ("%.6f,%.6f"), joined by line feeds.
QString coordinateText(const QList<RoutePoint> &points);

}  // namespace RouteImport

}  // namespace paceloom
