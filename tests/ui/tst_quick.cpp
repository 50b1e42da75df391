// Runs the QML tests in tests/ui/qml, each on its own engine with its own temporary stores.
#include "quick_fixture.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QtQuickTest>

#include <list>

using namespace paceloom::fixtures;

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"))); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        auto *fixture = new QuickFixture(engine);
        fixture->attach(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), fixture);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_quick, Setup)

#include "tst_quick.moc"
