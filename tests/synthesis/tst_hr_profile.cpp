// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthesis/hr_profile.h"

#include <QTest>

using paceloom::HrProfile;

class TestHrProfile : public QObject {
    Q_OBJECT

private slots:
    void sanitized_data()
    {
        QTest::addColumn<HrProfile>("in");
        QTest::addColumn<HrProfile>("out");
        QTest::newRow("all below range") << HrProfile{30, 100, 100} << HrProfile{35, 120, 150};
        // The floor for the maximum is the larger of 120 and rest + 20, here 130. The pace is
        // limited to between 150 and 600.
        QTest::newRow("max raised to rest + 20") << HrProfile{110, 125, 700} << HrProfile{110, 130, 600};
        // Rest is limited first: 120 becomes 110, so the maximum needs 130 and not 140.
        QTest::newRow("rest clamped") << HrProfile{120, 130, 240} << HrProfile{110, 130, 240};
        QTest::newRow("max clamped up") << HrProfile{50, 60, 240} << HrProfile{50, 120, 240};
        QTest::newRow("above range") << HrProfile{60, 260, 240} << HrProfile{60, 230, 240};
        QTest::newRow("default untouched") << HrProfile{} << HrProfile{60, 190, 240};
    }
    void sanitized()
    {
        QFETCH(HrProfile, in);
        QFETCH(HrProfile, out);
        QCOMPARE(in.sanitized(), out);
    }

    // 6 km in 35 minutes with the default profile.
    void hrAtAlongWorkout_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<int>("bpm");
        QTest::newRow("start") << 0.0 << 60;
        // Halfway through the 180 s warm-up, half of the climb from 60 to 168 is done: 60 + 54 =
        // 114.
        QTest::newRow("mid warm-up") << 90.0 << 114;
        QTest::newRow("warm-up done") << 180.0 << 168;
        QTest::newRow("drift starts") << 600.0 << 168;
        QTest::newRow("drifting") << 1200.0 << 169;
        QTest::newRow("finish rise") << 2040.0 << 172;
        QTest::newRow("end gets no rise") << 2100.0 << 170;
    }
    void hrAtAlongWorkout()
    {
        QFETCH(double, elapsed);
        QFETCH(int, bpm);
        // The speed is in m/s; 1000 / 350 corresponds to 350 s/km.
        QCOMPARE(HrProfile{}.hrAt(1000.0 / 350.0, elapsed, 2100), bpm);
    }

    void hrAtLimits()
    {
        const HrProfile p;
        // Standing still settles at 35 % of the reserve.
        QCOMPARE(p.hrAt(0, 400, 3600), 106);
        // Four hours at 350 s/km drift towards but stay under the maximum.
        QCOMPARE(p.hrAt(1000.0 / 350.0, 14400, 14400), 187);
        // Faster than the profile's maximum pace: capped, even with drift and finish rise.
        QCOMPARE(p.hrAt(10, 14350, 14400), 190);
        // An unsanitized profile with max below rest: the cap at max is floored at 85 % of rest.
        QCOMPARE((HrProfile{100, 50, 240}.hrAt(3, 1000, 3600)), 85);
    }

    void steadyBpm_data()
    {
        QTest::addColumn<double>("pace");
        QTest::addColumn<int>("bpm");
        QTest::newRow("350") << 350.0 << 168;
        QTest::newRow("at max pace") << 240.0 << 190;
        QTest::newRow("faster than max") << 200.0 << 190;
        QTest::newRow("600") << 600.0 << 146;
        // A pace of zero or less means no movement and must not reach a division.
        QTest::newRow("zero is rest") << 0.0 << 60;
        QTest::newRow("negative is rest") << -5.0 << 60;
    }
    void steadyBpm()
    {
        QFETCH(double, pace);
        QFETCH(int, bpm);
        QCOMPARE(HrProfile{}.steadyBpm(pace), bpm);
    }

    void steadyEqualsWarmedUpTarget()
    {
        const HrProfile p{55, 185, 270};
        // 300 s lies after the warm-up, before the drift starts at 600 s and far from the finish,
        // so what remains is the steady target. These paces are slower than the profile's 270 and
        // stay below the cap.
        for (double pace : {300.0, 360.0, 420.0, 540.0})
            QCOMPARE(p.hrAt(1000.0 / pace, 300, 3600), p.steadyBpm(pace));
    }

    void fromEditedValues()
    {
        // Halves round up: 59.5 gives 60 and 242.5 gives 243.
        QCOMPARE(HrProfile::fromEditedValues(59.5, 189.4, 242.5), (HrProfile{60, 189, 243}));
        QCOMPARE(HrProfile::fromEditedValues(20, 100, 1000), (HrProfile{35, 120, 600}));
        // NaN ends at the lower limit. Converting NaN or 1e300 to int is undefined in C++, so the
        // limits must apply before the conversion.
        QCOMPARE(HrProfile::fromEditedValues(qQNaN(), 1e300, -1e300), (HrProfile{35, 230, 150}));
    }
};

QTEST_APPLESS_MAIN(TestHrProfile)
#include "tst_hr_profile.moc"
