// Quick Tests of the file dialogs, the stores' write errors on each screen and the day's change,
// on real stores. Each tst_*.qml gets its own engine and its own temporary folder, with the
// settings, the records and the health database each in a folder of their own, so a test can
// make one of them unwritable (root ignores file modes, so the folder is replaced by a file).
#include "health/health_writer.h"
#include "temporary_stores.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <list>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

struct Stores;

class Fixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString root READ root CONSTANT)
    Q_PROPERTY(QString testData READ testData CONSTANT)

public:
    explicit Fixture(Stores &stores) : m_stores(stores) {}

    QString root() const;
    QString testData() const { return QStringLiteral(PACELOOM_TEST_DATA); }

    // The quota's clock from now on reads `localTime` and runs on from there.
    Q_INVOKABLE void startClockAt(const QString &localTime);
    Q_INVOKABLE void useQuota(int used);
    Q_INVOKABLE void setTermsAccepted(bool accepted);
    Q_INVOKABLE void allowHealthWrites();

    // Puts a file where the folder `name` (under the root) was, so nothing can be written in it;
    // mendFolder() puts the folder back.
    Q_INVOKABLE bool breakFolder(const QString &name);
    Q_INVOKABLE bool mendFolder(const QString &name);

    // Small file helpers for the file dialogs' tests; paths are absolute.
    Q_INVOKABLE bool makeFolder(const QString &path) { return QDir().mkpath(path); }
    Q_INVOKABLE bool writeFile(const QString &path, const QString &text);
    Q_INVOKABLE bool copyFile(const QString &from, const QString &to) { return QFile::copy(from, to); }
    Q_INVOKABLE QString readFile(const QString &path) const;
    Q_INVOKABLE bool exists(const QString &path) const { return QFileInfo::exists(path); }
    Q_INVOKABLE bool removeFolder(const QString &path) { return QDir(path).removeRecursively(); }
    Q_INVOKABLE QStringList entries(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

private:
    Stores &m_stores;
};

struct Stores : fixtures::TemporaryStores {
    Stores() : TemporaryStores(Options{.separateFolders = true}) {}
    Fixture fixture{*this};
};

QString Fixture::root() const { return m_stores.root(); }

void Fixture::startClockAt(const QString &localTime)
{
    m_stores.startClockAt(QDateTime::fromString(localTime, Qt::ISODateWithMs));
}

void Fixture::useQuota(int used)
{
    m_stores.quota.reset();
    m_stores.quota.record(used);
}

void Fixture::setTermsAccepted(bool accepted) { m_stores.preferences.setBool(u"terms_v1"_s, accepted); }

void Fixture::allowHealthWrites()
{
    m_stores.database->setAuthorization(HealthWriter::shareTypes(*m_stores.database), AuthorizationStatus::sharingAuthorized);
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
        // Export files and the dialogs' home stay inside this engine's folder.
        qputenv("TMPDIR", stores.dir.path().toUtf8());
        const QString home = stores.dir.filePath(u"home"_s);
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        engine->addImportPath(u"qrc:/"_s);
        installStores(*engine, stores.stores());
        engine->rootContext()->setContextProperty(u"fixture"_s, &stores.fixture);
    }

private:
    std::list<Stores> m_stores;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(stores_and_files, Setup)

#include "stores_and_files_setup.moc"
