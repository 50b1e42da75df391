// SPDX-License-Identifier: GPL-3.0-or-later
// A saved route out to other programs: a GPX 1.1 route (rte), the form GPX gives a planned path.
#pragma once

#include "records/route_library.h"

#include <QByteArray>
#include <QString>

namespace paceloom::RouteExport {

// The document: the route's name in metadata and rte, its save time, and one rtept per point with
// its coordinates in the shortest text that reads back as the same number.
QByteArray gpx(const SavedRoute &route);

// A file name for the route: its name with characters that file systems or shells trip over
// replaced by "_", and ".gpx"; "route.gpx" when nothing is left.
QString fileName(const QString &routeName);

}  // namespace paceloom::RouteExport
