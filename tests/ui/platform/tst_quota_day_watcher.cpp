// SPDX-License-Identifier: GPL-3.0-or-later
// The day watcher's wait, including days a clock change makes shorter.
#include "quota_day_watcher.h"

#include <QTest>
#include <QTimeZone>

#include <algorithm>

using namespace paceloom;
using namespace Qt::StringLiterals;

class TestQuotaDayWatcher : public QObject {
    Q_OBJECT

private slots:
    void msUntilNextDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("nowUtc");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("a moment before midnight") << u"UTC"_s << QDateTime(QDate(2026, 3, 14), QTime(23, 59, 58, 500), Qt::UTC) << qint64(1500);
        QTest::newRow("midnight itself waits a day") << u"UTC"_s << QDateTime(QDate(2026, 3, 15), QTime(0, 0), Qt::UTC) << qint64(86400000);
        // 23:00 in Shanghai is 15:00 UTC.
        QTest::newRow("the calendar's zone") << u"Asia/Shanghai"_s << QDateTime(QDate(2026, 3, 14), QTime(15, 0), Qt::UTC) << qint64(3600000);
        // Clocks go forward at 02:00: the day has 23 hours.
        QTest::newRow("a short day") << u"Europe/Berlin"_s << QDateTime(QDate(2024, 3, 30), QTime(23, 0), Qt::UTC) << qint64(23) * 3600000;
        // Clocks go from 00:00 to 01:00: the day starts at 01:00, an hour after 23:00 the day before.
        QTest::newRow("a day without midnight") << u"America/Havana"_s << QDateTime(QDate(2024, 3, 10), QTime(4, 0), Qt::UTC) << qint64(3600000);
    }
    void msUntilNextDay()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, nowUtc);
        QFETCH(qint64, ms);
        const QTimeZone calendar(zone.toUtf8());
        if (!calendar.isValid())
            QSKIP("time zone data not installed");
        QCOMPARE(QuotaDayWatcher::msUntilNextDay(nowUtc, calendar), ms);
        // The watcher waits a little past midnight, and never longer than a minute.
        QCOMPARE(QuotaDayWatcher::waitFrom(nowUtc, calendar), std::min(ms + 200, QuotaDayWatcher::maxWaitMs));
    }
};

QTEST_GUILESS_MAIN(TestQuotaDayWatcher)

#include "tst_quota_day_watcher.moc"
