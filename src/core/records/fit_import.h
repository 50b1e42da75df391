// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a FIT file as a watch records it: the positions of an activity's records (or a course's
// points) for the route editor, and the session's figures for a workout made after it.
#pragma once

#include "records/route_import.h"
#include "synthesis/models.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace paceloom {

// What one FIT file holds that Paceloom uses; every figure is absent when the file does not carry it.
struct FitActivity {
    QList<RoutePoint> points;  // record positions, else course points; without ids
    QString courseName;        // course.name
    std::optional<int> sport, subSport;                // session's, else sport's or course's
    std::optional<QDateTime> sessionStart;             // session.start_time
    std::optional<double> timerSeconds, elapsedSeconds, distanceMeters;  // session totals
    std::optional<int> avgHeartRate, maxHeartRate;  // session figures
    // Cadence as the file counts it, with its fractional part: strides a minute on foot,
    // revolutions on a bike. Session avg_cadence, and record.cadence summed over the records.
    std::optional<double> avgCadence;
    std::optional<int> restingHeartRate;               // user_profile.resting_heart_rate
    std::optional<int> profileMaxHeartRate;            // zones_target.max_heart_rate
    std::optional<QDateTime> firstRecord, lastRecord;  // record timestamps
    std::optional<double> lastRecordDistance;          // record.distance of the last record with one
    double cadenceSum = 0;  // record.cadence with its fraction, as avgCadence counts
    qint64 cadenceCount = 0;
};

namespace FitImport {

// A FIT header: a 12- or 14-byte header whose bytes 8–11 read ".FIT".
bool looksLikeFit(QByteArrayView bytes);

using Result = std::variant<FitActivity, RouteImportFailure>;

// Decodes every message of the file (and of files chained after it), checking the header and file
// CRCs. Positions beyond RouteImport::maxPoints make it fail with tooManyPoints; a file that ends
// early or holds a message without its definition fails as damagedFit at that byte.
Result parse(QByteArrayView bytes);

// The route the editor takes: record positions (else course points), named after the course.
RouteImport::Result route(QByteArrayView bytes);

}  // namespace FitImport

}  // namespace paceloom
