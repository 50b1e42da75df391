// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthesis/java_rng.h"

#include <QTest>

using paceloom::JavaRng;

class TestJavaRng : public QObject {
    Q_OBJECT

private slots:
    void knownSequenceFromZero()
    {
        JavaRng rng(0);
        QCOMPARE(rng.nextDouble(), 1144304738.0 / 4294967296.0);
        QCOMPARE(rng.t, 0x6D2B79F5u);
        QCOMPARE(rng.next(), quint64(0x00159C37));
        // Twice the increment, as the state started from 0.
        QCOMPARE(rng.t, 0xDA56F3EAu);
    }

    void nextMatchesNextDouble()
    {
        JavaRng a(0), b(0);
        QCOMPARE(a.next(), quint64(1144304738));
        // Brings b level with a, which has already drawn once.
        b.next();
        for (int i = 0; i < 1000; ++i) {
            const quint64 z = a.next();
            QVERIFY(z <= 0xFFFFFFFFull);
            // Scaling by a power of two is exact, so plain equality is right here.
            QCOMPARE(b.nextDouble() * 4294967296.0, double(z));
        }
    }

    void sameStateSameSequenceOneBitChangesIt()
    {
        // The start of c differs from the others in the lowest bit.
        JavaRng a(0x51F3A7 ^ 7), b(0x51F3A7 ^ 7), c(0x51F3A7 ^ 6);
        int equalToFlipped = 0;
        for (int i = 0; i < 100; ++i) {
            const double x = a.nextDouble();
            QCOMPARE(b.nextDouble(), x);
            QVERIFY(x >= 0.0 && x < 1.0);
            equalToFlipped += (c.nextDouble() == x);
        }
        QCOMPARE(equalToFlipped, 0);
    }

    void copyKeepsPosition()
    {
        JavaRng a(42);
        a.next();
        JavaRng copy = a;
        QCOMPARE(copy.next(), a.next());
    }

    void drawDependsOnlyOnAdvancedState()
    {
        // The k-th draw from t0 equals the first draw from t0 + (k - 1) * increment; here k = 5.
        JavaRng a(123456);
        for (int k = 0; k < 4; ++k)
            a.next();
        // The u suffixes matter: the product exceeds 32 bits and must wrap as the state does,
        // while signed overflow would be undefined.
        JavaRng b(123456u + 4u * 0x6D2B79F5u);
        QCOMPARE(b.next(), a.next());
    }
};

QTEST_APPLESS_MAIN(TestJavaRng)
#include "tst_java_rng.moc"
