// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a route library as a process does and leaves, for bench_route_library's whole-process
// figures (CPU and peak memory). `library PATH`: the library the app and the command-line tool
// make; `file PATH`: RouteLibrary::readFile. Prints the routes and points read.
#include "records/route_library.h"

#include <QCoreApplication>

#include <cstdio>

using namespace paceloom;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    qsizetype routes = 0, points = 0;
    if (args.at(1) == QLatin1StringView("library")) {
        const RouteLibrary library(args.at(2));
        for (const SavedRoute &r : library.routes())
            points += r.pointCount();
        routes = library.count();
    } else {
        const auto read = RouteLibrary::readFile(args.at(2));
        if (!read)
            return 1;
        for (const SavedRoute &r : *read)
            points += r.pointCount();
        routes = read->size();
    }
    std::printf("%lld %lld\n", static_cast<long long>(routes), static_cast<long long>(points));
    return 0;
}
