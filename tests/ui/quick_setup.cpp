// Runs the Generate screen's Quick Tests (tests/ui/generate/tst_*.qml). Each test file gets its own engine
// with its own real stores in a fresh temporary folder: settings and quota in an INI file, the
// history and route library as JSON, and an SQLite health database that asks for consent.
#include "synthesis/track_shape.h"
#include "temporary_stores.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <cmath>
#include <list>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

struct QuickStores;

// What a test reaches for beyond the screens: seeding the stores and reading the health database.
class Fixture : public QObject {
    Q_OBJECT

public:
    explicit Fixture(QuickStores &stores) : m_stores(stores) {}

    Q_INVOKABLE QString addHistory(const QString &kind, bool wroteToHealth, const QString &message, double distanceMeters);
    // A saved route of `count` points on a small loop; returns its id.
    Q_INVOKABLE QString saveRoute(const QString &name, int count);
    Q_INVOKABLE int workoutCount();
    Q_INVOKABLE double lastWorkoutDistance();
    Q_INVOKABLE QString dataDirectory() const;

private:
    QuickStores &m_stores;
};

struct QuickStores : fixtures::TemporaryStores {
    Fixture fixture{*this};
};

QString Fixture::addHistory(const QString &kind, bool wroteToHealth, const QString &message, double distanceMeters)
{
    const QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(7, 30));
    HistoryEntry entry{QUuid::createUuid(), start, parseActivityKind(kind).value_or(ActivityKind::outdoorRun),
                       distanceMeters, 1800, 150, 178, 402.4, 5200, wroteToHealth, message, start};
    return m_stores.history.add(entry).id.toString(QUuid::WithoutBraces).toUpper();
}

QString Fixture::saveRoute(const QString &name, int count)
{
    QList<RoutePoint> points;
    for (int i = 0; i < count; ++i)
        points.append({QUuid::createUuid(), 30.25 + 0.001 * std::sin(i * 0.3), 120.15 + 0.001 * std::cos(i * 0.3)});
    const auto saved = m_stores.routes.save(name, points);
    return saved ? saved->id.toString(QUuid::WithoutBraces).toUpper() : QString();
}

int Fixture::workoutCount() { return int(m_stores.database->workouts().size()); }

double Fixture::lastWorkoutDistance()
{
    const auto workouts = m_stores.database->workouts();
    return workouts.isEmpty() ? -1 : workouts.first().workout.totalDistanceMeters;
}

QString Fixture::dataDirectory() const { return m_stores.dir.path(); }

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s)); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QuickStores &stores = m_stores.emplace_back();
        // Export files go to the temporary directory: keep them in this engine's folder.
        qputenv("TMPDIR", stores.dir.path().toUtf8());
        engine->addImportPath(u"qrc:/"_s);
        installStores(*engine, stores.stores());
        engine->rootContext()->setContextProperty(u"fixture"_s, &stores.fixture);
    }

private:
    // Outlive every engine; one per test file.
    std::list<QuickStores> m_stores;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(screens, Setup)

#include "quick_setup.moc"
