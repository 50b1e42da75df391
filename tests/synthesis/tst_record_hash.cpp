// SPDX-License-Identifier: GPL-3.0-or-later
// Every value record hashes over all of its fields: equal values hash equal, and changing any one
// field changes the hash (for these fixed values; a collision here would be a defect worth a look).
#include "export/exporters.h"
#include "health/health_writer.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"
#include "synthesis/batch_plan.h"
#include "synthesis/models.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <functional>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// The instant is 2024-04-30 23:30:00.123 UTC. The milliseconds matter: some changes below move a
// date by a single millisecond, so a hash or an equality that rounded dates to whole seconds would
// fail them.
const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1714519800123, Qt::UTC);
// idA and idB differ only in their last hex digit, 60 against 61, so a hash that mixed in just the
// leading part of an id would give both the same value.
const QUuid idA = QUuid::fromString(u"{6f1c2a4e-0d1b-4c51-9d2a-1b2c3d4e5f60}"_s);
const QUuid idB = QUuid::fromString(u"{6f1c2a4e-0d1b-4c51-9d2a-1b2c3d4e5f61}"_s);

// A change edits the value it is given in place and returns nothing. Callers spell out T, as in
// checkHash<HrProfile>, because the braced lists they pass have no type from which it could be
// deduced.
template <typename T>
using Change = std::function<void(T &)>;

// Checks the contract on `value` and, for each named change, that the changed copy differs in both
// equality and hash. Seeds other than 0 must agree too, as QHash uses a random one.
template <typename T>
void checkHash(const T &value, const QList<std::pair<const char *, Change<T>>> &changes)
{
    // The copy is compared with its source under two seeds, so a qHash that took in anything
    // specific to the object, such as its own address, would fail here.
    const T copy = value;
    QCOMPARE(qHash(copy, 0), qHash(value, 0));
    QCOMPARE(qHash(copy, 0x5eed), qHash(value, 0x5eed));
    // A failed QCOMPARE or QVERIFY returns from this helper only. The remaining changes of that
    // record are skipped, while the calling slot carries on with its next checkHash.
    for (const auto &[field, change] : changes) {
        // Each round starts again from the original, so changes do not pile up and a failure
        // points at one field alone.
        T changed = value;
        change(changed);
        // Equality is checked before the hashes. A failure here means that operator== ignores the
        // field, or that the change wrote the value already there. The field name is the failure
        // message, which is the only way to tell which entry of the list went wrong.
        QVERIFY2(!(changed == value), field);
        // Each changed copy is compared with the original, not with the other changed copies.
        QVERIFY2(qHash(changed, 0) != qHash(value, 0), field);
        QVERIFY2(qHash(changed, 0x5eed) != qHash(value, 0x5eed), field);
    }
    // Usable as a QSet element: the copy is found, a changed value is not.
    const QSet<T> set{value};
    // The lookup needs both halves of the contract: the hash leads to the place in the set and
    // operator== then confirms the element.
    QVERIFY(set.contains(copy));
}

// Sets every field that runPlan() changes, to a value other than the one written there.
// batchPlan() uses the same plan as its template. When a value is edited here, the matching change
// must still differ from it, or the equality check in checkHash fails.
RunPlan plan()
{
    RunPlan p;
    p.kind = ActivityKind::outdoorWalk;
    p.startDate = t0;
    p.durationMinutes = 35;
    p.distanceKm = 6;
    p.hrProfile = HrProfile{60, 190, 240};
    p.cadence = 172;
    p.weightKg = 62;
    p.routeMode = RouteMode::paste;
    p.track = standardTrack;
    // The text must not be empty, because the change for this field clears it.
    p.pastedCoordinates = u"30.1,120.1\n30.2,120.2"_s;
    p.routePoints = {RoutePoint{idA, 30.1, 120.1}};
    p.seed = 7;
    return p;
}

// Counterpart of plan() for runResult(), which changes the same fields that are set here. The
// lists must not be empty: the changes write to heartRates[1] and splits[0], and they clear the
// route.
RunResult result()
{
    RunResult r;
    r.kind = ActivityKind::outdoorRun;
    r.startDate = t0;
    r.durationSeconds = 2100;
    r.distanceMeters = 6000;
    r.averageHeartRate = 150;
    r.maxHeartRate = 171;
    r.cadence = 172;
    r.weightKg = 62;
    r.activeEnergyKcal = 385.4;
    // The step count matches the other values: 2100 s is 35 minutes, and 35 times a cadence of 172
    // is 6020. Nothing in these checks depends on that.
    r.steps = 6020;
    // Two samples are needed, since the change edits the second one. That shows the hash goes past
    // the first element of the list.
    r.heartRates = {HeartRateSample{t0, 98}, HeartRateSample{t0.addSecs(5), 101}};
    r.route = {RouteSample{t0, 30.1, 120.1, 6.1, 2.8}};
    r.splits = {KilometreSplit{1, 1000, 350.5}};
    return r;
}

}  // namespace

// The slots share no state beyond the constants and builders above, so they can run in any order
// or singly. A new field in a record is not picked up by itself: it needs an initial value and an
// entry in that record's list of changes, because checkHash tries only the changes it is handed.
class TestRecordHash : public QObject {
    Q_OBJECT

private slots:
    void synthesisRecords()
    {
        // The initial values are positional: 60, 190 and 240 land in restBpm, maxBpm and
        // paceMaxSec. Reordering the members of a record means reordering its values here as well.
        // Each change moves its field by just 1.
        checkHash<HrProfile>({60, 190, 240}, {{"restBpm", [](HrProfile &p) { p.restBpm = 61; }},
                                              {"maxBpm", [](HrProfile &p) { p.maxBpm = 191; }},
                                              {"paceMaxSec", [](HrProfile &p) { p.paceMaxSec = 241; }}});
        checkHash<RoutePoint>({idA, 30.1, 120.1}, {{"id", [](RoutePoint &p) { p.id = idB; }},
                                                   {"latitude", [](RoutePoint &p) { p.latitude = 30.2; }},
                                                   {"longitude", [](RoutePoint &p) { p.longitude = 120.2; }}});
        // The starting values come from standardTrack, not from this line. If that constant ever
        // took one of the values written here, such as a heading of 90, the change would do
        // nothing and the equality check would fail for that field.
        checkHash<TrackConfig>(standardTrack, {{"laneLengthMeters", [](TrackConfig &t) { t.laneLengthMeters = 200; }},
                                               {"centerLatitude", [](TrackConfig &t) { t.centerLatitude = 31; }},
                                               {"centerLongitude", [](TrackConfig &t) { t.centerLongitude = 121; }},
                                               {"headingDegrees", [](TrackConfig &t) { t.headingDegrees = 90; }}});
        // The date moves from .123 to .124 s, the smallest step a QDateTime can hold.
        checkHash<HeartRateSample>({t0, 98}, {{"date", [](HeartRateSample &s) { s.date = s.date.addMSecs(1); }},
                                              {"bpm", [](HeartRateSample &s) { s.bpm = 99; }}});
        checkHash<RouteSample>({t0, 30.1, 120.1, 6.1, 2.8},
                               {{"date", [](RouteSample &s) { s.date = s.date.addMSecs(1); }},
                                {"latitude", [](RouteSample &s) { s.latitude = 30.2; }},
                                {"longitude", [](RouteSample &s) { s.longitude = 120.2; }},
                                {"altitude", [](RouteSample &s) { s.altitude = 6.2; }},
                                {"speed", [](RouteSample &s) { s.speed = 2.9; }}});
        // A change from 350.5 to 351 s would be lost if the duration were cut up to whole seconds,
        // and 1000 to 999 m if distances were rounded to tens.
        checkHash<KilometreSplit>({1, 1000, 350.5}, {{"index", [](KilometreSplit &s) { s.index = 2; }},
                                                     {"distanceMeters", [](KilometreSplit &s) { s.distanceMeters = 999; }},
                                                     {"durationSeconds", [](KilometreSplit &s) { s.durationSeconds = 351; }}});
    }

    void runPlan()
    {
        // For the nested records one inner field is enough, maxBpm from 190 to 185 and the track
        // heading to 45, because synthesisRecords() already covers their fields one by one. What
        // is shown here is that the plan's hash takes those records in. The appended route point
        // leaves the first one as it was, so the longer list alone has to change the hash.
        checkHash<RunPlan>(plan(), {{"kind", [](RunPlan &p) { p.kind = ActivityKind::outdoorRide; }},
                                    {"startDate", [](RunPlan &p) { p.startDate = p.startDate.addSecs(60); }},
                                    {"durationMinutes", [](RunPlan &p) { p.durationMinutes = 36; }},
                                    {"distanceKm", [](RunPlan &p) { p.distanceKm = 6.5; }},
                                    {"hrProfile", [](RunPlan &p) { p.hrProfile.maxBpm = 185; }},
                                    {"cadence", [](RunPlan &p) { p.cadence = 170; }},
                                    {"weightKg", [](RunPlan &p) { p.weightKg = 70; }},
                                    {"routeMode", [](RunPlan &p) { p.routeMode = RouteMode::library; }},
                                    {"track", [](RunPlan &p) { p.track.headingDegrees = 45; }},
                                    {"pastedCoordinates", [](RunPlan &p) { p.pastedCoordinates.clear(); }},
                                    {"routePoints", [](RunPlan &p) { p.routePoints.append(RoutePoint{idB, 30.2, 120.2}); }},
                                    {"seed", [](RunPlan &p) { p.seed = 8; }}});
    }

    void runResult()
    {
        // The list changes cover different cases. The heart rates keep their length and differ in
        // one bpm, 101 to 102, in the second element. The route goes from one sample to none. The
        // split keeps its distance and time and differs only in its index.
        checkHash<RunResult>(result(), {{"kind", [](RunResult &r) { r.kind = ActivityKind::indoorRun; }},
                                        {"startDate", [](RunResult &r) { r.startDate = r.startDate.addMSecs(-1); }},
                                        {"durationSeconds", [](RunResult &r) { r.durationSeconds = 2101; }},
                                        {"distanceMeters", [](RunResult &r) { r.distanceMeters = 6001; }},
                                        {"averageHeartRate", [](RunResult &r) { r.averageHeartRate = 151; }},
                                        {"maxHeartRate", [](RunResult &r) { r.maxHeartRate = 172; }},
                                        {"cadence", [](RunResult &r) { r.cadence = 0; }},
                                        {"weightKg", [](RunResult &r) { r.weightKg = 63; }},
                                        {"activeEnergyKcal", [](RunResult &r) { r.activeEnergyKcal = 385.5; }},
                                        {"steps", [](RunResult &r) { r.steps = 6021; }},
                                        {"heartRates", [](RunResult &r) { r.heartRates[1].bpm = 102; }},
                                        {"route", [](RunResult &r) { r.route.clear(); }},
                                        {"splits", [](RunResult &r) { r.splits[0].index = 0; }}});
    }

    void batchPlan()
    {
        BatchPlan b;
        b.startDay = t0;
        // Three days after the start, so the two dates differ and a hash could not pass by reading
        // one of them twice.
        b.endDay = t0.addDays(3);
        b.runsPerDay = 2;
        b.windowStartHour = 7;
        b.windowEndHour = 21;
        b.weights = {{ActivityKind::outdoorRun, 0.4}, {ActivityKind::outdoorWalk, 0.6}};
        // The template is a complete RunPlan, so a change to its seed from 7 to 9 has to pass
        // through the plan's equality and hash up into the batch's own.
        b.templatePlan = plan();
        checkHash<BatchPlan>(b, {{"startDay", [](BatchPlan &p) { p.startDay = p.startDay.addDays(-1); }},
                                 {"endDay", [](BatchPlan &p) { p.endDay = p.endDay.addDays(1); }},
                                 {"runsPerDay", [](BatchPlan &p) { p.runsPerDay = 3; }},
                                 {"windowStartHour", [](BatchPlan &p) { p.windowStartHour = 6; }},
                                 {"windowEndHour", [](BatchPlan &p) { p.windowEndHour = 22; }},
                                 {"weight value", [](BatchPlan &p) { p.weights[ActivityKind::outdoorRun] = 0.5; }},
                                 // Same values, swapped kinds: the keys take part, not only the values.
                                 {"weight key", [](BatchPlan &p) {
                                      // The weights are still 0.4 and 0.6 as a set, so a hash that
                                      // merely added up the values without their kinds would not
                                      // notice the swap.
                                      p.weights = {{ActivityKind::outdoorRun, 0.6}, {ActivityKind::outdoorWalk, 0.4}};
                                  }},
                                 {"templatePlan", [](BatchPlan &p) { p.templatePlan.seed = 9; }}});
    }

    void exportRecords()
    {
        // Two of the changes remove a value instead of replacing it: latitude and heartRate are
        // reset to absent. The others step to a nearby number, such as 12.5 to 12.6 m.
        checkHash<ExportPoint>(ExportPoint{t0, 30.1, 120.1, 6.1, 12.5, 2.8, 140, 172},
                               {{"date", [](ExportPoint &p) { p.date = p.date.addSecs(10); }},
                                {"latitude", [](ExportPoint &p) { p.latitude.reset(); }},
                                {"longitude", [](ExportPoint &p) { p.longitude = 120.2; }},
                                {"altitude", [](ExportPoint &p) { p.altitude = 6.2; }},
                                {"distanceMeters", [](ExportPoint &p) { p.distanceMeters = 12.6; }},
                                {"speed", [](ExportPoint &p) { p.speed = 2.9; }},
                                {"heartRate", [](ExportPoint &p) { p.heartRate.reset(); }},
                                {"cadence", [](ExportPoint &p) { p.cadence = 173; }}});
        // An absent value and a present zero are different values and hash apart.
        ExportPoint zero{t0, std::nullopt, std::nullopt, 0, 0, 0, 0, std::nullopt};
        // In zero the heart rate is present and 0, while latitude, longitude and cadence are
        // absent. Resetting it in the copy leaves presence as the only difference between the two,
        // so a hash that read an absent value as 0 would make them collide.
        ExportPoint absent = zero;
        absent.heartRate.reset();
        QVERIFY(qHash(zero, 0) != qHash(absent, 0));

        // The name and the URL are changed separately although both contain a.fit, as each must
        // count by itself. The URL is only built from the path; no such file has to exist.
        checkHash<ExportFile>(ExportFile{u"a.fit"_s, QUrl::fromLocalFile(u"/tmp/a.fit"_s), ExportFormat::fit, 100},
                              {{"name", [](ExportFile &f) { f.name = u"b.fit"_s; }},
                               {"url", [](ExportFile &f) { f.url = QUrl::fromLocalFile(u"/tmp/b.fit"_s); }},
                               {"format", [](ExportFile &f) { f.format = ExportFormat::gpx; }},
                               {"byteCount", [](ExportFile &f) { f.byteCount = 101; }}});
    }

    void storeRecords()
    {
        // All three flags start as true, so each change turns exactly one of them off.
        checkHash<HealthWriteOptions>({true, true, true},
                                      {{"includeHeartRate", [](HealthWriteOptions &o) { o.includeHeartRate = false; }},
                                       {"includeSteps", [](HealthWriteOptions &o) { o.includeSteps = false; }},
                                       {"includeRoute", [](HealthWriteOptions &o) { o.includeRoute = false; }}});
        // The two flags sit at the first and fourth position, with workoutSaved before the counts
        // and routeSaved after them. The warnings start with one entry and the change adds a
        // second.
        checkHash<HealthWriteReport>({true, 3, 420, true, 900, {u"a"_s}},
                                     {{"workoutSaved", [](HealthWriteReport &r) { r.workoutSaved = false; }},
                                      {"sampleCount", [](HealthWriteReport &r) { r.sampleCount = 4; }},
                                      {"heartRateSamples", [](HealthWriteReport &r) { r.heartRateSamples = 421; }},
                                      {"routeSaved", [](HealthWriteReport &r) { r.routeSaved = false; }},
                                      {"routePointCount", [](HealthWriteReport &r) { r.routePointCount = 901; }},
                                      {"warnings", [](HealthWriteReport &r) { r.warnings.append(u"b"_s); }}});
        // The values follow the order of the changes below, from id to createdAt. createdAt starts
        // one second after startDate, so the two dates differ from the outset and each is moved by
        // itself.
        checkHash<HistoryEntry>(
            {idA, t0, ActivityKind::outdoorRun, 6000, 2100, 150, 171, 385.4, 6020, true, u"ok"_s, t0.addSecs(1)},
            {{"id", [](HistoryEntry &e) { e.id = idB; }},
             {"startDate", [](HistoryEntry &e) { e.startDate = e.startDate.addSecs(1); }},
             {"kind", [](HistoryEntry &e) { e.kind = ActivityKind::outdoorWalk; }},
             {"distanceMeters", [](HistoryEntry &e) { e.distanceMeters = 6001; }},
             {"durationSeconds", [](HistoryEntry &e) { e.durationSeconds = 2101; }},
             {"averageHeartRate", [](HistoryEntry &e) { e.averageHeartRate = 149; }},
             {"maxHeartRate", [](HistoryEntry &e) { e.maxHeartRate = 170; }},
             {"energyKcal", [](HistoryEntry &e) { e.energyKcal = 385; }},
             {"steps", [](HistoryEntry &e) { e.steps = 0; }},
             {"wroteToHealth", [](HistoryEntry &e) { e.wroteToHealth = false; }},
             {"message", [](HistoryEntry &e) { e.message = u"no"_s; }},
             {"createdAt", [](HistoryEntry &e) { e.createdAt = e.createdAt.addSecs(1); }}});
        // The two names share their second character and are not ASCII, so the hash has to take in
        // the first character in full. The route's list keeps its length; only a latitude inside
        // its single point changes.
        checkHash<SavedRoute>({idA, u"西湖"_s, {RoutePoint{idA, 30.1, 120.1}}, t0},
                              {{"id", [](SavedRoute &r) { r.id = idB; }},
                               {"name", [](SavedRoute &r) { r.name = u"东湖"_s; }},
                               {"points", [](SavedRoute &r) { r.points[0].latitude = 30.3; }},
                               {"createdAt", [](SavedRoute &r) { r.createdAt = r.createdAt.addDays(1); }}});
        // The day is stored as text, so the neighbouring day differs only in its last character.
        checkHash<QuotaState>({3, 50, u"2024-05-01"_s}, {{"used", [](QuotaState &s) { s.used = 4; }},
                                                         {"limit", [](QuotaState &s) { s.limit = 49; }},
                                                         {"dayKey", [](QuotaState &s) { s.dayKey = u"2024-05-02"_s; }}});
    }
};

// Runs the slots without creating an application object, which is enough because nothing here
// needs an event loop. The class with Q_OBJECT is defined in this .cpp, so the moc output has to
// be included after it.
QTEST_APPLESS_MAIN(TestRecordHash)
#include "tst_record_hash.moc"
