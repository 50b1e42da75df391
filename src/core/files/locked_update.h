// SPDX-License-Identifier: GPL-3.0-or-later
// The change step of every file several Paceloom processes share: the file's latest content is
// read under its lock, the changes not yet stored are replayed on it, and the result is written
// whole. A file that cannot be read or decoded is moved aside before anything replaces it.
#pragma once

#include "shared_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace paceloom {

template <typename Value>
struct LockedOutcome {
    Value value;           // what to show: the stored result, or the changes on what was last known
    bool changed = false;  // a replayed change found something to change
    bool stored = false;
    QString error;         // when not stored: the path and the system's reason
};

template <typename Value>
struct LockedUpdate {
    // The value the bytes hold; nothing when they do not decode.
    std::function<std::optional<Value>(const QByteArray &)> decode;
    // Replays every change not yet stored; false when none of them changed anything. `lost`:
    // the file could not be read, and the changes start from an empty value.
    std::function<bool(Value &, bool lost)> replay;
    std::function<QByteArray(const Value &)> encode;
    // The bytes now on disk and the value they hold; may be empty.
    std::function<void(const QByteArray &, const Value &)> written;
};

// A failure is warned about by `file` in its category. Nothing is written, and an unreadable file
// stays where it is, when no change changed anything. When the file could not be read under the
// lock, the changes are replayed on `lastKnown` instead, or not at all when it is null.
template <typename Value>
LockedOutcome<Value> lockedUpdate(SharedFile &file, const LockedUpdate<Value> &update, const Value *lastKnown)
{
    LockedOutcome<Value> outcome;
    std::optional<Value> result;
    outcome.stored = file.withLock(
        [&] {
            const SharedFile::Content content = file.read();
            std::optional<Value> latest;
            if (content.state == SharedFile::Content::State::read)
                latest = update.decode(content.bytes);
            else if (content.state == SharedFile::Content::State::missing)
                latest = Value{};
            result = latest.value_or(Value{});
            outcome.changed = update.replay(*result, !latest);
            if (!outcome.changed)
                return true;
            // Unreadable: keep what it holds for the user, then start afresh.
            if (!latest && !file.moveAside(&outcome.error)) {
                result.reset();  // nothing changed on disk: show the changes on what was last known
                return false;
            }
            const QByteArray bytes = update.encode(*result);
            if (!file.write(bytes, &outcome.error))
                return false;
            if (update.written)
                update.written(bytes, *result);
            return true;
        },
        &outcome.error);
    if (!result) {
        // Not read under the lock: the changes apply to what was last known.
        result = lastKnown ? *lastKnown : Value{};
        outcome.changed = lastKnown && update.replay(*result, false);
    }
    if (outcome.stored)
        outcome.error.clear();
    outcome.value = std::move(*result);
    return outcome;
}

}  // namespace paceloom
