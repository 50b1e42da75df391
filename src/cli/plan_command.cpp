// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli plan: a complete plan with the app's defaults, ready to edit.
#include "command.h"

#include "prefs/app_settings.h"
#include "records/recording_import.h"
#include "synthesis/coding.h"
#include "synthesis/models.h"

#include <QJsonDocument>
#include <QTimeZone>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

namespace {

using Defaults = AppSettings::Defaults;
constexpr qint64 exampleSeed = standardSeed;

// Each value set here is a fixed definition except the start, which is the current time. runPlan
// also uses the result as the base that a recording's values are laid over.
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

// Up to ten significant digits without trailing zeros: 10.0 gives "10", 5.25 gives "5.25". Whole
// numbers, the seed included, pass through double and are rounded the same way past ten digits.
QString number(double value) { return QString::number(value, 'g', 10); }

// The help names the example's values, taken from the same definitions as the plan.
QString planHelp()
{
    // The first arg call has nine values and fills %1 to %9; the second fills what is left, %10 to
    // %12. A new value in the middle therefore shifts the later markers and may have to move
    // between the calls. Both calls apply to the first literal alone, so the text added after them
    // is not searched for markers.
    return u"Prints an example plan as JSON: an outdoor run starting now, %1 min, %2 km,\n"
           "heart-rate profile %3/%4/%5, cadence %6, %7 kg, a %8 m track at\n"
           "%9, %10 heading %11, seed %12. Every key is required by generate.\n"
           "kind: outdoor_run, indoor_run, outdoor_walk, outdoor_ride; routeMode: track,\n"
           "paste (pastedCoordinates, one \"lat,lng\" per line), library (routePoints), none."_s
        .arg(number(Defaults::durationMinutes), number(Defaults::distanceKm), number(Defaults::restBpm),
             number(Defaults::maxBpm), number(Defaults::paceMaxSec), number(Defaults::cadence),
             number(Defaults::weightKg), number(standardTrack.laneLengthMeters), number(standardTrack.centerLatitude))
        .arg(number(standardTrack.centerLongitude), number(standardTrack.headingDegrees), number(exampleSeed)) +
        u"\n\nWith --from, a recorded workout (FIT, TCX, or GPX with times) is the template: its kind,\n"
        "duration, distance, start time of day (on --day, default today), cadence and route replace the\n"
        "example's, and the heart-rate profile's rest and maximum when the file carries them (a FIT\n"
        "user profile and heart-rate zones). One line on standard error says what was taken and what\n"
        "the file did not carry. The route goes into routePoints with routeMode library.\n\n"
        "Exit codes: 0 printed; 2 usage error, or a file that is no recording (its reason is printed).\n\n"
        "Example: paceloom-cli plan --from last-week.fit | paceloom-cli generate --plan -"_s;
}

}  // namespace

// Builds the example first, lets --from overwrite parts of it, then prints whichever plan results.
// Remarks and errors go through printError, so that standard output holds nothing but the JSON and
// can be piped into generate.
int runPlan(CliStores &, const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption fromOption(u"from"_s, u"A recorded workout to take the plan from: FIT, TCX or GPX."_s,
                                        u"FILE"_s);
    const QCommandLineOption dayOption(u"day"_s, u"The day of the workout made from --from (yyyy-MM-dd; default today)."_s,
                                       u"DAY"_s);
    parser.addOptions({fromOption, dayOption});
    // A negative value means carry on; zero or more is the exit code to return, for instance after
    // --help.
    const int stop = parseOrExit(parser, arguments, {u"plan"_s, planHelp(), {}, {}});
    if (stop >= 0)
        return stop;
    RunPlan plan = examplePlan();
    // Refused rather than ignored: the example starts now, and a day alone would change nothing in
    // it.
    if (parser.isSet(dayOption) && !parser.isSet(fromOption)) {
        printError(u"--day goes with --from FILE; run 'paceloom-cli plan --help'"_s);
        return badInput;
    }
    if (parser.isSet(fromOption)) {
        QDate day = QDate::currentDate();
        if (parser.isSet(dayOption)) {
            // Spaces around the day are accepted, but a date that does not exist, such as
            // 2024-02-30, comes out invalid. This is settled before the recording is read.
            day = QDate::fromString(parser.value(dayOption).trimmed(), u"yyyy-MM-dd"_s);
            if (!day.isValid()) {
                printError(u"--day: "_s + quoted(parser.value(dayOption)) + u" is not a day such as 2024-05-01"_s);
                return badInput;
            }
        }
        const QString path = parser.value(fromOption);
        const RecordingImport::Result read = RecordingImport::readFile(path);
        if (const auto *failure = std::get_if<RouteImportFailure>(&read)) {
            printError(shownPath(path) + u": "_s + RouteImport::message(*failure));
            return badInput;
        }
        // The failure case has returned above, so the result holds a Recording. The plan passed in
        // supplies whatever the file did not carry.
        const RecordingTemplate applied = RecordingImport::apply(std::get<Recording>(read), plan, day);
        plan = applied.plan;
        printError(RecordingImport::summary(applied));
    }
    printOut(QString::fromUtf8(QJsonDocument(Coding::encode(plan)).toJson(QJsonDocument::Indented)));
    return ok;
}

}  // namespace paceloom::cli
