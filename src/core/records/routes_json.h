// SPDX-License-Identifier: GPL-3.0-or-later
// "routes.json" read in one pass over its bytes, without a QJsonDocument of the whole file.
#pragma once

#include "content_fingerprint.h"
#include "route_library.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class QIODevice;

namespace paceloom::RoutesJson {

using Fingerprint = ContentFingerprint;

struct Decoded {
    // notUsual: not the form this reader knows (other keys, escapes, a byte-order mark, a file
    // that is not JSON at all...): the general decoder gives the answer. readFailed: the device
    // stopped giving bytes before their end.
    enum class Outcome { understood, notUsual, readFailed };
    Outcome outcome = Outcome::notUsual;
    QList<SavedRoute> routes;
    Fingerprint fingerprint;  // of what was read, when understood
};

// The routes of the file's usual form: an array of {createdAt, id, name, points} objects whose
// points are {id, latitude, longitude}, in any key order and layout. Points off the globe are
// dropped and each route is measured, as the general decoder does.
Decoded decodeUsual(QByteArrayView bytes);
// The same, read from `device` a few megabytes at a time.
Decoded decodeUsual(QIODevice &device);

// The file's bytes for `routes`, as a QJsonDocument of their encoded array writes them (indented),
// without building one: for a thousand routes of a thousand points that took 3.7 s and 860 MB.
QByteArray encode(const QList<SavedRoute> &routes);

}  // namespace paceloom::RoutesJson
