// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli plan: a complete plan with the app's defaults, ready to edit.
#include "command.h"

#include "prefs/app_settings.h"
#include "synthesis/coding.h"
#include "synthesis/models.h"

#include <QJsonDocument>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

namespace {

using Defaults = AppSettings::Defaults;
constexpr qint64 exampleSeed = standardSeed;

RunPlan examplePlan()
{
    RunPlan plan;
    plan.kind = ActivityKind::outdoorRun;
    // Now, to the whole second, so the start reads as a round time (still written with ".000").
    plan.startDate = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    plan.durationMinutes = Defaults::durationMinutes;
    plan.distanceKm = Defaults::distanceKm;
    plan.hrProfile = HrProfile{Defaults::restBpm, Defaults::maxBpm, Defaults::paceMaxSec};
    plan.cadence = Defaults::cadence;
    plan.weightKg = Defaults::weightKg;
    plan.routeMode = RouteMode::track;
    plan.track = standardTrack;
    plan.seed = exampleSeed;
    return plan;
}

QString number(double value) { return QString::number(value, 'g', 10); }

// The help names the example's values, taken from the same definitions as the plan.
QString planHelp()
{
    return u"Prints an example plan as JSON: an outdoor run starting now, %1 min, %2 km,\n"
           "heart-rate profile %3/%4/%5, cadence %6, %7 kg, a %8 m track at\n"
           "%9, %10 heading %11, seed %12. Every key is required by generate.\n"
           "kind: outdoor_run, indoor_run, outdoor_walk, outdoor_ride; routeMode: track,\n"
           "paste (pastedCoordinates, one \"lat,lng\" per line), library (routePoints), none."_s
        .arg(number(Defaults::durationMinutes), number(Defaults::distanceKm), number(Defaults::restBpm),
             number(Defaults::maxBpm), number(Defaults::paceMaxSec), number(Defaults::cadence),
             number(Defaults::weightKg), number(standardTrack.laneLengthMeters), number(standardTrack.centerLatitude))
        .arg(number(standardTrack.centerLongitude), number(standardTrack.headingDegrees), number(exampleSeed));
}

}  // namespace

int runPlan(CliStores &, const QStringList &arguments)
{
    QCommandLineParser parser;
    const int stop = parseOrExit(parser, arguments, {u"plan"_s, planHelp(), {}, {}});
    if (stop >= 0)
        return stop;
    printOut(QString::fromUtf8(QJsonDocument(Coding::encode(examplePlan())).toJson(QJsonDocument::Indented)));
    return ok;
}

}  // namespace paceloom::cli
