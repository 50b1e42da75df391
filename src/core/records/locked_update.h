// The change step the JSON stores share: changes not yet stored are replayed on the file's latest
// content under its lock, and the result is written whole.
#pragma once

#include "files/shared_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace paceloom::JsonStore {

template <typename Listing>
struct UpdateOutcome {
    Listing listing;       // what to show: the stored result, or the changes on what was last known
    bool changed = false;  // a replayed change found something to change
    bool stored = false;
    QString error;         // when not stored: the path and the system's reason
};

template <typename Listing>
struct Update {
    // The listing the bytes hold; nothing when they do not decode.
    std::function<std::optional<Listing>(const QByteArray &)> decode;
    // Replays every change not yet stored; false when none of them changed anything.
    std::function<bool(Listing &)> replay;
    std::function<QByteArray(const Listing &)> encode;
    // The bytes now on disk and the listing they hold.
    std::function<void(const QByteArray &, const Listing &)> written;
};

// A file that cannot be read or decoded is moved aside before anything replaces it; a failure is
// warned about by `file` in its category. Nothing is written when no change changed anything.
template <typename Listing>
UpdateOutcome<Listing> lockedUpdate(SharedFile &file, const Update<Listing> &update, const Listing &lastKnown)
{
    UpdateOutcome<Listing> outcome;
    std::optional<Listing> result;
    outcome.stored = file.withLock(
        [&] {
            const SharedFile::Content content = file.read();
            std::optional<Listing> latest;
            if (content.state == SharedFile::Content::State::read)
                latest = update.decode(content.bytes);
            else if (content.state == SharedFile::Content::State::missing)
                latest = Listing{};
            // Unreadable: keep what it holds for the user, then start afresh.
            if (!latest && !file.moveAside(&outcome.error))
                return false;
            result = latest.value_or(Listing{});
            outcome.changed = update.replay(*result);
            if (!outcome.changed)
                return true;
            const QByteArray bytes = update.encode(*result);
            if (!file.write(bytes, &outcome.error))
                return false;
            update.written(bytes, *result);
            return true;
        },
        &outcome.error);
    if (!result) {
        // Not read under the lock: the changes apply to what was last known.
        result = lastKnown;
        outcome.changed = update.replay(*result);
    }
    if (outcome.stored)
        outcome.error.clear();
    outcome.listing = std::move(*result);
    return outcome;
}

}  // namespace paceloom::JsonStore
