// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_targets.h"

#include "export/exporters.h"
#include "export/fit_writer.h"
#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/ini_file.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/fit_import.h"
#include "records/history_store.h"
#include "records/recording_import.h"
#include "records/route_import.h"
#include "records/json_file.h"
#include "records/route_library.h"
#include "records/routes_json.h"
#include "synthesis/coding.h"
#include "synthesis/generator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <memory>
#include <set>

namespace paceloom::fuzz {

using namespace Qt::StringLiterals;

namespace {

// Null until setUp() has run; setUp() also uses it to tell whether it has already done its work.
QTemporaryDir *workDir = nullptr;

QString workPath(const QString &name) { return workDir->filePath(name); }

// Copies the input, so nothing a reader keeps points into the fuzzer's buffer. The explicit size
// keeps zero bytes inside the input.
QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The message is an argument, so it is built even when the check holds. Finding matches none of
// the catch clauses in the targets, so a failed check inside a try block still leaves the target.
void check(bool holds, const QString &what)
{
    if (!holds)
        throw Finding(what);
}

// A clear error names where it is and what is wrong.
Outcome clearError(const Coding::DecodeError &e, Outcome base)
{
    // Turns the place of the error into a number from base + 1 to base + 997. A path such as
    // points[3].latitude and points[12].latitude both become points[].latitude and share one
    // number. Two different places can still meet in the same number, which only makes the driver
    // see them as one kind.
    check(!e.path().isEmpty() && !e.problem().isEmpty(), u"decode error without its key or problem: "_s + e.message());
    // Keep apart errors at different places; the index of a list element does not count.
    QString where = e.path();
    where.replace(QRegularExpression(u"\\[\\d+\\]"_s), u"[]"_s);
    return base + int(qHash(where) % 997) + 1;
}

// Both ends of each range count, so latitude 90 and longitude -180 pass; NaN and the infinities
// fail.
bool validCoordinate(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 &&
           longitude >= -180 && longitude <= 180;
}

// Prints 17 significant digits, enough to tell any two doubles apart, so a value just past 180
// does not show up as 180. An empty list passes.
void checkPoints(const QList<RoutePoint> &points, const QString &where)
{
    for (qsizetype i = 0; i < points.size(); ++i)
        check(validCoordinate(points[i].latitude, points[i].longitude),
              u"%1: point %2 is not a valid coordinate (%3, %4)"_s.arg(where).arg(i).arg(points[i].latitude, 0, 'g', 17)
                  .arg(points[i].longitude, 0, 'g', 17));
}

// What every result the tool writes must hold: finite totals, a valid route, an end after its
// start, and a JSON form that reads back as itself.
void checkResult(const RunResult &r, const QString &where)
{
    // Qt writes NaN and infinity to JSON as null, so without this check a bad total would only
    // show later as a read-back failure that does not name the cause.
    for (double v : {r.durationSeconds, r.distanceMeters, r.weightKg, r.activeEnergyKcal})
        check(std::isfinite(v), where + u": a total is not finite"_s);
    // An end equal to the start passes, so a result of zero duration is accepted.
    check(r.startDate.isValid() && r.endDate().isValid() && r.endDate() >= r.startDate,
          where + u": the end is not after the start"_s);
    for (qsizetype i = 0; i < r.route.size(); ++i) {
        const RouteSample &s = r.route[i];
        check(validCoordinate(s.latitude, s.longitude),
              u"%1: route sample %2 is not a valid coordinate (%3, %4)"_s.arg(where).arg(i)
                  .arg(s.latitude, 0, 'g', 17).arg(s.longitude, 0, 'g', 17));
        // These two have no range here: a negative speed passes as long as it is finite.
        check(std::isfinite(s.altitude) && std::isfinite(s.speed), u"%1: route sample %2 is not finite"_s.arg(where).arg(i));
    }
    const QByteArray json = QJsonDocument(Coding::encode(r)).toJson(QJsonDocument::Compact);
    // The bytes come from Coding::encode and not from the fuzzer, so a decode error is a finding
    // here, where the targets take the same error on their input as a clear refusal.
    try {
        const RunResult back = Coding::decode<RunResult>(Coding::parseDocument(json, u"RunResult"_s));
        check(back == r, where + u": the result JSON reads back as another result"_s);
    } catch (const Coding::DecodeError &e) {
        throw Finding(where + u": the result JSON does not read back: "_s + e.message());
    }
}

// ---- plan JSON: what `paceloom-cli generate --plan` and the app's generator take ------------

Outcome planJson(const std::uint8_t *data, std::size_t size)
{
    // The number returned tells which stage stopped the plan: decoding gives 1 to 997, generation
    // gives 2000 plus the kind of error, and a refused FIT export gives 3000.
    RunPlan plan;
    try {
        plan = Coding::decode<RunPlan>(Coding::parseDocument(bytesOf(data, size), u"RunPlan"_s));
    } catch (const Coding::DecodeError &e) {
        return clearError(e, 0);
    }
    RunResult result;
    try {
        // Only GenerationError counts as an answer; an exception of another type leaves the
        // target.
        result = Generator::generate(plan);
    } catch (const GenerationError &e) {
        check(!e.errorDescription().isEmpty(), u"generation error without a text"_s);
        return 2000 + int(e.kind());
    }
    checkResult(result, u"generated"_s);
    Outcome outcome = 0;
    for (ExportFormat format : allExportFormats) {
        // A time FIT cannot hold is refused with its own text; the other formats still answer.
        try {
            const QByteArray file = Exporters::data(result, format);
            check(!file.isEmpty(), u"an empty "_s + fileExtension(format) + u" file"_s);
        } catch (const ExportDataError &e) {
            // A refusal by another format than FIT becomes a finding. The outcome is 3000 whatever
            // the reason, so the refusals count as one kind, and the loop goes on to the next
            // format.
            check(format == ExportFormat::fit && !e.errorDescription().isEmpty(), u"a refusal without a reason"_s);
            outcome = 3000;
        }
    }
    return outcome;
}

// ---- result JSON: what `paceloom-cli health write` takes ------------------------------------

std::shared_ptr<SqliteHealthStore> healthStore()
{
    // The store outlives the input, so a result is written into a database that already holds
    // earlier ones. On the first call the short circuit leaves writes at 0; the first database
    // then serves calls 1 to 200, and call 201, where ++writes reaches 200, starts a new one.
    static std::shared_ptr<SqliteHealthStore> store;
    static int writes = 0;
    // A fresh database now and then, so the file stays small.
    if (!store || ++writes % 200 == 0) {
        // The old store has to be released before its file is removed, or it would still hold the
        // deleted database open. The HealthWriter of the previous input was a local of
        // resultJson() and is gone by now.
        store.reset();
        QFile::remove(workPath(u"health.sqlite"_s));
        store = std::make_shared<SqliteHealthStore>(workPath(u"health.sqlite"_s));
        // A new database has no decision for its types, and the writer refuses to write without
        // one. Granting them all lets inputs reach the code that saves.
        const QList<HealthObjectType> all{allHealthObjectTypes.begin(), allHealthObjectTypes.end()};
        if (!store->setAuthorization(all, AuthorizationStatus::sharingAuthorized).success)
            throw Finding(u"cannot set up the health database"_s);
    }
    return store;
}

// Does not call checkResult(): a decoded result may break those rules, and the writer must then
// either save its workout or throw HealthWriterError with a text.
Outcome resultJson(const std::uint8_t *data, std::size_t size)
{
    RunResult result;
    try {
        result = Coding::decode<RunResult>(Coding::parseDocument(bytesOf(data, size), u"RunResult"_s));
    } catch (const Coding::DecodeError &e) {
        return clearError(e, 0);
    }
    const HealthWriter writer(healthStore());
    try {
        const HealthWriteReport report = writer.writeNow(result, HealthWriteOptions{true, true, true});
        // A normal return has to mean that the workout was stored; the other fields of the report
        // are not looked at.
        check(report.workoutSaved, u"a write reported without its workout"_s);
    } catch (const HealthWriterError &e) {
        check(!e.errorDescription().isEmpty(), u"health write error without a text"_s);
        return 3000 + int(e.kind());
    }
    return 0;
}

// ---- pasted coordinates: the route text of the Generate screen and of a plan ----------------

Outcome pastedCoordinates(const std::uint8_t *data, std::size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so any bytes give a text to parse.
    const QString text = QString::fromUtf8(bytesOf(data, size));
    const QList<RoutePoint> points = Generator::parseCoordinates(text);
    checkPoints(points, u"pasted"_s);
    // A route is kept as its coordinate text: read again, it is the same route.
    const QList<RoutePoint> again = Generator::parseCoordinates(RouteImport::coordinateText(points));
    // The sizes must agree before the loop below, which uses the indexes of points on both lists.
    check(again.size() == points.size(), u"the coordinate text of %1 points reads back as %2"_s.arg(points.size()).arg(again.size()));
    // Six decimals move a point by at most half their last digit; a tie like 12.2591205 lands on
    // that bound, give or take the doubles' own rounding.
    constexpr double sixDecimals = 5e-7 + 1e-12;
    // The bound is in plain degrees and does not go round the circle: a longitude of 180 that came
    // back as -180 would differ by 360 and fail.
    for (qsizetype i = 0; i < points.size(); ++i)
        check(std::abs(again[i].latitude - points[i].latitude) <= sixDecimals &&
                  std::abs(again[i].longitude - points[i].longitude) <= sixDecimals,
              u"point %1 moved when read back from its text"_s.arg(i));
    // Text without a coordinate is no error, but it gets its own outcome so that it is kept apart
    // from text that gave points.
    return points.isEmpty() ? 1 : 0;
}

// ---- GPX / TCX route import -------------------------------------------------------------------

Outcome recording(const QByteArray &bytes, const RouteImport::Result &asRoute);

Outcome routeImport(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const RouteImport::Result result = RouteImport::parse(bytes);
    if (const auto *failure = std::get_if<RouteImportFailure>(&result)) {
        check(!RouteImport::message(*failure).isEmpty(), u"an import failure without a text"_s);
        return (100 + int(failure->error)) * 16 + recording(bytes, result);
    }
    const ImportedRoute &route = std::get<ImportedRoute>(result);
    checkPoints(route.points, u"imported"_s);
    check(route.points.size() >= 2 && route.points.size() <= RouteImport::maxPoints,
          u"an imported route of %1 points"_s.arg(route.points.size()));
    return recording(bytes, result);
}

// The same file taken as a recorded workout: it fails as the route import does, carries the
// route import's points, and makes a plan within every range the plan's coding checks.
Outcome recording(const QByteArray &bytes, const RouteImport::Result &asRoute)
{
    const RecordingImport::Result result = RecordingImport::parse(bytes);
    const auto *route = std::get_if<ImportedRoute>(&asRoute);
    if (const auto *failure = std::get_if<RouteImportFailure>(&result)) {
        check(!RouteImport::message(*failure).isEmpty(), u"a recording failure without a text"_s);
        check(!route || failure->error == RouteImportError::noTimes,
              u"a file imported as a route failed as a recording: %1"_s.arg(RouteImport::message(*failure)));
        return 200 + int(failure->error);
    }
    const Recording &r = std::get<Recording>(result);
    check(r.start.isValid(), u"a recording without a start"_s);
    if (route)
        check(r.points == route->points, u"the recording's route differs from the imported route"_s);
    else
        check(r.points.isEmpty(), u"a recording with points its file gives no route of"_s);
    RunPlan base;
    base.startDate = QDateTime::fromSecsSinceEpoch(1714520000, Qt::UTC);
    base.durationMinutes = 30;
    base.distanceKm = 5;
    base.hrProfile = HrProfile{60, 190, 240};
    base.cadence = 170;
    base.weightKg = 60;
    base.routeMode = RouteMode::track;
    base.track = standardTrack;
    const RecordingTemplate t = RecordingImport::apply(r, base, QDate(2024, 5, 1));
    try {
        Coding::checkRanges(t.plan, u"RunPlan"_s);
    } catch (const Coding::DecodeError &e) {
        throw Finding(u"a template outside the plan's ranges: "_s + e.message());
    }
    check(t.taken.size() + t.notTaken.size() == 8, u"a template field neither taken nor left"_s);
    return int(t.taken.size());
}

Outcome fitBytes(const QByteArray &bytes);

// Most mutations break a CRC, which stops the decoder at once; a copy with its length and CRCs
// made right again takes the mutated messages through the decoder as well.
QByteArray mended(QByteArray bytes)
{
    const qsizetype header = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]);
    if (!FitImport::looksLikeFit(bytes) || header > bytes.size() - 2)
        return {};
    const auto put = [&bytes](qsizetype at, quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    put(4, quint32(bytes.size() - header - 2), 4);
    if (header >= 14)
        put(12, Fit::crc16(bytes.constData(), 12), 2);
    put(bytes.size() - 2, Fit::crc16(bytes.constData(), bytes.size() - 2), 2);
    return bytes;
}

Outcome fitImport(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const QByteArray whole = mended(bytes);
    return fitBytes(bytes) * 4096 + (whole.isEmpty() || whole == bytes ? 0 : fitBytes(whole));
}

Outcome fitBytes(const QByteArray &bytes)
{
    const RouteImport::Result asRoute = RouteImport::parse(bytes);
    Outcome outcome = 0;
    if (const auto *failure = std::get_if<RouteImportFailure>(&asRoute)) {
        outcome = 100 + int(failure->error);
    } else {
        const ImportedRoute &route = std::get<ImportedRoute>(asRoute);
        checkPoints(route.points, u"imported"_s);
        check(route.points.size() >= 2 && route.points.size() <= RouteImport::maxPoints,
              u"an imported route of %1 points"_s.arg(route.points.size()));
    }
    return outcome * 16 + recording(bytes, asRoute);
}

// ---- history.json and routes.json: a store over a damaged or odd file loses nothing ----------

// Writes `bytes` as the store's file in a folder of its own and returns the file's path.
QString freshFile(const QString &name, const QByteArray &bytes)
{
    QDir dir(workPath(u"store"_s));
    // Clears what the previous input left, above all files kept aside: checkKeptAside() expects to
    // find exactly one.
    dir.removeRecursively();
    if (!dir.mkpath(u"."_s))
        throw Finding(u"cannot make the store folder"_s);
    QFile file(dir.filePath(name));
    // A short write counts as a failure too, since the checks later compare against the full
    // bytes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Finding(u"cannot write the store file"_s);
    // The QFile closes, and so flushes, when the function returns, before the caller opens the
    // path.
    return file.fileName();
}

// When the store could not read its file, the file must be kept beside it, byte for byte.
void checkKeptAside(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // The end of the name is left open by the wildcard. No match means the user's data is gone;
    // two would mean the same file was set aside twice.
    const QStringList aside = info.dir().entryList({info.fileName() + u".damaged-*"_s}, QDir::Files);
    check(aside.size() == 1, u"an unreadable %1 was not kept aside"_s.arg(info.fileName()));
    QFile kept(info.dir().filePath(aside.first()));
    check(kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes,
          u"the %1 kept aside differs from the original"_s.arg(info.fileName()));
}

// Lets two lists be compared by the text that would be stored. QJsonObject keeps its keys sorted,
// so equal items give equal bytes; a change in the order of the items counts as a difference.
template <typename T>
QByteArray encodedList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(Coding::encode(item));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Each input is decoded in memory; the first input of each outcome and one in storeSampling
// besides also go through the store on disk: its own writer, its lock, the file kept aside. On
// disk an input costs a file watcher and some twenty file operations: 24-35 inputs a second on a
// busy machine (closing the watcher's inotify descriptor alone takes milliseconds), against
// 4,700-19,800 a second this way (10 s runs, 15 cores, load 13). The first input always goes to
// disk, so a kept input replays its finding alone.
constexpr std::uint64_t storeSampling = 256;

bool throughTheStore(Outcome outcome)
{
    static std::uint64_t inputs = 0;
    static std::set<Outcome> seen;
    const bool sampled = inputs++ % storeSampling == 0;
    return seen.insert(outcome).second || sampled;
}

// What a file holds is encoded again as itself.
template <typename T, typename Decode>
void checkReadsBack(const QList<T> &decoded, Decode decode, const QString &what)
{
    const QByteArray encoded = encodedList(decoded);
    const auto again = decode(encoded);
    check(again.has_value() && encodedList(*again) == encoded, what + u" does not read back as itself"_s);
}

void historyOnDisk(const QByteArray &bytes, const std::optional<QList<HistoryEntry>> &before)
{
    const QString path = freshFile(u"history.json"_s, bytes);
    check(HistoryStore::readFile(path).has_value() == before.has_value(), u"the file reads otherwise than its bytes"_s);
    HistoryEntry added;
    added.id = QUuid::fromString(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s);
    added.startDate = QDateTime::fromSecsSinceEpoch(1714548600, QTimeZone::utc());
    added.createdAt = added.startDate;
    added.distanceMeters = 5000;
    added.durationSeconds = 1800;
    added.message = u"fuzz"_s;
    {
        HistoryStore store(path);
        check(store.entries() == before.value_or(QList<HistoryEntry>{}), u"the store does not show what the file holds"_s);
        store.add(added);
        check(store.writeError().isEmpty(), u"history not stored: "_s + store.writeError());
    }
    const std::optional<QList<HistoryEntry>> after = HistoryStore::readFile(path);
    check(after.has_value(), u"the stored history does not read back"_s);
    QList<HistoryEntry> expected = before.value_or(QList<HistoryEntry>{});
    expected.prepend(added);
    if (expected.size() > HistoryStore::maxEntries)
        expected.resize(HistoryStore::maxEntries);
    check(encodedList(*after) == encodedList(expected), u"an entry of the history was lost or changed"_s);
    if (!before)
        checkKeptAside(path, bytes);
}

Outcome historyJson(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const std::optional<QList<HistoryEntry>> before = HistoryStore::decodeFile(bytes);
    if (before) {
        check(before->size() <= HistoryStore::maxEntries, u"more entries than the history keeps"_s);
        checkReadsBack(*before, &HistoryStore::decodeFile, u"the history"_s);
    }
    const Outcome outcome = before ? 0 : 1;
    if (throughTheStore(outcome))
        historyOnDisk(bytes, before);
    return outcome;
}

void routesOnDisk(const QByteArray &bytes, const std::optional<QList<SavedRoute>> &before)
{
    const QString path = freshFile(u"routes.json"_s, bytes);
    check(RouteLibrary::readFile(path).has_value() == before.has_value(), u"the file reads otherwise than its bytes"_s);
    {
        RouteLibrary library(path);
        check(library.routes() == before.value_or(QList<SavedRoute>{}), u"the library does not show what the file holds"_s);
        check(library.save(u"fuzz"_s, {RoutePoint{{}, 30.0, 120.0}, RoutePoint{{}, 30.001, 120.001}}).has_value(),
              u"a valid route was not saved"_s);
        check(library.writeError().isEmpty(), u"routes not stored: "_s + library.writeError());
    }
    const std::optional<QList<SavedRoute>> after = RouteLibrary::readFile(path);
    check(after.has_value(), u"the stored library does not read back"_s);
    // Saving replaces a route of the same name; every other route is kept as it was.
    QList<SavedRoute> others;
    for (const SavedRoute &route : before.value_or(QList<SavedRoute>{})) {
        if (route.name.trimmed() != u"fuzz"_s)
            others.append(route);
    }
    QList<SavedRoute> kept;
    for (const SavedRoute &route : *after) {
        if (route.name != u"fuzz"_s)
            kept.append(route);
    }
    check(encodedList(kept) == encodedList(others), u"a saved route was lost or changed"_s);
    if (!before)
        checkKeptAside(path, bytes);
}

Outcome routesJson(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const std::optional<QList<SavedRoute>> before = RouteLibrary::decodeFile(bytes);
    if (before) {
        for (const SavedRoute &route : *before)
            checkPoints(route.points, u"routes.json"_s);
        checkReadsBack(*before, &RouteLibrary::decodeFile, u"the library"_s);
    }
    // The library's own reader, where it understands the bytes, reads what Qt and the general
    // decoder read.
    const RoutesJson::Decoded usual = RoutesJson::decodeUsual(bytes);
    if (usual.outcome == RoutesJson::Decoded::Outcome::understood) {
        std::optional<QList<SavedRoute>> general;
        if (const std::optional<QJsonArray> array = JsonFile::parseArray(bytes)) {
            try {
                general = Coding::decodeList<SavedRoute>(*array, u"routes"_s);
            } catch (const Coding::DecodeError &) {
            }
        }
        check(general.has_value() && *general == usual.routes, u"the usual-form reader read what the general decoder does not"_s);
    }
    const Outcome outcome = before ? 0 : 1;
    if (throughTheStore(outcome))
        routesOnDisk(bytes, before);
    return outcome;
}

// ---- the settings file (Paceloom.ini) ------------------------------------------------------------

// The settings and the daily count over these values, wherever they are kept.
void checkSettings(Preferences &prefs)
{
    AppSettings settings(prefs);
    const HrProfile profile = settings.hrProfile();
    check(profile == profile.sanitized(), u"the heart-rate profile is out of its ranges"_s);
    QuotaStore quota(prefs, QTimeZone::utc(), [] { return QDateTime::fromSecsSinceEpoch(1714548600, QTimeZone::utc()); });
    const QuotaState state = quota.state(QDateTime::fromSecsSinceEpoch(1714548600, QTimeZone::utc()));
    check(state.used >= 0 && state.remaining() >= 0 && state.remaining() <= QuotaStore::dailyLimit,
          u"today's count is out of its range"_s);
}

void settingsOnDisk(const QByteArray &bytes, const std::optional<QMap<QString, QVariant>> &before)
{
    const QString path = freshFile(u"Paceloom.ini"_s, bytes);
    {
        SettingsPreferences prefs(path);
        checkSettings(prefs);
        check(prefs.setBool(QString::fromUtf16(AppSettings::Keys::writeRoute), false),
              u"a setting was not stored: "_s + prefs.writeError());
    }
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), u"the settings file is gone"_s);
    const std::optional<QMap<QString, QVariant>> after = IniFile::parse(file.readAll());
    check(after.has_value(), u"the stored settings do not read back"_s);
    // The daily count starts again on another day, so its keys may change; nothing else may.
    const auto withoutCount = [](QMap<QString, QVariant> values) {
        values.removeIf([](const auto &item) { return item.key().startsWith(u"paceloom.quota."_s); });
        return values;
    };
    QMap<QString, QVariant> expected = withoutCount(before.value_or(QMap<QString, QVariant>{}));
    expected.insert(QString::fromUtf16(AppSettings::Keys::writeRoute), false);
    check(IniFile::serialize(withoutCount(*after)) == IniFile::serialize(expected),
          u"a setting was lost or changed"_s);
    if (!before)
        checkKeptAside(path, bytes);
}

Outcome settingsFile(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const std::optional<QMap<QString, QVariant>> before = IniFile::parse(bytes);
    if (before) {
        // What is written is what was read.
        const std::optional<QMap<QString, QVariant>> again = IniFile::parse(IniFile::serialize(*before));
        check(again.has_value() && IniFile::serialize(*again) == IniFile::serialize(*before),
              u"the settings do not read back as written"_s);
    }
    MemoryPreferences inMemory;
    if (before) {
        for (auto it = before->cbegin(); it != before->cend(); ++it)
            inMemory.put(it.key(), it.value());
    }
    checkSettings(inMemory);
    const Outcome outcome = before ? 0 : 1;
    if (throughTheStore(outcome))
        settingsOnDisk(bytes, before);
    return outcome;
}

constexpr std::array allTargets{
    Target{"plan_json", "a plan as JSON, generated and exported", planJson},
    Target{"result_json", "a result as JSON, written into the health store", resultJson},
    Target{"pasted_coordinates", "pasted \"lat,lng\" lines", pastedCoordinates},
    Target{"route_import", "a GPX or TCX file imported as a route", routeImport},
    Target{"fit_import", "a FIT file imported as a route and taken as a recorded workout", fitImport},
    Target{"history_json", "history.json under the history store", historyJson},
    Target{"routes_json", "routes.json under the route library", routesJson},
    Target{"settings_file", "the settings file under the settings and the daily count", settingsFile},
};

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run, as do
// the pointers from findTarget().
std::span<const Target> targets() { return allTargets; }

// The match is exact, including case. An unknown name gives null, which the caller has to check
// before run is used.
const Target *findTarget(QStringView name)
{
    for (const Target &t : allTargets) {
        if (name == QLatin1StringView(t.name))
            return &t;
    }
    return nullptr;
}

void setUp()
{
    if (workDir)
        return;
    // Damaged files are expected here by the thousand; the findings are what to read.
    QLoggingCategory::setFilterRules(u"paceloom.*.warning=false"_s);
    // In memory where the system has a tmpfs for it: the stores' syncs then cost nothing.
    const QFileInfo shm(u"/dev/shm"_s);
    workDir = shm.isDir() && shm.isWritable() ? new QTemporaryDir(u"/dev/shm/paceloom-fuzz-XXXXXX"_s)
                                              : new QTemporaryDir;  // lives until the process ends
    if (!workDir->isValid()) {
        delete workDir;
        workDir = new QTemporaryDir;
    }
    // The stores' defaults must never reach the user's own files.
    qputenv("XDG_DATA_HOME", workPath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", workPath(u"config"_s).toUtf8());
}

}  // namespace paceloom::fuzz
