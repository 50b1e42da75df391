// SPDX-License-Identifier: GPL-3.0-or-later
// The shared part of the exports: formats, the point series, file names and the two formatters.
#include "test_compare.h"
#include "export/exporters.h"
#include "export/text_buffer.h"
#include "fixtures.h"
#include "synthesis/geo.h"

#include <QTest>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cmath>
#include <ctime>
#include <limits>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// The number form every writer prints, through the writers' own buffer: "%.Nf" with "." always;
// NaN and infinities, which no file format holds, print as zero.
QString fixedText(double value, int decimals)
{
    ExportText::ByteWriter out(400);
    ExportText::appendFixed(out, value, decimals);
    // Digits, sign and point are plain ASCII, so Latin-1 converts them unchanged.
    return QString::fromLatin1(out.take());
}

}  // namespace

// Checks what the writers share, without writing a file: format names, file names, timestamps,
// number text and the series from Exporters::points. A slot ending in _data fills a table, and Qt
// Test runs the slot of the same name once per row, with QFETCH reading the columns by name. The
// point tests start from a fixture result, change the fields under test and compare the points
// with values worked out by hand or from the splits. File names and local times rely on the zone
// that initTestCase pins first.
class TestExportPoints : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // File names use the device's zone; pin it so the expected names hold everywhere.
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library read the changed TZ.
        tzset();
    }

    void formats()
    {
        QCOMPARE(allExportFormats.size(), 3u);
        // The order of the list is part of what is pinned here, not just its content.
        QCOMPARE(allExportFormats[0], ExportFormat::tcx);
        QCOMPARE(allExportFormats[1], ExportFormat::fit);
        QCOMPARE(allExportFormats[2], ExportFormat::gpx);
        QCOMPARE(title(ExportFormat::fit), u"FIT"_s);
        QCOMPARE(hint(ExportFormat::gpx), u"只含路线，华为 / 小米运动健康可导入"_s);
        for (ExportFormat f : allExportFormats) {
            // Both rawValue and id must parse back to the same format.
            QCOMPARE(parseExportFormat(rawValue(f)), f);
            QCOMPARE(fileExtension(f), title(f).toLower());
            QCOMPARE(parseExportFormat(id(f)), f);
        }
        // Parsing is exact: the title "FIT" is no raw value, and neither other letter case nor a
        // trailing space is forgiven.
        QCOMPARE(parseExportFormat(u"FIT"), std::nullopt);
        QCOMPARE(parseExportFormat(u"Gpx"), std::nullopt);
        QCOMPARE(parseExportFormat(u""), std::nullopt);
        QCOMPARE(parseExportFormat(u"tcx "), std::nullopt);
    }

    void fileName_data()
    {
        QTest::addColumn<ActivityKind>("kind");
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("run gpx") << ActivityKind::outdoorRun << ExportFormat::gpx << u"paceloom-2024-05-01-0730-run.gpx"_s;
        // The name's last part is a short word of its own for each kind: tread for an indoor run
        // and bike for a ride.
        QTest::newRow("treadmill tcx") << ActivityKind::indoorRun << ExportFormat::tcx << u"paceloom-2024-05-01-0730-tread.tcx"_s;
        QTest::newRow("walk fit") << ActivityKind::outdoorWalk << ExportFormat::fit << u"paceloom-2024-05-01-0730-walk.fit"_s;
        QTest::newRow("ride gpx") << ActivityKind::outdoorRide << ExportFormat::gpx << u"paceloom-2024-05-01-0730-bike.gpx"_s;
    }

    void fileName()
    {
        QFETCH(ActivityKind, kind);
        QFETCH(ExportFormat, format);
        QFETCH(QString, expected);
        // 23:30:59 UTC the day before is 07:30 local: the day comes from the local zone, seconds are dropped.
        RunResult r = fixtures::plain(kind, 600, 2000);
        // At 59.9 s, rounding to the nearest minute would give 0731. The name has to truncate.
        r.startDate = fixtures::at("2024-04-30T23:30:59.900Z");
        QCOMPARE(Exporters::fileName(r, format), expected);
    }

    void iso_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        // The fraction is written with three digits even when it is zero.
        QTest::newRow("whole second") << fixtures::at("2024-05-01T07:30:00Z") << u"2024-05-01T07:30:00.000Z"_s;
        QTest::newRow("milliseconds") << fixtures::at("2024-05-01T07:30:05.123Z") << u"2024-05-01T07:30:05.123Z"_s;
        QTest::newRow("offset becomes UTC") << fixtures::at("2024-05-01T07:30:00.000+08:00") << u"2024-04-30T23:30:00.000Z"_s;
        QTest::newRow("leap day") << fixtures::at("2024-02-29T23:59:59.999Z") << u"2024-02-29T23:59:59.999Z"_s;
        // One millisecond before the epoch needs division that rounds down: day -1 with 86399999
        // ms left over. Truncating toward zero would give day 0 and a negative time.
        QTest::newRow("before 1970") << QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC) << u"1969-12-31T23:59:59.999Z"_s;
        // 2100 is divisible by 100 but not by 400, so it has no 29 February, and 1 March directly
        // follows the 28th.
        QTest::newRow("century") << fixtures::at("2100-03-01T00:00:00Z") << u"2100-03-01T00:00:00.000Z"_s;
        // Local 07:30 in the pinned zone is eight hours ahead of UTC, hence the previous day.
        QTest::newRow("local time") << QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::LocalTime) << u"2024-04-30T23:30:00.000Z"_s;
    }

    void iso()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        QCOMPARE(Exporters::iso(date), expected);
        // Same text as Qt's own formatter for every instant it covers.
        QCOMPARE(Exporters::iso(date), date.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"_s));
    }

    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("pi 2") << 3.14159 << 2 << u"3.14"_s;
        QTest::newRow("nan 1") << std::nan("") << 1 << u"0.0"_s;
        QTest::newRow("inf 8") << inf << 8 << u"0.00000000"_s;
        // Infinity loses its sign too, and with no decimals there is no point either.
        QTest::newRow("-inf 0") << -inf << 0 << u"0"_s;
        QTest::newRow("rounds up") << 12.35001 << 1 << u"12.4"_s;
        // 0.125 is exact in binary, so this is a true tie and goes to the even digit: 0.12, not
        // 0.13.
        QTest::newRow("binary tie as printf") << 0.125 << 2 << u"0.12"_s;
        QTest::newRow("negative") << -33.5 << 6 << u"-33.500000"_s;
        // The sign survives rounding to zero, as it does in printf.
        QTest::newRow("tiny negative keeps sign") << -0.04 << 1 << u"-0.0"_s;
        // 1e20 is beyond a 64-bit integer, so a shortcut through scaled integers cannot serve this
        // value.
        QTest::newRow("large") << 1e20 << 1 << u"100000000000000000000.0"_s;
    }

    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(fixedText(value, decimals), expected);
    }

    // Compares 19 chosen values and 7 more from each of 4000 rounds, every one at 0 to 9 decimals,
    // which makes 280190 comparisons. NaN and infinities are left to the table above, because
    // there the writers deliberately differ from printf.
    void fixedMatchesPrintfEverywhere()
    {
        // The C library's "%.Nf" as std::to_chars defines it, over ranges the writers print,
        // exact binary ties and values a hair away from them.
        QList<double> values{0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.125, 0.05, 0.15, 0.25, 1e15, 4e15,
                             -4.5e15, 123456789.123456789, 9.9999999999, -0.0000000049, 0.0000000051};
        // A fixed seed gives the same values on every run, so a failure can be repeated. It must
        // not be zero, since the shifts and xors below would then stay at zero.
        std::uint64_t x = 88172645463325252ull;
        const auto next = [&x] {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2 to
            // the 53rd. The largest result is therefore still below 1.
            return double(x >> 11) / 9007199254740992.0;  // [0, 1)
        };
        for (int i = 0; i < 4000; ++i) {
            // In turn: degrees within ±180, sizes up to 50000, values so small that they mostly
            // round to zero, and multiples of 1/8. The eighths are exact in binary and give true
            // ties, such as 0.5 at no decimals or 0.375 at two.
            values << (next() * 360 - 180) << next() * 50000 << (next() - 0.5) * 1e-6 << std::round(next() * 1e6) / 8;
            // For example 1.2345 + 0.00005 = 1.23455, halfway between 1.2345 and 1.2346 in
            // decimal. The stored double is usually slightly off that, and its exact value decides
            // the rounding.
            const double tie = std::round(next() * 1e7) / 1e4 + 0.00005;  // near a 4-decimal tie
            // The neighbouring doubles on either side catch a formatter that treats nearly a tie
            // as a tie.
            values << tie << std::nextafter(tie, 0.0) << std::nextafter(tie, 1e9);
        }
        for (double v : values) {
            for (int decimals = 0; decimals <= 9; ++decimals) {
                // Large enough for any finite double: 309 digits before the point, a sign, the
                // point and 9 decimals come to 320.
                char buffer[400];
                // to_chars writes no terminating null, so the length is taken from the returned
                // end pointer.
                const auto res = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
                const QString expected = QString::fromLatin1(buffer, res.ptr - buffer);
                const QString actual = fixedText(v, decimals);
                // A plain comparison keeps the message from being built for each value. Comparing
                // text also tells -0.0 from 0.0, which are equal as numbers.
                if (actual != expected)
                    QFAIL(qPrintable(u"fixed(%1, %2) = %3, printf gives %4"_s.arg(v, 0, 'g', 17)
                                         .arg(decimals).arg(actual, expected)));
            }
        }
    }

    void fixedIgnoresProcessLocale()
    {
        // A null locale only queries the current one. The returned string may be overwritten by
        // the next setlocale, so it is copied into a QByteArray.
        const QByteArray previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("de_DE.UTF-8 is not generated on this machine (scripts/install-deps makes it)");
        // German uses a decimal comma, so printf would write 31,230400 here. Both texts are made
        // now but compared after the locale is restored, because a failing QCOMPARE returns at
        // once and would leave German set for later tests.
        const QString text = fixedText(31.2304, 6);
        const QString stamp = Exporters::iso(fixtures::may1());
        std::setlocale(LC_ALL, previous.constData());
        QCOMPARE(text, u"31.230400"_s);
        QCOMPARE(stamp, u"2024-04-30T23:30:00.000Z"_s);
    }

    void timedSeries_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QList<double>>("offsets");
        // Without a route there is a point every 10 s plus one at the very end.
        QTest::newRow("25 s") << 25.0 << QList<double>{0, 10, 20, 25};
        // The end falls on a 10 s mark and must not appear twice.
        QTest::newRow("20 s") << 20.0 << QList<double>{0, 10, 20};
        // The mark at 10 s is only half a millisecond before the end, so it gives way to the end
        // point.
        QTest::newRow("10.0005 s") << 10.0005 << QList<double>{0, 10.0005};
        // A workout without duration still gives one point, which is both first and last.
        QTest::newRow("zero") << 0.0 << QList<double>{0};
    }

    void timedSeries()
    {
        QFETCH(double, duration);
        QFETCH(QList<double>, offsets);
        RunResult r = fixtures::plain(ActivityKind::indoorRun, duration, 100);
        const auto pts = Exporters::points(r);
        QCOMPARE(pts.size(), offsets.size());
        for (qsizetype i = 0; i < pts.size(); ++i) {
            const ExportPoint &p = pts[i];
            QCOMPARE(p.date, addSeconds(r.startDate, offsets[i]));
            QCOMPARE(p.date.timeSpec(), Qt::UTC);
            QVERIFY(!p.latitude && !p.longitude);
            QCOMPARE(p.altitude, 0.0);
            QCOMPARE(p.cadence, 172);
            const bool last = i == pts.size() - 1;
            // The distance grows evenly with time: in the 25 s row it is 0, 40, 80 and then 100 m.
            // The last point has the full distance even at zero duration, where the division is
            // avoided.
            QCOMPARE(p.distanceMeters, last ? 100.0 : (duration > 0 ? 100 * offsets[i] / duration : 0.0));
            QCOMPARE(p.speed, duration > 0 ? 100 / duration : 0.0);
        }
    }

    void oneSampleRouteIsIgnored()
    {
        RunResult r = fixtures::plain(ActivityKind::outdoorRun, 25, 100);
        const auto without = Exporters::points(r);
        // One sample has no length to spread the distance over, so the timed series with its
        // points at 0, 10, 20 and 25 s is expected instead.
        r.route = fixtures::route(r.startDate, 1, 10, 10);
        QCOMPARE(Exporters::points(r), without);
        QCOMPARE(without.size(), 4);
    }

    void routeIsStretchedToTheDistance()
    {
        // Drawn along the equator: 0, 1250 and 2500 m; the workout says 3 km in 20 minutes, so
        // a point every 2 s, 5 m apart.
        RunResult r = fixtures::plain(ActivityKind::outdoorRun, 1200, 3000);
        for (int i = 0; i < 3; ++i)
            r.route.append({addSeconds(r.startDate, i * 600), 0.0, fixtures::equatorDegrees(1250 * i), 5.5 + i, 2.5});
        const auto pts = Exporters::points(r);
        // 1200 s in steps of 2 s are 600 steps, and the start adds one point.
        QCOMPARE(pts.size(), 601);
        QCOMPARE(pts[0].distanceMeters, 0.0);
        QCOMPARE(pts[0].longitude, 0.0);
        const ExportPoint &middle = pts[300];
        QCOMPARE(middle.date, addSeconds(r.startDate, 600));
        // Halfway, the stated distance is 1500 m while the drawn position is at 1250 m: distances
        // are scaled by 3000 / 2500 = 1.2, and positions stay on the route as drawn.
        COMPARE_NEAR(middle.distanceMeters, 1500, 1e-6);
        QCOMPARE(middle.latitude, 0.0);  // the equator is a position, not a missing one
        COMPARE_NEAR(*middle.longitude, fixtures::equatorDegrees(1250), 1e-9);
        COMPARE_NEAR(middle.altitude, 6.5, 1e-9);
        COMPARE_NEAR(middle.speed, 2.5, 1e-12);
        QCOMPARE(pts.last().date, addSeconds(r.startDate, 1200));
        QCOMPARE(pts.last().distanceMeters, 3000.0);
        COMPARE_NEAR(*pts.last().longitude, fixtures::equatorDegrees(2500), 1e-12);
    }

    // Whatever the route's own spacing, the points are whole seconds apart, at most a few metres,
    // and cover each split in the split's own time.
    void routeOnWholeSeconds_data()
    {
        QTest::addColumn<ActivityKind>("kind");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("metres");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("step");
        QTest::newRow("run, dense route") << ActivityKind::outdoorRun << 3300.0 << 10000.0 << 2001 << 121.0 << 2;
        // At 1500 m in 2100 s the pace is about 0.71 m/s, so a 7 s step covers 5 m. The faster
        // ride row covers about 5.6 m in one second.
        QTest::newRow("11 pasted points, 210 s apart") << ActivityKind::outdoorRun << 2100.0 << 1500.0 << 11 << 121.0 << 7;
        QTest::newRow("ride") << ActivityKind::outdoorRide << 9000.0 << 50000.0 << 10001 << 121.0 << 1;
        QTest::newRow("walk") << ActivityKind::outdoorWalk << 3960.0 << 5500.0 << 1101 << 121.0 << 4;
        // Samples are 1000 m apart, about 0.009 degrees at latitude 10, so the third is near
        // 179.998 and the fourth wraps to about -179.993. Interpolation has to take the short way
        // between them.
        QTest::newRow("over the 180th meridian") << ActivityKind::outdoorRun << 1800.0 << 5000.0 << 6 << 179.98 << 2;
    }

    void routeOnWholeSeconds()
    {
        QFETCH(ActivityKind, kind);
        QFETCH(double, seconds);
        QFETCH(double, metres);
        QFETCH(int, samples);
        QFETCH(double, longitude);
        QFETCH(int, step);
        RunResult r = fixtures::withRoute(kind, seconds, metres, samples);
        // Replaces the fixture's route with one at latitude 10 and the row's longitude. The splits
        // stay.
        r.route = fixtures::route(r.startDate, samples, metres / (samples - 1), seconds / (samples - 1), 10.0, longitude);
        for (RouteSample &sample : r.route)
            sample.longitude = std::remainder(sample.longitude, 360.0);  // as pasted: within ±180
        // Splits of uneven pace, as the generator makes them.
        double total = 0;
        for (qsizetype k = 0; k < r.splits.size(); ++k) {
            // Changes each split's time by up to 4 %. The loop after it scales the times back, so
            // they add up to the workout's duration again.
            r.splits[k].durationSeconds *= 1.0 + 0.04 * std::sin(double(k));
            total += r.splits[k].durationSeconds;
        }
        for (KilometreSplit &split : r.splits)
            split.durationSeconds *= seconds / total;

        const auto pts = Exporters::points(r);
        QList<RoutePoint> path;
        for (qsizetype i = 0; i < pts.size(); ++i) {
            path.append(RoutePoint{QUuid(), *pts[i].latitude, *pts[i].longitude});
            // The range is half open: a point exactly on the meridian is written as -180.
            QVERIFY(*pts[i].longitude >= -180 && *pts[i].longitude < 180);
            if (i == 0)
                continue;
            const qint64 gap = pts[i - 1].date.msecsTo(pts[i].date);
            // Inner gaps must equal the step exactly. The last one may differ, so that the series
            // ends at the workout's end even when the duration is no multiple of the step.
            if (i + 1 < pts.size())
                QCOMPARE(gap, qint64(step) * 1000);
            else
                QVERIFY(gap >= 1000 && gap <= (step + 1) * 1000);
            // Point to point, the distance the file states is the distance between the points.
            const double apart = Geo::distanceMeters(path[i - 1], path[i]);
            // The route's samples are evenly timed but the splits are not, so positions must
            // follow distance rather than the samples' times. In the 10 km row, going by time
            // would be over 4 % out in the sixth split, beyond the 2 % allowed.
            COMPARE_NEAR(apart, pts[i].distanceMeters - pts[i - 1].distanceMeters, 0.02 * apart + 1e-6);
            QVERIFY2(apart < 12, qPrintable(QString::number(apart)));
        }
        QCOMPARE(pts.last().date, r.endDate());
        QCOMPARE(pts.last().distanceMeters, metres);
        // Each split's distance is reached at the split's end, at the split's own speed.
        double t = 0, d = 0;
        for (const KilometreSplit &split : r.splits) {
            t += split.durationSeconds;
            d += split.distanceMeters;
            const qint64 end = r.startDate.toMSecsSinceEpoch() + qint64(std::llround(t * 1000));
            for (const ExportPoint &p : pts) {
                const qint64 at = p.date.toMSecsSinceEpoch();
                // Picks the point at the split's end or less than one step before it, since a
                // split seldom ends on a whole step.
                if (at <= end && end - at < step * 1000) {
                    const double speed = split.distanceMeters / split.durationSeconds;
                    // Counts back from the split's end: a point 1.5 s early at 3 m/s must be 4.5 m
                    // short of the running distance d.
                    COMPARE_NEAR(p.distanceMeters, d - speed * double(end - at) / 1000.0, 1e-6 * metres);
                }
            }
        }
    }

    void routeAtOnePositionKeepsScaleOne()
    {
        RunResult r = fixtures::plain(ActivityKind::outdoorWalk, 60, 200);
        // All samples share one position, so the drawn length is zero and the stated 200 m cannot
        // be divided by it. The points stay in place while their distance still reaches 200 m.
        for (int i = 0; i < 4; ++i)
            r.route.append({addSeconds(r.startDate, i * 20), 30.0, 120.0, 0.0, 0.0});
        const auto pts = Exporters::points(r);
        for (const ExportPoint &p : pts) {
            QCOMPARE(p.latitude, 30.0);
            QCOMPARE(p.longitude, 120.0);
        }
        QCOMPARE(pts.last().distanceMeters, 200.0);
    }

    void heartRateNearestSample_data()
    {
        QTest::addColumn<QList<int>>("sampleOffsets");
        QTest::addColumn<double>("at");
        // Sample i has 100 + i bpm, so the exported rate tells which sample was chosen.
        QTest::addColumn<int>("expected");  // index of the sample whose bpm is taken
        QTest::newRow("5 s ties to the earlier") << QList<int>{0, 10} << 5.0 << 0;
        QTest::newRow("6 s is nearer the later") << QList<int>{0, 10} << 6.0 << 1;
        QTest::newRow("single sample wins") << QList<int>{30} << 0.0 << 0;
        QTest::newRow("before the first") << QList<int>{20, 30, 40, 50} << 0.0 << 0;
        // The samples end 60 s before the point, and the last one is still used. There is no limit
        // on how far away a sample may be.
        QTest::newRow("after the last") << QList<int>{0, 10, 20, 30} << 90.0 << 3;
        // 34 is 4 s from the sample at 30 and 6 s from the one at 40, so index 3 wins.
        QTest::newRow("binary search middle") << QList<int>{0, 10, 20, 30, 40, 50, 60} << 34.0 << 3;
        QTest::newRow("binary search tie") << QList<int>{0, 10, 20, 30, 40, 50, 60} << 45.0 << 4;
        QTest::newRow("exact hit") << QList<int>{0, 10, 20, 30, 40} << 40.0 << 4;
    }

    void heartRateNearestSample()
    {
        QFETCH(QList<int>, sampleOffsets);
        QFETCH(double, at);
        QFETCH(int, expected);
        RunResult r = fixtures::plain(ActivityKind::outdoorRun, 90, 300);
        r.heartRates.clear();
        for (int i = 0; i < sampleOffsets.size(); ++i)
            r.heartRates.append({addSeconds(r.startDate, sampleOffsets[i]), 100 + i});
        // The first point is at the start: the samples are laid out around it.
        for (HeartRateSample &sample : r.heartRates)
            sample.date = sample.date.addMSecs(-qint64(at * 1000));
        // Only the first point is looked at. With offsets 0 and 10 and a time of 5, the samples
        // now lie 5 s before and 5 s after the start, and the tie goes to the earlier.
        QCOMPARE(Exporters::points(r).first().heartRate, 100 + expected);
    }

    void absentHeartRateAndCadence()
    {
        RunResult ride = fixtures::plain(ActivityKind::outdoorRide, 60, 500);
        ride.cadence = 90;  // a ride never exports cadence, whatever the record says
        // Without samples the rate is absent, not zero.
        ride.heartRates.clear();
        for (const ExportPoint &p : Exporters::points(ride)) {
            QCOMPARE(p.cadence, std::nullopt);
            QCOMPARE(p.heartRate, std::nullopt);
        }
        RunResult run = fixtures::plain(ActivityKind::outdoorRun, 60, 200);
        // For a run, a negative cadence is raised to 0 but stays present, unlike the ride's, which
        // is missing altogether.
        run.cadence = -5;
        for (const ExportPoint &p : Exporters::points(run))
            QCOMPARE(p.cadence, 0);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestExportPoints)
#include "tst_export_points.moc"
