// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthesis/coding.h"
#include "synthesis/models.h"

#include <QJsonDocument>
#include <QSet>
#include <QMetaEnum>
#include <QTest>

using namespace paceloom;

namespace {

// Builds UTC times so that the expected strings do not depend on the machine's zone.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The values are picked to be easily damaged on the way: milliseconds in the date, a line break in
// the text, a negative zero and a seed of -(2^53 + 1), which a double cannot hold. The route
// points get new random ids on each call, so two calls never give equal plans; compare against a
// kept copy.
RunPlan samplePlan()
{
    return RunPlan{ActivityKind::outdoorWalk,
                   at(2024, 5, 1, 7, 30, 0, 250),
                   35.5,
                   6.25,
                   HrProfile{58, 187, 250},
                   168,
                   61.5,
                   RouteMode::paste,
                   TrackConfig{400, 30.2687, 120.1551, 12.5},
                   QStringLiteral("30.1,120.2\n30.2,120.3"),
                   {RoutePoint{QUuid::createUuid(), 30.1, 120.2}, RoutePoint{QUuid::createUuid(), -0.0, -179.999999}},
                   -9007199254740993LL};
}

// The parts agree with each other: the splits add up to 1234.5 m and 125.5 s, and the last heart
// rate falls at the end of the workout.
RunResult sampleResult()
{
    RunResult r;
    r.kind = ActivityKind::outdoorRide;
    r.startDate = at(2024, 5, 1, 7, 30, 0, 5);
    r.durationSeconds = 125.5;
    r.distanceMeters = 1234.5;
    r.averageHeartRate = 140;
    r.maxHeartRate = 151;
    r.cadence = 0;
    r.weightKg = 70;
    r.activeEnergyKcal = 43;
    r.steps = 0;
    r.heartRates = {HeartRateSample{r.startDate, 60}, HeartRateSample{r.startDate.addMSecs(125500), 150}};
    r.route = {RouteSample{r.startDate, 30.1, 120.2, 6.93, 9.8}, RouteSample{r.startDate.addSecs(60), 30.2, 120.3, 8.4, 9.8}};
    r.splits = {KilometreSplit{1, 1000, 100.25}, KilometreSplit{2, 234.5, 25.25}};
    return r;
}

template <typename T>
T roundTrip(const T &value, Coding::DateStyle style = Coding::DateStyle::milliseconds)
{
    // Going through bytes rather than handing the object straight to decode also tests how numbers
    // and text are written and parsed.
    const QByteArray bytes = QJsonDocument(Coding::encode(value, style)).toJson();
    return Coding::decode<T>(Coding::parseDocument(bytes, QStringLiteral("doc")));
}

// Returns the message of the failed decode, or a marker when the document was accepted, so that a
// comparison shows the unexpected success. The name passed to parseDocument becomes the first part
// of the path in the message.
QString decodeError(const QByteArray &json)
{
    try {
        Coding::decode<RunPlan>(Coding::parseDocument(json, QStringLiteral("RunPlan")));
    } catch (const Coding::DecodeError &e) {
        return e.message();
    }
    return QStringLiteral("<decoded>");
}

}  // namespace

// The all-list of an enumeration names every case once, in declaration order (the order of its
// traits table), and each case is identified by an id of its own that parses back to it.
template <typename Enum, std::size_t N, typename Table, typename Parse>
void checkCases(const std::array<Enum, N> &all, const Table &table, Parse parse)
{
    // Equal sizes make the table lookups below valid. A failed check here returns from this helper
    // and not from the calling test, which goes on to its next check.
    QCOMPARE(all.size(), table.size());
    QSet<QString> ids;
    for (std::size_t i = 0; i < N; ++i) {
        // A case's numeric value must equal its position, which is what lets the table be indexed
        // by case.
        QCOMPARE(static_cast<std::size_t>(all[i]), i);
        QCOMPARE(traits(all[i]).rawValue, table[i].rawValue);
        QCOMPARE(parse(id(all[i])), std::optional(all[i]));
        ids.insert(id(all[i]));
    }
    // A repeated id would collapse in the set and leave fewer than N.
    QCOMPARE(ids.size(), qsizetype(N));
}

class TestModels : public QObject {
    Q_OBJECT

private slots:
    // What the rest of the app relies on in the kinds' table, without restating the table.
    void activityKindsHoldTogether()
    {
        QSet<QString> sportKeys;
        for (ActivityKind k : allActivityKinds) {
            const QString kind = rawValue(k);
            QVERIFY2(kind == kind.toLower() && !kind.contains(u' '), qPrintable(kind));
            // These pairs of properties must move together: a kind has a route exactly when it is
            // not indoor, and shows a pace exactly when it counts steps.
            QCOMPARE(supportsRoute(k), !isIndoor(k));
            QCOMPARE(showsPace(k), countsSteps(k));
            // The fastest pace allowed is faster than the slowest.
            QVERIFY2(paceCapSeconds(k) > 0 && paceCapSeconds(k) < paceFloorSeconds(k), qPrintable(kind));
            QVERIFY(caloriesPerKm(k) > 0);
            QVERIFY(!title(k).isEmpty() && !subtitle(k).isEmpty() && !symbol(k).isEmpty());
            // The texts are the table's UTF-8, not mangled on the way.
            QCOMPARE(title(k).toUtf8(), QByteArray(traits(k).title));
            QCOMPARE(subtitle(k).toUtf8(), QByteArray(traits(k).subtitle));
            // A file name tells the kind by its sport key.
            sportKeys.insert(sportKey(k));
        }
        // Two kinds with the same sport key would collapse here, and their file names could no
        // longer be told apart.
        QCOMPARE(sportKeys.size(), qsizetype(allActivityKinds.size()));
        checkCases(allActivityKinds, paceloom::activityKindTable, parseActivityKind);
        checkCases(allUnits, unitsTable, parseUnits);
        checkCases(allRouteModes, routeModeTable, parseRouteMode);
        // Ids are exact: no other spelling, no other case.
        QCOMPARE(parseActivityKind(u"treadmill"), std::nullopt);
        QCOMPARE(parseActivityKind(u"Outdoor_Run"), std::nullopt);
        QCOMPARE(parseRouteMode(u""), std::nullopt);
        // A mile is 1.609344 km.
        QCOMPARE(distanceFactor(Units::metric), 1.0);
        // The tolerance leaves room for a factor given to six or so digits; 0.621371 × 1.609344
        // misses 1 by less than 0.000001.
        QVERIFY(qAbs(1.609344 * distanceFactor(Units::imperial) - 1.0) < 1e-5);
        QVERIFY(distanceSuffix(Units::metric) != distanceSuffix(Units::imperial));
    }

    // QMetaType and QML know the enumerations by name, one key per row of their tables.
    void enumerationsKnownByName()
    {
        // A case added to an enumeration but not to its list, or the reverse, makes these counts
        // differ.
        QCOMPARE(QMetaEnum::fromType<ActivityKind>().keyCount(), int(allActivityKinds.size()));
        QCOMPARE(QMetaEnum::fromType<Units>().keyCount(), int(allUnits.size()));
        QCOMPARE(QMetaEnum::fromType<RouteMode>().keyCount(), int(allRouteModes.size()));
        QCOMPARE(QVariant::fromValue(ActivityKind::indoorRun).toString(), QStringLiteral("indoorRun"));
        QCOMPARE(QVariant::fromValue(Units::imperial).toString(), QStringLiteral("imperial"));
        // The conversion works from name to value as well as from value to name.
        QCOMPARE(QVariant(QStringLiteral("library")).value<RouteMode>(), RouteMode::library);
        QCOMPARE(QByteArray(QMetaType::fromType<RouteMode>().name()), QByteArray("paceloom::RouteMode"));
    }

    void planDerivedMembers()
    {
        RunPlan plan = samplePlan();
        plan.durationMinutes = 0;
        // The duration has a floor of 6 s, which zero and negative minutes both reach, so the end
        // is always later than the start.
        QCOMPARE(plan.durationSeconds(), 6.0);
        QCOMPARE(plan.endDate(), plan.startDate.addSecs(6));
        plan.durationMinutes = -3;
        QCOMPARE(plan.durationSeconds(), 6.0);

        plan.durationMinutes = 30;
        plan.distanceKm = -2;
        // A negative distance counts as 0 m and gives a pace of 0. The speed uses the raw value
        // instead: -2 km in half an hour is -4 km/h.
        QCOMPARE(plan.distanceMeters(), 0.0);
        QCOMPARE(plan.averagePaceSecondsPerKm(), 0.0);
        QCOMPARE(plan.speedKmh(), -4.0);

        plan.distanceKm = 6;
        // 1800 s over 6 km is 300 s/km, and 6 km in half an hour is 12 km/h.
        QCOMPARE(plan.averagePaceSecondsPerKm(), 300.0);
        QCOMPARE(plan.speedKmh(), 12.0);
        plan.durationMinutes = 35.5;
        // 35.5 min is 2130 s, so the half minute is kept.
        QCOMPARE(plan.endDate(), plan.startDate.addSecs(2130));
    }

    void resultAndSplitDerivedMembers()
    {
        RunResult r = sampleResult();
        // 125.5 s is 125500 ms; the half second must survive in the end time.
        QCOMPARE(r.endDate(), r.startDate.addMSecs(125500));
        QCOMPARE(r.distanceKm(), 1.2345);
        QVERIFY(r.hasRoute());
        r.distanceMeters = 0;
        // Zero distance gives a pace of 0 and zero duration a speed of 0, instead of the infinity
        // or NaN that the divisions would produce.
        QCOMPARE(r.averagePaceSecondsPerKm(), 0.0);
        r.durationSeconds = 0;
        QCOMPARE(r.speedKmh(), 0.0);
        r.route.clear();
        QVERIFY(!r.hasRoute());

        // The pace is scaled to a full kilometre: 120 s over 0.3 km is 400 s/km.
        QCOMPARE((KilometreSplit{6, 300, 120}.paceSecondsPerKm()), 400.0);
        QCOMPARE((KilometreSplit{1, 0, 120}.paceSecondsPerKm()), 0.0);
    }

    void addSecondsKeepsMilliseconds()
    {
        const QDateTime t0 = at(2024, 1, 1, 0, 0);
        QCOMPARE(addSeconds(t0, 4.35), t0.addMSecs(4350));
        // 0.4 ms rounds to nothing, since QDateTime keeps whole milliseconds.
        QCOMPARE(addSeconds(t0, 0.0004), t0);
        QCOMPARE(addSeconds(t0, 125), t0.addSecs(125));
    }

    void recordsSurviveRoundTrip()
    {
        // Kept in a variable because a second samplePlan() would have other route point ids.
        const RunPlan plan = samplePlan();
        QCOMPARE(roundTrip(plan), plan);
        const RunResult result = sampleResult();
        QCOMPARE(roundTrip(result), result);

        // The plan is nested as the template, and one weight is fractional, so both must come back
        // unchanged.
        BatchPlan batch{at(2024, 3, 1, 0, 0), at(2024, 3, 7, 0, 0), 2, 6, 21,
                        {{ActivityKind::outdoorRide, 0.5}, {ActivityKind::outdoorRun, 3}}, plan};
        QCOMPARE(roundTrip(batch), batch);
    }

    void wholeSecondDatesDropMilliseconds()
    {
        const RunPlan plan = samplePlan();
        const RunPlan back = roundTrip(plan, Coding::DateStyle::wholeSeconds);
        // The plan starts 250 ms past the minute. The whole-second style leaves that out of the
        // text, so decoding cannot bring it back.
        QCOMPARE(back.startDate, at(2024, 5, 1, 7, 30, 0));
    }

    void encodedForm()
    {
        // The walk is listed before the run on purpose: the output must follow the declaration
        // order and not the order of insertion.
        const BatchPlan batch{at(2024, 3, 1, 0, 0), at(2024, 3, 7, 0, 0), 2, 6, 21,
                              {{ActivityKind::outdoorWalk, 1}, {ActivityKind::outdoorRun, 3}}, samplePlan()};
        const QJsonObject json = Coding::encode(batch);
        // Flat alternating array, in the kinds' declaration order.
        QCOMPARE(json.value(u"weights").toArray(),
                 (QJsonArray{QStringLiteral("outdoor_run"), 3, QStringLiteral("outdoor_walk"), 1}));
        QCOMPARE(json.value(u"startDay").toString(), QStringLiteral("2024-03-01T00:00:00.000Z"));
        const QJsonObject plan = json.value(u"template").toObject();
        // QJsonObject returns its keys sorted, so this list is alphabetical. It fixes the full set
        // of keys; renaming one would make stored documents unreadable.
        QCOMPARE(plan.keys(),
                 (QStringList{u"cadence"_qs, u"distanceKm"_qs, u"durationMinutes"_qs, u"hrProfile"_qs, u"kind"_qs,
                              u"pastedCoordinates"_qs, u"routeMode"_qs, u"routePoints"_qs, u"seed"_qs,
                              u"startDate"_qs, u"track"_qs, u"weightKg"_qs}));
        QCOMPARE(plan.value(u"kind").toString(), QStringLiteral("outdoor_walk"));
        QCOMPARE(plan.value(u"startDate").toString(), QStringLiteral("2024-05-01T07:30:00.250Z"));
        // A seed beyond 2^53 survives as an exact integer.
        QCOMPARE(plan.value(u"seed").toInteger(), -9007199254740993LL);
        const QString id = plan.value(u"routePoints").toArray().at(0).toObject().value(u"id").toString();
        // QUuid's own text form is lower case and in braces, so the encoder has to change both.
        QCOMPARE(id, id.toUpper());
        QVERIFY(!id.startsWith(u'{'));
    }

    void datesDecodeFromBothForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("milliseconds") << QStringLiteral("2024-05-01T07:30:00.000Z") << at(2024, 5, 1, 7, 30);
        QTest::newRow("whole seconds") << QStringLiteral("2024-05-01T07:30:00Z") << at(2024, 5, 1, 7, 30);
        QTest::newRow("fraction") << QStringLiteral("2024-05-01T07:30:00.123Z") << at(2024, 5, 1, 7, 30, 0, 123);
        // 15:30 at +08:00 is 07:30 UTC. QDateTime compares instants, so the two count as equal.
        QTest::newRow("offset") << QStringLiteral("2024-05-01T15:30:00+08:00") << at(2024, 5, 1, 7, 30);
    }
    void datesDecodeFromBothForms()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, date);
        QCOMPARE(Coding::decodeDate(text), std::optional(date));
    }

    void malformedDocumentsNameTheKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");

        // Each row starts from this valid document and breaks one thing, so the message can have
        // just one cause. The two helpers below change copies and leave it intact.
        const QJsonObject good = Coding::encode(samplePlan());
        auto without = [&](const QString &key) {
            QJsonObject o = good;
            o.remove(key);
            return QJsonDocument(o).toJson();
        };
        auto with = [&](const QString &key, const QJsonValue &v) {
            QJsonObject o = good;
            o.insert(key, v);
            return QJsonDocument(o).toJson();
        };
        QJsonObject badProfile = good.value(u"hrProfile").toObject();
        badProfile.remove(u"maxBpm"_qs);
        QJsonArray badPoints = good.value(u"routePoints").toArray();
        // Reading an element gives a copy, so the changed point has to be put back into the array
        // and the array into the document.
        QJsonObject point = badPoints.at(1).toObject();
        point.insert(u"latitude"_qs, u"north"_qs);
        badPoints.replace(1, point);

        QTest::newRow("missing seed") << without(u"seed"_qs) << QStringLiteral("RunPlan.seed: missing");
        QTest::newRow("unknown kind") << with(u"kind"_qs, u"treadmill"_qs)
                                      << QStringLiteral("RunPlan.kind: unknown value \"treadmill\"");
        QTest::newRow("unknown route mode") << with(u"routeMode"_qs, u"gps"_qs)
                                            << QStringLiteral("RunPlan.routeMode: unknown value \"gps\"");
        // Integers are checked, not converted: 172.5 is refused rather than cut to 172, and 1e12
        // in the next row does not fit an int.
        QTest::newRow("fractional cadence") << with(u"cadence"_qs, 172.5) << QStringLiteral("RunPlan.cadence: expected an integer");
        QTest::newRow("huge cadence") << with(u"cadence"_qs, 1e12) << QStringLiteral("RunPlan.cadence: integer out of range");
        QTest::newRow("string duration") << with(u"durationMinutes"_qs, u"35"_qs)
                                         << QStringLiteral("RunPlan.durationMinutes: expected a number");
        // A null value is present but of the wrong type, and so is reported differently from a
        // missing key.
        QTest::newRow("null distance") << with(u"distanceKm"_qs, QJsonValue()) << QStringLiteral("RunPlan.distanceKm: expected a number");
        QTest::newRow("bad date") << with(u"startDate"_qs, u"2024-05-01 07:30"_qs)
                                  << QStringLiteral("RunPlan.startDate: expected an ISO 8601 date, got \"2024-05-01 07:30\"");
        // A time without a zone could mean different instants on different machines, so it is
        // refused.
        QTest::newRow("date without zone") << with(u"startDate"_qs, u"2024-05-01T07:30:00"_qs)
                                           << QStringLiteral("RunPlan.startDate: expected an ISO 8601 date, got \"2024-05-01T07:30:00\"");
        // The path grows with each level, and list elements add their index in brackets, counted
        // from 0.
        QTest::newRow("nested missing") << with(u"hrProfile"_qs, badProfile) << QStringLiteral("RunPlan.hrProfile.maxBpm: missing");
        QTest::newRow("nested not object") << with(u"track"_qs, 400) << QStringLiteral("RunPlan.track: expected an object");
        QTest::newRow("list element") << with(u"routePoints"_qs, badPoints)
                                      << QStringLiteral("RunPlan.routePoints[1].latitude: expected a number");
        QTest::newRow("bad uuid") << with(u"routePoints"_qs, QJsonArray{QJsonObject{{u"id"_qs, u"x"_qs}, {u"latitude"_qs, 1}, {u"longitude"_qs, 2}}})
                                  << QStringLiteral("RunPlan.routePoints[0].id: expected a UUID, got \"x\"");
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringLiteral("RunPlan: expected an object");
        // The text has nine characters, so the parser stops at offset 9, where the value should
        // begin.
        QTest::newRow("not json") << QByteArray("{\"kind\": ") << QStringLiteral("RunPlan: not valid JSON at offset 9: unterminated object");
    }
    void malformedDocumentsNameTheKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QCOMPARE(decodeError(json), message);
    }

    void malformedBatchWeights_data()
    {
        QTest::addColumn<QJsonArray>("weights");
        QTest::addColumn<QString>("message");
        // Kinds and weights alternate in one flat array, so an odd count leaves a kind without a
        // weight. The indexes in the messages count array elements, not pairs: the first weight is
        // at [1].
        QTest::newRow("odd") << QJsonArray{u"outdoor_run"_qs} << QStringLiteral("BatchPlan.weights: expected kind and weight pairs, got an odd number of elements");
        QTest::newRow("unknown kind") << QJsonArray{u"swim"_qs, 1} << QStringLiteral("BatchPlan.weights[0]: unknown value \"swim\"");
        QTest::newRow("weight not number") << QJsonArray{u"outdoor_run"_qs, u"3"_qs} << QStringLiteral("BatchPlan.weights[1]: expected a number");
        QTest::newRow("key not string") << QJsonArray{1, 1} << QStringLiteral("BatchPlan.weights[0]: expected a string");
    }
    void malformedBatchWeights()
    {
        QFETCH(QJsonArray, weights);
        QFETCH(QString, message);
        // Encoding a real batch with no weights keeps the other fields valid, so the inserted
        // array is the one thing that can fail.
        QJsonObject json = Coding::encode(BatchPlan{at(2024, 3, 1, 0, 0), at(2024, 3, 1, 0, 0), 1, 6, 21, {}, samplePlan()});
        json.insert(u"weights"_qs, weights);
        try {
            Coding::decode<BatchPlan>(json);
            // Reached when the bad weights were accepted; it fails the row instead of letting it
            // pass in silence.
            QFAIL("decoded");
        } catch (const Coding::DecodeError &e) {
            QCOMPARE(e.message(), message);
        }
    }
};

// Runs the slots with a core application object but without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
