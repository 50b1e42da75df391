// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGHUP end the app as closing its window does: a normal exit, the window's place
// saved and the single-instance lock let go, where the signals' default action killed it (143).
#include "child_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

// A later launch finds the running app answering and leaves with 0.
bool handedOver(const QProcessEnvironment &env)
{
    const ChildRun run = runChild(QStringLiteral(PACELOOM_APP), {}, env, {}, {}, 20000);
    return run.exitCode == 0;
}

}  // namespace

class TestAppSignals : public QObject {
    Q_OBJECT

private slots:
    void endsAsACloseDoes_data();
    void endsAsACloseDoes();
};

void TestAppSignals::endsAsACloseDoes_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestAppSignals::endsAsACloseDoes()
{
    QFETCH(int, signalNumber);
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath(u"run"_s)));
    QVERIFY(QFile::setPermissions(home.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(PACELOOM_APP), {});
    QVERIFY(app.waitForStarted(10000));
    // Its socket is there once it holds the lock; it runs its event loop once a later launch
    // can hand over to it and leave with 0.
    const QString socket = home.filePath(u"run/org.paceloom.Paceloom.socket"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(handedOver(env), 60000);

    QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    const QSettings place(home.filePath(u"config/Paceloom/window.ini"_s), QSettings::IniFormat);
    // Its socket goes with it.
    QVERIFY(!QFileInfo::exists(socket));
    QVERIFY2(place.value(u"width"_s).toInt() >= 360, "the window's place is saved");
    QVERIFY(place.contains(u"x"_s) && place.contains(u"height"_s));
    // The lock went with it: the next launch is the first and opens its window (stopped here).
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(QStringLiteral(PACELOOM_APP), {});
    QVERIFY(next.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(handedOver(env), 60000);
    QCOMPARE(next.state(), QProcess::Running);
    ::kill(pid_t(next.processId()), SIGTERM);
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestAppSignals)
#include "tst_app_signals.moc"
