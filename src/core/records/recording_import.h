// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded workout (FIT, TCX, or GPX with times) as the template of a new one: what kind it was,
// how long and how far, when in the day it started, its cadence and its route.
#pragma once

#include "records/route_import.h"
#include "synthesis/models.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace paceloom {

struct Recording {
    QDateTime start;  // always known: a file without times is refused
    std::optional<ActivityKind> kind;
    std::optional<double> durationSeconds;
    std::optional<double> distanceMeters;
    std::optional<int> cadence;  // steps a minute, or revolutions for a ride (a file's strides doubled)
    std::optional<int> restBpm, maxBpm;  // only from a profile the file carries
    QList<RoutePoint> points;  // by the route import's rules; empty when the file has none
};

// The fields of a plan a recording fills, in the order the screen names them.
enum class TemplateField { kind, duration, distance, startTime, cadence, route, restBpm, maxBpm };

struct RecordingTemplate {
    RunPlan plan;
    QList<TemplateField> taken;
    QList<TemplateField> notTaken;
};

namespace RecordingImport {

using Result = std::variant<Recording, RouteImportFailure>;

// Reads FIT by its header, GPX or TCX by its root element; the route import's limits and errors
// apply, and a file without any time fails with noTimes.
Result parse(const QByteArray &document);
// The file at `path`, read as RouteImport::readFile reads it.
Result readFile(const QString &path);

// `base` with what the recording carries: its kind, duration, distance, cadence, route, the
// heart-rate profile's rest and maximum when the file has them, and its start's local time of
// day on `day` (in the system time zone). Duration, distance and cadence are kept inside the
// plan's ranges. The route goes into routePoints with routeMode library, or the route mode
// becomes none for an indoor kind.
RecordingTemplate apply(const Recording &recording, const RunPlan &base, QDate day);

// "类型、时长" in the app's language.
QString fieldNames(const QList<TemplateField> &fields);
// One line for the screen and the tool: what was taken and what the file did not carry.
QString summary(const RecordingTemplate &applied);

}  // namespace RecordingImport

}  // namespace paceloom
