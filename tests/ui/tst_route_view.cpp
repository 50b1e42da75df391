// Runs the Routes screen's Quick tests on real stores in a temporary folder.
#include "temporary_stores.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>
#include <QtQuickTest>

using namespace paceloom;
using namespace Qt::StringLiterals;

class Setup : public QObject {
    Q_OBJECT

public:
    Setup() = default;

public slots:
    // Qt Quick Test calls this slot by name for each test file's engine, before its QML loads, so
    // the context properties are already there. Those engines share one set of stores.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/"_s);
        installStores(*engine, m_stores.stores());
        engine->rootContext()->setContextProperty(u"fixtureDir"_s,
            QUrl::fromLocalFile(QStringLiteral(PACELOOM_TEST_DATA "/routes/")));
        // The closing slash lets a test append a bare file name.
        engine->rootContext()->setContextProperty(u"scratchDir"_s, QUrl::fromLocalFile(m_stores.root() + u'/'));
    }

private:
    fixtures::TemporaryStores m_stores;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_route_view, Setup)

#include "tst_route_view.moc"
