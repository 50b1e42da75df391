// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage.h"

#include "files/private_file.h"
#include "files/user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace paceloom {

// Resolves the app's private folder and builds file paths inside it, repeating the lookup and the
// folder's preparation on each call, since nothing is cached here.
Q_LOGGING_CATEGORY(lcRecords, "paceloom.records")

namespace Storage {

QString directory()
{
    QString why;
    QString base = UserFolders::location(UserFolders::Kind::data, &why);
    if (base.isEmpty()) {
        qCWarning(lcRecords).noquote() << why << "- using the temporary folder";
        base = QDir::tempPath();
    }
    const QString dir = base + QStringLiteral("/Paceloom");
    // A failure only logs: the path is returned all the same, so a non-empty result does not prove
    // the folder usable.
    if (const auto failure = PrivateFile::makePrivateDirectory(dir))
        qCWarning(lcRecords).noquote() << "cannot prepare" << failure->path << "-" << failure->reason;
    return dir;
}

QString filePath(const QString &name)
{
    return directory() + u'/' + name;
}

}  // namespace Storage

}  // namespace paceloom
