// Whole-file reading and atomic writing of the stores' JSON arrays.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace paceloom::JsonFile {

// The file's top-level array; nothing when the file is missing, unreadable or not a JSON array.
std::optional<QJsonArray> readArray(const QString &path);
// Pretty-printed (QJsonObject keeps keys sorted), written aside and renamed over the old file,
// so a reader sees either the old document or the new one. False when anything failed.
bool writeArray(const QString &path, const QJsonArray &array);

// One array element in the indented form writeArray uses, so that a store can keep its
// elements encoded and rewrite a long file without encoding every element again.
QByteArray encodeElement(const QJsonObject &object);
// The same bytes writeArray writes for the array of these elements.
bool writeElements(const QString &path, const QList<QByteArray> &elements);

}  // namespace paceloom::JsonFile
