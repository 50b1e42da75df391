// SPDX-License-Identifier: GPL-3.0-or-later
// The INI form QSettings reads and writes ([General], key=value, its quoting and escapes), so a
// file the app writes reads the same in QSettings and back. Written by hand: QSettings neither
// takes a lock that other processes honour nor reports a file it could not read.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace paceloom::IniFile {

// The values a file holds, keys of other sections as "section/key"; nothing when the bytes are
// not such a file (not UTF-8, a line cut short).
std::optional<QMap<QString, QVariant>> parse(const QByteArray &bytes);
// The values as one [General] section, in key order.
QByteArray serialize(const QMap<QString, QVariant> &values);

}  // namespace paceloom::IniFile
