// SPDX-License-Identifier: GPL-3.0-or-later
// Outside text quoted back in an error message: a value of any size must leave the message
// readable, so it is cut with an ellipsis.
#pragma once

#include <QString>
#include <QStringView>

namespace paceloom {

// The most characters of a value an error message repeats.
inline constexpr qsizetype shownTextLimit = 60;

// `text` itself when it has at most `limit` characters; otherwise its first characters and "…",
// `limit` characters in all. A surrogate pair is never split.
QString shownText(QStringView text, qsizetype limit = shownTextLimit);

}  // namespace paceloom
