// paceloom-cli plan: a complete plan with the app's defaults, ready to edit.
#include "command.h"

#include "synthesis/coding.h"
#include "synthesis/models.h"

#include <QJsonDocument>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

namespace {

RunPlan examplePlan()
{
    RunPlan plan;
    plan.kind = ActivityKind::outdoorRun;
    // Now, to the second: a plan file reads better without milliseconds.
    plan.startDate = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    plan.durationMinutes = 35;
    plan.distanceKm = 6;
    plan.hrProfile = HrProfile{60, 190, 240};
    plan.cadence = 172;
    plan.weightKg = 62;
    plan.routeMode = RouteMode::track;
    plan.track = standardTrack;
    plan.seed = 7;
    return plan;
}

}  // namespace

int runPlan(const QStringList &arguments)
{
    QCommandLineParser parser;
    const int stop = parseOrExit(parser, arguments, "plan",
                                 u"Prints an example plan as JSON: an outdoor run starting now, 35 min, 6 km,\n"
                                 "heart-rate profile 60/190/240, cadence 172, 62 kg, a 400 m track at\n"
                                 "30.2687, 120.1551 heading 0, seed 7. Every key is required by generate.\n"
                                 "kind: outdoor_run, indoor_run, outdoor_walk, outdoor_ride; routeMode: track,\n"
                                 "paste (pastedCoordinates, one \"lat,lng\" per line), library (routePoints), none."_s);
    if (stop >= 0)
        return stop;
    printOut(QString::fromUtf8(QJsonDocument(Coding::encode(examplePlan())).toJson(QJsonDocument::Indented)));
    return ok;
}

}  // namespace paceloom::cli
