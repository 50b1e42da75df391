// Runs the Routes screen's Quick tests on real stores in a temporary folder.
#include "app_stores.h"
#include "health_access.h"
#include "health/sqlite_health_store.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QtQuickTest>

#include <memory>

using namespace paceloom;
using namespace Qt::StringLiterals;

class Setup : public QObject {
    Q_OBJECT

public:
    Setup() = default;

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/"_s);
        installStores(*engine, m_stores.stores());
        engine->rootContext()->setContextProperty(u"fixtureDir"_s,
            QUrl::fromLocalFile(QStringLiteral(PACELOOM_TEST_DATA "/routes/")));
        engine->rootContext()->setContextProperty(u"scratchDir"_s, QUrl::fromLocalFile(m_stores.dir.path() + u'/'));
    }

private:
    struct Stores {
        QTemporaryDir dir;
        SettingsPreferences preferences{dir.filePath(u"Paceloom.ini"_s)};
        AppSettings settings{preferences};
        QuotaStore quota{preferences, QTimeZone::systemTimeZone()};
        HistoryStore history{dir.filePath(u"history.json"_s)};
        RouteLibrary routes{dir.filePath(u"routes.json"_s)};
        HealthAccess health{std::make_shared<SqliteHealthStore>(dir.filePath(u"health/health.sqlite"_s), u"org.paceloom.tests"_s)};
        PreferencesStore preferencesStore{preferences};

        AppStores stores() { return {&preferencesStore, &settings, &quota, &history, &routes, &health}; }
    } m_stores;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_route_view, Setup)

#include "tst_route_view.moc"
