// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthesis/format.h"

#include <QTest>
#include <QTimeZone>

#include <clocale>
#include <cstdlib>

using namespace paceloom;

// Pairs of slots named x and x_data belong together: QtTest runs x once for each row that x_data
// adds.
class TestFormat : public QObject {
    Q_OBJECT

private slots:
    void pace_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A pace that is zero, negative or not finite has no meaning as a time, so it becomes a
        // placeholder and not a number.
        QTest::newRow("zero") << 0.0 << QStringLiteral("--'--\"");
        QTest::newRow("negative") << -5.0 << QStringLiteral("--'--\"");
        QTest::newRow("nan") << qQNaN() << QStringLiteral("--'--\"");
        QTest::newRow("inf") << qInf() << QStringLiteral("--'--\"");
        QTest::newRow("240") << 240.0 << QStringLiteral("4'00\"");
        QTest::newRow("half rounds up") << 89.5 << QStringLiteral("1'30\"");
        // Rounding comes before the split into minutes and seconds: 359.6 becomes 360, then
        // 6'00\". Rounding the seconds afterwards would give 5'60\".
        QTest::newRow("359.6") << 359.6 << QStringLiteral("6'00\"");
        QTest::newRow("an hour stays minutes") << 3600.0 << QStringLiteral("60'00\"");
        // Still a positive pace, so it is formatted and not replaced by the placeholder, even
        // though it rounds to 0.
        QTest::newRow("tiny") << 0.4 << QStringLiteral("0'00\"");
    }
    void pace()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Format::pace(value), text);
    }

    void duration_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Unlike a pace, an unusable duration is shown as zero time.
        QTest::newRow("negative") << -1.0 << QStringLiteral("0:00");
        QTest::newRow("nan") << qQNaN() << QStringLiteral("0:00");
        QTest::newRow("inf") << qInf() << QStringLiteral("0:00");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0:00");
        QTest::newRow("59.5 rounds up") << 59.5 << QStringLiteral("1:00");
        QTest::newRow("35 min") << 2100.0 << QStringLiteral("35:00");
        QTest::newRow("3599.4") << 3599.4 << QStringLiteral("59:59");
        // The hour part is decided on the rounded value: 3599.4 becomes 3599 and stays 59:59,
        // while 3599.5 becomes 3600 and gains an hour.
        QTest::newRow("3599.5") << 3599.5 << QStringLiteral("1:00:00");
        QTest::newRow("4 h") << 14400.0 << QStringLiteral("4:00:00");
        // 3725 = 3600 + 2 × 60 + 5. Minutes are padded to two digits once hours stand in front of
        // them.
        QTest::newRow("hours minutes seconds") << 3725.0 << QStringLiteral("1:02:05");
        QTest::newRow("100 h") << 360000.0 << QStringLiteral("100:00:00");
    }
    void duration()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Format::duration(value), text);
        // With a double, clock() counts seconds and matches duration(). With an int it is the hour
        // of the day, tested below, so the argument's type decides the meaning: 6.0 gives 0:06 and
        // 6 gives 06:00.
        QCOMPARE(Format::clock(value), text);
    }

    void hour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("00:00");
        QTest::newRow("6") << 6 << QStringLiteral("06:00");
        QTest::newRow("21") << 21 << QStringLiteral("21:00");
        // The sign takes up one of the two places, so no zero is added.
        QTest::newRow("negative like %02d") << -5 << QStringLiteral("-5:00");
    }
    void hour()
    {
        QFETCH(int, hour);
        QFETCH(QString, text);
        QCOMPARE(Format::clock(hour), text);
    }

    void distanceAndSpeed_data()
    {
        QTest::addColumn<double>("meters");
        QTest::addColumn<double>("kmh");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("speed");
        QTest::newRow("zero metric") << 0.0 << 0.0 << int(Units::metric) << QStringLiteral("0.00") << QStringLiteral("0.0");
        QTest::newRow("zero imperial") << 0.0 << 0.0 << int(Units::imperial) << QStringLiteral("0.00") << QStringLiteral("0.0");
        QTest::newRow("6 km metric") << 6000.0 << 10.29 << int(Units::metric) << QStringLiteral("6.00") << QStringLiteral("10.3");
        // A mile is 1.609344 km: 6 / 1.609344 = 3.728 and 10.29 / 1.609344 = 6.394, rounded to two
        // places and to one.
        QTest::newRow("6 km imperial") << 6000.0 << 10.29 << int(Units::imperial) << QStringLiteral("3.73") << QStringLiteral("6.4");
        // 42.195 lies midway between two texts, and the upper one is expected.
        QTest::newRow("marathon") << 42195.0 << 12.0 << int(Units::metric) << QStringLiteral("42.20") << QStringLiteral("12.0");
    }
    void distanceAndSpeed()
    {
        QFETCH(double, meters);
        QFETCH(double, kmh);
        QFETCH(int, units);
        QFETCH(QString, distance);
        QFETCH(QString, speed);
        QCOMPARE(Format::distance(meters, Units(units)), distance);
        QCOMPARE(Format::speed(kmh, Units(units)), speed);
    }

    void hrSummaryShowsStoredFields()
    {
        QCOMPARE(Format::hrSummary(HrProfile{}), QStringLiteral("静息 60　最高 190　最快 1km 4:00"));
        // The values appear just as stored, even those far out of range, and 3700 s takes the hour
        // form: 3600 + 60 + 40.
        QCOMPARE(Format::hrSummary(HrProfile{30, 300, 3700}), QStringLiteral("静息 30　最高 300　最快 1km 1:01:40"));
    }

    void decimalPointWhateverTheProcessLocale()
    {
        const char *chosen = nullptr;
        // The same locale goes by different names on different systems. setlocale() returns null
        // and changes nothing for a name it does not know, so the first one installed is used.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) {
                chosen = name;
                break;
            }
        }
        if (!chosen)
            QSKIP("no locale with a decimal comma is installed");
        // Runs on any way out of the function, including a failed comparison, so later tests do
        // not inherit the comma.
        const auto restore = qScopeGuard([] { std::setlocale(LC_ALL, "C"); });
        // Makes sure the comma is really in force. Otherwise the checks below would pass without
        // proving anything.
        QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
        QCOMPARE(Format::distance(6000, Units::imperial), QStringLiteral("3.73"));
        QCOMPARE(Format::speed(10.29, Units::metric), QStringLiteral("10.3"));
        QCOMPARE(Format::fixed(1.5, 3), QStringLiteral("1.500"));
    }

    void datesInLocalZone()
    {
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Shanghai");
        // TZ applies to the whole process, so it is put back on leaving. A null value means the
        // variable was not set at all, which differs from set but empty, hence the two branches.
        const auto restore = qScopeGuard([&] {
            if (oldTz.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", oldTz);
        });
        // Shanghai is 8 hours ahead, so 22:30 on 6 March reads 06:30 on 7 March, and both the time
        // and the date have to change.
        const QDateTime utc(QDate(2024, 3, 6), QTime(22, 30), Qt::UTC);
        QCOMPARE(Format::dateTime(utc), QStringLiteral("03-07 06:30"));
        QCOMPARE(Format::day(utc), QStringLiteral("2024-03-07"));
    }
};

// No application object is created. On Unix, QCoreApplication would load the locale from the
// environment, whereas here the process stays in "C", the one the guard above returns to.
QTEST_APPLESS_MAIN(TestFormat)
#include "tst_format.moc"
