// One folder's entries for the in-app file chooser: folders first, then the files that match the
// name filters, each group in natural order. A folder that cannot be listed gives no rows and a
// message saying why, so the chooser never shows a silent empty list.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class FolderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // An absolute path; "~" and relative paths are resolved against the home folder.
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    // Wildcards such as "*.gpx", matched without regard to case; empty shows every file.
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)
    Q_PROPERTY(bool showFiles READ showFiles WRITE setShowFiles NOTIFY showFilesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Why the folder could not be listed ("这个文件夹不存在"); empty when it was.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The folder above; empty at the root.
    Q_PROPERTY(QString parentFolder READ parentFolder NOTIFY folderChanged)
    // The path as {name, path} steps from the root, for the breadcrumb bar.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY folderChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, DetailRole };
    Q_ENUM(Role)

    struct Entry {
        QString name;
        QString path;
        bool isFolder = false;
        qint64 size = 0;
        QDateTime modified;
    };

    explicit FolderModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters);
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool show);
    bool showFiles() const { return m_showFiles; }
    void setShowFiles(bool show);
    int count() const { return int(m_entries.size()); }
    QString error() const { return m_error; }
    QString parentFolder() const;
    QVariantList crumbs() const;
    const QList<Entry> &entries() const { return m_entries; }

    // Lists the folder again (it is also re-listed when its content changes on disk).
    Q_INVOKABLE void refresh();
    // {name, path, isFolder, detail} of a row; empty for a row out of range.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row of the entry with this name, or -1.
    Q_INVOKABLE int indexOfName(const QString &name) const;

    // The usual places that exist: home, desktop, documents, downloads and the root, as
    // {title, path, symbol}.
    Q_INVOKABLE static QVariantList places();
    // The wildcards of a filter text such as "GPX / TCX 文件 (*.gpx *.tcx)"; none for "(*)".
    Q_INVOKABLE static QStringList patternsOf(const QString &filterText);
    // "~", "~/x" and relative paths (against `base`) made absolute and clean.
    Q_INVOKABLE static QString resolvePath(const QString &base, const QString &path);

    // Where a save under `name` in `folder` would go: {path, exists, isFolder, error}. The
    // suffix is added when the name has none; `error` names what is wrong with the name.
    Q_INVOKABLE static QVariantMap saveTarget(const QString &folder, const QString &name, const QString &defaultSuffix);

    // The file URL of a local path, for the callers that take URLs (any character is safe).
    Q_INVOKABLE static QUrl fileUrl(const QString &path) { return QUrl::fromLocalFile(path); }

    // "12.4 KB" with "." as separator.
    static QString sizeText(qint64 bytes);

signals:
    void folderChanged();
    void nameFiltersChanged();
    void showHiddenChanged();
    void showFilesChanged();
    void countChanged();
    void errorChanged();

private:
    void list();
    void setError(const QString &error);
    void watch();

    QString m_folder;
    QStringList m_nameFilters;
    bool m_showHidden = false;
    bool m_showFiles = true;
    QList<Entry> m_entries;
    QString m_error;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

}  // namespace paceloom
