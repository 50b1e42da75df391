// SPDX-License-Identifier: GPL-3.0-or-later
// The stores' JSON arrays as bytes: parsed, and written in the indented form.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>

#include <optional>

namespace paceloom::JsonFile {

// The document's top-level array; nothing when the bytes are not a JSON array.
std::optional<QJsonArray> parseArray(const QByteArray &bytes);
// Pretty-printed; QJsonObject keeps keys sorted.
QByteArray indented(const QJsonArray &array);
// The array of these elements, each already encoded in the indented form (four spaces in front
// of the braces) that indented() produces; lets a store keep its elements encoded.
QByteArray arrayOfElements(const QList<QByteArray> &elements);

}  // namespace paceloom::JsonFile
