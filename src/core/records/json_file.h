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

// Writes the array of these elements, each already encoded in the indented form (four spaces
// in front of the braces) that writeArray produces; lets a store keep its elements encoded.
bool writeElements(const QString &path, const QList<QByteArray> &elements);

}  // namespace paceloom::JsonFile
