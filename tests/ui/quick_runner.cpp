// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one folder of Quick Tests (QUICK_TEST_SOURCE_DIR) on real stores; every runner of tests/ui is
// this file with another folder. Each tst_*.qml file gets its own engine with its own stores in a
// fresh temporary folder: settings and quota in an INI file under "prefs", the history and route
// library as JSON under "records", and an SQLite health database under "health" that asks for
// consent; a test can make one of those folders unwritable. Export files, the temporary folder and
// HOME point into that folder too, so a test never reaches the user's files.
#include "file_dialog_face.h"
#include "health/health_writer.h"
#include "temporary_stores.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <cmath>
#include <list>

#include <sys/stat.h>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

struct Stores;

// Published to the tests as `fixture`: what a test reaches for beyond the screens — seeding the
// stores, acting as the rest of the app would, reading the health database and the files.
class Fixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString root READ root CONSTANT)
    Q_PROPERTY(QString testData READ testData CONSTANT)
    Q_PROPERTY(QString lastWriteError READ lastWriteError NOTIFY writeFinished)
    Q_PROPERTY(bool writeDone READ writeDone NOTIFY writeFinished)

public:
    explicit Fixture(Stores &stores) : m_stores(stores) {}

    QString root() const;
    QString testData() const { return QStringLiteral(PACELOOM_TEST_DATA); }

    // ---- Settings and quota ----
    // Stores the flag as an earlier run would have.
    Q_INVOKABLE void setTermsAccepted(bool accepted);
    // Reads the INI file afresh, as the next launch would.
    Q_INVOKABLE QVariant storedTermsFlag() const;
    // A text value read back from the INI file, as the next launch (or paceloom-cli) reads it.
    Q_INVOKABLE QString storedString(const QString &key) const;
    Q_INVOKABLE void useQuota(int used);
    // The quota's clock from now on reads `localTime` and runs on from there.
    Q_INVOKABLE void startClockAt(const QString &localTime);

    // ---- Health database ----
    // Asks for authorization as a write does, on the writer's thread.
    Q_INVOKABLE void requestAuthorization();
    // "notDetermined", "sharingDenied" or "sharingAuthorized" as the database holds it.
    Q_INVOKABLE QString authorizationStatus(const QString &identifier) const;
    // Every type granted, as after "允许" in the consent dialog.
    Q_INVOKABLE void allowHealthWrites();
    Q_INVOKABLE void allowAll() { allowHealthWrites(); }
    // Back to "not asked yet" for every type.
    Q_INVOKABLE void forgetDecisions();
    Q_INVOKABLE QStringList shareTypeIdentifiers() const;
    Q_INVOKABLE int workoutCount();
    Q_INVOKABLE double lastWorkoutDistance();
    QString lastWriteError() const { return m_lastWriteError; }
    bool writeDone() const { return m_writeDone; }

    // ---- History and routes ----
    Q_INVOKABLE QString addHistory(const QString &kind, bool wroteToHealth, const QString &message, double distanceMeters);
    // A saved route of `count` points on a small loop; returns its id.
    Q_INVOKABLE QString saveRoute(const QString &name, int count);
    Q_INVOKABLE QString dataDirectory() const { return root(); }

    // ---- Files ----
    // Puts a file where the folder `name` (under the root) was, so nothing can be written in it;
    // mendFolder() puts the folder back.
    Q_INVOKABLE bool breakFolder(const QString &name);
    Q_INVOKABLE bool mendFolder(const QString &name);
    // Small file helpers; paths are absolute.
    Q_INVOKABLE bool makeFolder(const QString &path) { return QDir().mkpath(path); }
    Q_INVOKABLE bool writeFile(const QString &path, const QString &text);
    Q_INVOKABLE bool copyFile(const QString &from, const QString &to) { return QFile::copy(from, to); }
    Q_INVOKABLE QString readFile(const QString &path) const;
    Q_INVOKABLE bool exists(const QString &path) const { return QFileInfo::exists(path); }
    Q_INVOKABLE bool isRegularFile(const QString &path) const { return QFileInfo(path).isFile(); }
    // A named pipe with no writer: what must never be opened in a blocking way.
    Q_INVOKABLE bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }
    Q_INVOKABLE bool removeFolder(const QString &path) { return QDir(path).removeRecursively(); }
    Q_INVOKABLE QStringList entries(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

signals:
    void writeFinished();

private:
    Stores &m_stores;
    QString m_lastWriteError;
    bool m_writeDone = false;
};

struct Stores : fixtures::TemporaryStores {
    Stores() : TemporaryStores(Options{.separateFolders = true}) {}
    Fixture fixture{*this};
};

QString Fixture::root() const { return m_stores.root(); }

void Fixture::setTermsAccepted(bool accepted) { m_stores.preferences.setBool(u"terms_v1"_s, accepted); }

QVariant Fixture::storedTermsFlag() const
{
    // Read back as the app reads it: an INI file keeps a Boolean as text.
    const std::optional<bool> flag = SettingsPreferences(m_stores.preferences.fileName()).boolValue(u"terms_v1"_s);
    return flag ? QVariant(*flag) : QVariant();
}

QString Fixture::storedString(const QString &key) const
{
    return SettingsPreferences(m_stores.preferences.fileName()).string(key).value_or(QString());
}

void Fixture::useQuota(int used)
{
    m_stores.quota.reset();
    m_stores.quota.record(used);
}

void Fixture::startClockAt(const QString &localTime)
{
    m_stores.startClockAt(QDateTime::fromString(localTime, Qt::ISODateWithMs));
}

void Fixture::requestAuthorization()
{
    m_writeDone = false;
    m_lastWriteError.clear();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        try {
            watcher->future().waitForFinished();
        } catch (const HealthWriterError &error) {
            m_lastWriteError = error.errorDescription();
        }
        m_writeDone = true;
        watcher->deleteLater();
        emit writeFinished();
    });
    watcher->setFuture(m_stores.health.writer().requestAuthorization());
}

QString Fixture::authorizationStatus(const QString &identifier) const
{
    const auto type = parseHealthObjectType(identifier);
    if (!type)
        return u"unknown type"_s;
    switch (m_stores.database->authorizationStatus(*type)) {
    case AuthorizationStatus::notDetermined: return u"notDetermined"_s;
    case AuthorizationStatus::sharingDenied: return u"sharingDenied"_s;
    case AuthorizationStatus::sharingAuthorized: return u"sharingAuthorized"_s;
    }
    return {};
}

void Fixture::allowHealthWrites()
{
    m_stores.database->setAuthorization(HealthWriter::shareTypes(*m_stores.database), AuthorizationStatus::sharingAuthorized);
}

void Fixture::forgetDecisions()
{
    m_stores.database->setAuthorization(HealthWriter::shareTypes(*m_stores.database), AuthorizationStatus::notDetermined);
}

QStringList Fixture::shareTypeIdentifiers() const
{
    QStringList ids;
    for (HealthObjectType type : HealthWriter::shareTypes(*m_stores.database))
        ids.append(identifier(type));
    return ids;
}

int Fixture::workoutCount() { return int(m_stores.database->workouts().size()); }

double Fixture::lastWorkoutDistance()
{
    const auto workouts = m_stores.database->workouts();
    return workouts.isEmpty() ? -1 : workouts.first().workout.totalDistanceMeters;
}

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

bool Fixture::breakFolder(const QString &name) { return m_stores.breakFolder(name); }

bool Fixture::mendFolder(const QString &name) { return m_stores.mendFolder(name); }

bool Fixture::writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

QString Fixture::readFile(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s)); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        Stores &stores = m_stores.emplace_back();
        const QString home = stores.path(u"home"_s);
        QDir().mkpath(home);
        qputenv("TMPDIR", stores.root().toUtf8());
        qputenv("HOME", home.toUtf8());
        prepareEngine(*engine, stores.stores());
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(u"fixture"_s, &stores.fixture);
        context->setContextProperty(u"fixtureDir"_s, QUrl::fromLocalFile(QStringLiteral(PACELOOM_TEST_DATA "/routes/")));
        context->setContextProperty(u"scratchDir"_s, QUrl::fromLocalFile(stores.root() + u'/'));
    }

private:
    // Outlive every engine; one per test file.
    std::list<Stores> m_stores;
};

}  // namespace

// The macro's own main would name every runner alike: the name comes from the build.
int main(int argc, char **argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, PACELOOM_QUICK_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
}

#include "quick_runner.moc"
