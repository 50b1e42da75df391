#include "json_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace paceloom::JsonFile {

std::optional<QJsonArray> readArray(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: a short write (disk full, size limit) shows here rather than being lost in close().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

bool writeArray(const QString &path, const QJsonArray &array)
{
    return writeBytes(path, QJsonDocument(array).toJson(QJsonDocument::Indented));
}

bool writeElements(const QString &path, const QList<QByteArray> &elements)
{
    qsizetype size = 4;
    for (const QByteArray &e : elements)
        size += e.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append("[\n");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            bytes.append(",\n");
        bytes.append(elements[i]);
    }
    bytes.append(elements.isEmpty() ? "]\n" : "\n]\n");
    return writeBytes(path, bytes);
}

}  // namespace paceloom::JsonFile
