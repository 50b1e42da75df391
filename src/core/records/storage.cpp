#include "storage.h"

#include <QDir>
#include <QStandardPaths>

namespace paceloom::Storage {

QString directory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/Paceloom");
    QDir().mkpath(dir);  // errors surface as failed writes, which the stores already tolerate
    return dir;
}

QString fileURL(const QString &name)
{
    return directory() + u'/' + name;
}

}  // namespace paceloom::Storage
