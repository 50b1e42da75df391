// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_file.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace paceloom::JsonFile {

// Converts between bytes and JSON arrays, with a second writer that only joins elements already
// encoded, so a caller need not serialize unchanged ones again.
std::optional<QJsonArray> parseArray(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

QByteArray indented(const QJsonArray &array) { return QJsonDocument(array).toJson(QJsonDocument::Indented); }

QByteArray arrayOfElements(const QList<QByteArray> &elements)
{
    // For n elements, brackets, separators and newlines take 2n + 3 bytes, one under this sum; an
    // empty array takes exactly 4.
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
    return bytes;
}

}  // namespace paceloom::JsonFile
