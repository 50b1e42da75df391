/*
 * Lists one folder into rows for a file chooser and keeps them current. Each property setter
 * stores a changed value, signals it and calls list(), which checks the folder, builds sorted
 * entries, swaps them in under a model reset, then sets the error and the watch in that order. A
 * change on disk starts m_settle, whose timeout goes through refresh() to the same list(). The
 * static helpers work on paths, names and filter texts and touch no model state.
 */
#include "folder_model.h"

#include <QCoreApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Names longer than this many bytes are refused by the usual Linux file systems.
constexpr qsizetype maxNameBytes = 255;

// Why `path` cannot be listed, in the user's words (the chooser shows the path beside it); empty
// when it can.
QString listingFailure(const QString &path)
{
    // Existence is tested first, because isDir() is false for a missing path too and the user
    // would be told that it is not a folder.
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("FolderModel", "这个文件夹不存在");
    if (!info.isDir())
        return QCoreApplication::translate("FolderModel", "这不是文件夹");
#ifdef Q_OS_UNIX
    // Opening it is the only reliable test: permission bits do not tell about ACLs or root.
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        // errno is copied at once, since the translate and string calls below may change it.
        const int code = errno;
        if (code == EACCES || code == EPERM)
            return QCoreApplication::translate("FolderModel", "没有权限读取这个文件夹");
        return QCoreApplication::translate("FolderModel", "无法读取这个文件夹（%1）").arg(QString::fromLocal8Bit(std::strerror(code)));
    }
    ::closedir(dir);
#else
    if (!info.isReadable())
        return QCoreApplication::translate("FolderModel", "没有权限读取这个文件夹");
#endif
    return {};
}

QString homeFolder() { return QDir::cleanPath(QDir::homePath()); }

// Names in the order people expect: "track9" before "track10", case aside. Done here because the
// collator's numeric mode does nothing under the C locale.
int naturalCompare(const QCollator &collator, const QString &a, const QString &b)
{
    // Both names are walked run by run, a run being a stretch of only digits or only non-digits.
    // "track9" and "track10" tie on "track", then 9 has one digit against two, so -1 comes back
    // and "track9" sorts first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        qsizetype ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == digitA)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == digitB)
            ++ej;
        const QStringView pa = QStringView(a).sliced(i, ei - i), pb = QStringView(b).sliced(j, ej - j);
        int c = 0;
        if (digitA && digitB) {
            // Longer numbers (leading zeros aside) are larger; equal lengths compare digit by digit.
            qsizetype za = 0, zb = 0;
            // Stops one short of the end, so "000" keeps a single "0" instead of becoming an empty
            // run; "007" and "7" both leave "7" and tie.
            while (za + 1 < pa.size() && pa[za] == u'0')
                ++za;
            while (zb + 1 < pb.size() && pb[zb] == u'0')
                ++zb;
            const QStringView na = pa.sliced(za), nb = pb.sliced(zb);
            c = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            c = collator.compare(pa, pb);
        }
        if (c != 0)
            return c;
        // Runs that tie may differ in length, as "007" and "7" do, so each name moves on by its
        // own end.
        i = ei;
        j = ej;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Equal but for case or leading zeros: still a fixed order.
    return a.compare(b);
}

}  // namespace

FolderModel::FolderModel(QObject *parent) : QAbstractListModel(parent)
{
    // A copy or download lands as several events; list once they settle.
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, &FolderModel::refresh);
    // Each event starts the countdown anew: changes at 0, 100 and 200 ms give one listing at 350
    // ms.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
}

int FolderModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return e.name;
    case PathRole: return e.path;
    case IsFolderRole: return e.isFolder;
    case DetailRole:
        if (e.isFolder)
            return QCoreApplication::translate("FolderModel", "文件夹");
        return sizeText(e.size) + u" · "_s + QLocale::c().toString(e.modified.toLocalTime(), u"yyyy-MM-dd HH:mm"_s);
    default: return {};
    }
}

QHash<int, QByteArray> FolderModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IsFolderRole, "isFolder"}, {DetailRole, "detail"}};
}

// Compares the resolved path, so setting "~" while the home folder is open changes nothing. An
// empty text opens home. parentFolder and crumbs are worked out from m_folder, so folderChanged
// announces them as well.
void FolderModel::setFolder(const QString &folder)
{
    const QString resolved = resolvePath(homeFolder(), folder.isEmpty() ? homeFolder() : folder);
    if (resolved == m_folder)
        return;
    m_folder = resolved;
    emit folderChanged();
    list();
}

void FolderModel::setNameFilters(const QStringList &filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    emit nameFiltersChanged();
    list();
}

void FolderModel::setShowHidden(bool show)
{
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    emit showHiddenChanged();
    list();
}

void FolderModel::setShowFiles(bool show)
{
    if (show == m_showFiles)
        return;
    m_showFiles = show;
    emit showFilesChanged();
    list();
}

QString FolderModel::parentFolder() const
{
    if (m_folder.isEmpty() || QDir(m_folder).isRoot())
        return {};
    return QFileInfo(m_folder).absolutePath();
}

QVariantList FolderModel::crumbs() const
{
    QVariantList out;
    if (m_folder.isEmpty())
        return out;
    // Inside the home folder the bar starts there, as people think of their files.
    const QString home = homeFolder();
    QString base;
    QString rest;
    // The slash is part of the test, so with home at /home/u the folder /home/u2 is not taken to
    // lie inside it.
    if (m_folder == home || m_folder.startsWith(home + u'/')) {
        out.append(QVariantMap{{u"name"_s, QCoreApplication::translate("FolderModel", "主目录")}, {u"path"_s, home}, {u"symbol"_s, u"house"_s}});
        base = home;
        rest = m_folder.mid(home.size());
    } else {
        out.append(QVariantMap{{u"name"_s, u"/"_s}, {u"path"_s, u"/"_s}, {u"symbol"_s, u"internaldrive"_s}});
        base = QString();
        rest = m_folder;
    }
    // base grows by one part a step, so each crumb carries a full path: /home/u/runs/old gives
    // home, then /home/u/runs, then /home/u/runs/old. Outside home, base starts empty and not as
    // "/", or the first path would begin with two slashes.
    for (const QString &part : rest.split(u'/', Qt::SkipEmptyParts)) {
        base += u'/' + part;
        out.append(QVariantMap{{u"name"_s, part}, {u"path"_s, base}, {u"symbol"_s, QString()}});
    }
    return out;
}

void FolderModel::refresh() { list(); }

void FolderModel::list()
{
    // Before a folder is set the other setters store their value without touching the disk;
    // setFolder() then lists with all of them applied.
    if (m_folder.isEmpty())
        return;
    QList<Entry> entries;
    // On failure entries stays empty and still goes through the reset below, so rows of an earlier
    // folder do not remain beside the error.
    const QString failure = listingFailure(m_folder);
    if (failure.isEmpty()) {
        const QDir dir(m_folder);
        const QDir::Filters hidden = m_showHidden ? QDir::Hidden : QDir::Filters();
        // Folders are fetched apart from files, so the name filters do not hide them and the user
        // can still go into them.
        QFileInfoList folders = dir.entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot | hidden, QDir::NoSort);
        QFileInfoList files;
        if (m_showFiles) {
            files = dir.entryInfoList(QDir::Files | hidden, QDir::NoSort);
            // Matched without regard to case, so "RUN.GPX" shows with "*.gpx".
            QList<QRegularExpression> patterns;
            // The converted pattern is anchored and must match the whole name, so "*.gpx" leaves
            // out "run.gpx.bak".
            for (const QString &f : std::as_const(m_nameFilters))
                patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(f),
                                                   QRegularExpression::CaseInsensitiveOption));
            // A file stays if at least one pattern matches. Without patterns this step has to be
            // skipped, as none_of over an empty list is true and would remove every file.
            if (!patterns.isEmpty()) {
                files.removeIf([&](const QFileInfo &info) {
                    return std::none_of(patterns.cbegin(), patterns.cend(),
                                        [&](const QRegularExpression &p) { return p.match(info.fileName()).hasMatch(); });
                });
            }
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const auto byName = [&](const QFileInfo &a, const QFileInfo &b) { return naturalCompare(collator, a.fileName(), b.fileName()) < 0; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        entries.reserve(folders.size() + files.size());
        for (const QFileInfo &info : std::as_const(folders))
            entries.append({info.fileName(), info.absoluteFilePath(), true, 0, info.lastModified()});
        for (const QFileInfo &info : std::as_const(files))
            entries.append({info.fileName(), info.absoluteFilePath(), false, info.size(), info.lastModified()});
    }
    const int before = count();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    if (before != count())
        emit countChanged();
    setError(failure);
    // watch() reads m_error, so it has to run after setError().
    watch();
}

void FolderModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void FolderModel::watch()
{
    const QStringList watched = m_watcher.directories();
    if (watched == QStringList{m_folder})
        return;
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    // A folder that could not be listed is not added; refresh() or a changed setting lists it
    // anew.
    if (m_error.isEmpty())
        m_watcher.addPath(m_folder);
}

QVariantMap FolderModel::get(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    const QModelIndex i = index(row);
    return {{u"name"_s, data(i, NameRole)}, {u"path"_s, data(i, PathRole)}, {u"isFolder"_s, data(i, IsFolderRole)},
            {u"detail"_s, data(i, DetailRole)}};
}

int FolderModel::indexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Case counts here, unlike in the name filters: "Run.gpx" does not find "run.gpx".
        if (m_entries.at(i).name == name)
            return int(i);
    }
    return -1;
}

QVariantList FolderModel::places()
{
    struct Place {
        QString title;
        QString path;
        QString symbol;
    };
    const QString home = homeFolder();
    const auto standard = [](QStandardPaths::StandardLocation location) {
        return QDir::cleanPath(QStandardPaths::writableLocation(location));
    };
    const QList<Place> candidates{
        {QCoreApplication::translate("FolderModel", "主目录"), home, u"house"_s},
        {QCoreApplication::translate("FolderModel", "桌面"), standard(QStandardPaths::DesktopLocation), u"menubar.dock.rectangle"_s},
        {QCoreApplication::translate("FolderModel", "文稿"), standard(QStandardPaths::DocumentsLocation), u"doc.text"_s},
        {QCoreApplication::translate("FolderModel", "下载"), standard(QStandardPaths::DownloadLocation), u"arrow.down.circle"_s},
        {QCoreApplication::translate("FolderModel", "根目录"), u"/"_s, u"internaldrive"_s},
    };
    QVariantList out;
    QStringList seen;
    for (const Place &p : candidates) {
        // Without the folder the platform falls back to home; list each place once.
        if (p.path.isEmpty() || seen.contains(p.path) || !QFileInfo(p.path).isDir())
            continue;
        seen.append(p.path);
        out.append(QVariantMap{{u"title"_s, p.title}, {u"path"_s, p.path}, {u"symbol"_s, p.symbol}});
    }
    return out;
}

QStringList FolderModel::patternsOf(const QString &filterText)
{
    // Only the first pair of parentheses is used; a text without any is read as a bare list of
    // patterns. "GPX (*.gpx *.GPX)" gives two patterns, of which the loop below keeps "*.gpx", the
    // first spelling.
    static const QRegularExpression inParentheses(u"\\(([^)]*)\\)"_s);
    const QRegularExpressionMatch m = inParentheses.match(filterText);
    const QString list = m.hasMatch() ? m.captured(1) : filterText;
    QStringList patterns = list.split(u' ', Qt::SkipEmptyParts);
    // "*" alone lets every file through: the same as no filter.
    if (patterns.contains(u"*"_s) || patterns.contains(u"*.*"_s))
        return {};
    // One case of each, as the folder is matched without regard to case.
    QStringList unique;
    for (const QString &p : std::as_const(patterns)) {
        if (!unique.contains(p, Qt::CaseInsensitive))
            unique.append(p);
    }
    return unique;
}

QString FolderModel::resolvePath(const QString &base, const QString &path)
{
    // "~/runs" loses its "~" but keeps the slash, giving home plus "/runs". Against /home/u/a,
    // "../b" becomes /home/u/a/../b and is cleaned to /home/u/b. Cleaning works on the text alone
    // and does not follow symbolic links.
    const QString home = homeFolder();
    QString p = path;
    if (p == u"~")
        p = home;
    else if (p.startsWith(u"~/"_s))
        p = home + p.mid(1);
    else if (!QDir::isAbsolutePath(p))
        p = (base.isEmpty() ? home : base) + u'/' + p;
    return QDir::cleanPath(p);
}

QVariantMap FolderModel::saveTarget(const QString &folder, const QString &name, const QString &defaultSuffix)
{
    // Refusals carry the same four keys as the other results, with an empty path, so the caller
    // can read any key without testing for it.
    const auto refuse = [](const QString &error) {
        return QVariantMap{{u"path"_s, QString()}, {u"exists"_s, false}, {u"isFolder"_s, false}, {u"error"_s, error}};
    };
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return refuse(QCoreApplication::translate("FolderModel", "请输入文件名。"));
    if (trimmed.contains(QChar(0)))
        return refuse(QCoreApplication::translate("FolderModel", "文件名里不能有空字符。"));
    QString path = resolvePath(folder, trimmed);
    QFileInfo info(path);
    // A folder's name (or "..") moves the chooser there instead of saving.
    if (info.isDir())
        return {{u"path"_s, path}, {u"exists"_s, true}, {u"isFolder"_s, true}, {u"error"_s, QString()}};
    // Tested on the typed name, as resolvePath() has already cleaned the trailing slash off path.
    if (trimmed.endsWith(u'/'))
        return refuse(QCoreApplication::translate("FolderModel", "没有这个文件夹：%1").arg(path));
    // The limit counts bytes, not characters: a character such as 跑 takes three in UTF-8, so 86 of
    // them make 258 bytes and are refused.
    if (info.fileName().toUtf8().size() > maxNameBytes)
        return refuse(QCoreApplication::translate("FolderModel", "文件名太长。"));
    // With the suffix "gpx", "run" becomes "run.gpx", while "run.tcx" and "run." stay as typed.
    // info is rebuilt because the checks below must look at the new path.
    if (info.suffix().isEmpty() && !defaultSuffix.isEmpty() && !info.fileName().endsWith(u'.')) {
        path += u'.' + defaultSuffix;
        info = QFileInfo(path);
    }
    const QFileInfo parent(info.absolutePath());
    if (!parent.isDir())
        return refuse(QCoreApplication::translate("FolderModel", "没有这个文件夹：%1").arg(parent.absoluteFilePath()));
    // exists() follows links and is false for one whose target is gone; isSymLink() still reports
    // that name as taken. isFolder is asked again because the added suffix may have led to a
    // folder.
    return {{u"path"_s, path}, {u"exists"_s, info.exists() || info.isSymLink()}, {u"isFolder"_s, info.isDir()}, {u"error"_s, QString()}};
}

// One decimal below 10 and none from there on: 1536 bytes give "1.5 KB", 20480 give "20 KB".
QString FolderModel::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    const char16_t *units[] = {u"KB", u"MB", u"GB", u"TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Stops at TB, the last entry of units, however large the value.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // QString::number always uses "." whatever the locale.
    return QString::number(value, 'f', value < 10 ? 1 : 0) + u' ' + QString::fromUtf16(units[unit]);
}

}  // namespace paceloom
