// SPDX-License-Identifier: GPL-3.0-or-later
// The history of generated workouts: newest first, at most 500, mirrored to "history.json".
#pragma once

#include "removal_undo.h"
#include "synthesis/coding.h"
#include "synthesis/models.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <optional>

namespace paceloom {

class SharedFile;

struct HistoryEntry {
    QUuid id;
    QDateTime startDate;
    ActivityKind kind = ActivityKind::outdoorRun;
    double distanceMeters = 0;
    double durationSeconds = 0;
    int averageHeartRate = 0;
    int maxHeartRate = 0;
    double energyKcal = 0;
    qint64 steps = 0;
    bool wroteToHealth = false;
    QString message;
    QDateTime createdAt;

    // The message of an entry whose workout is still being written; the write completes it.
    static constexpr QStringView pendingMessage = u"正在写入「健康」…";  // untranslated: a marker in the file, shown translated
    bool isPending() const { return !wroteToHealth && message == pendingMessage; }

    double distanceKm() const { return distanceMeters / 1000.0; }
    double paceSecondsPerKm() const { return distanceMeters > 0 ? durationSeconds / (distanceMeters / 1000.0) : 0; }

    bool operator==(const HistoryEntry &) const = default;
};

namespace Coding {
// Dates as whole-second UTC, the id in upper case: the form of "history.json".
QJsonObject encode(const HistoryEntry &entry);
template <> HistoryEntry decode<HistoryEntry>(const QJsonValue &, const QString &);
}  // namespace Coding

// The list is published to QML as a QVariantList of maps (one per entry, keys below) rather than
// a list model: it is replaced as a whole after every change, holds at most 500 rows, and the
// History screen only shows and deletes them. Keys: id (upper-case text), startDate, createdAt
// (QDateTime), kind (raw value), kindTitle, distanceMeters, distanceKm, durationSeconds,
// paceSecondsPerKm, averageHeartRate, maxHeartRate, energyKcal, steps, wroteToHealth, message.
class HistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entryList NOTIFY entriesChanged)
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    // Why the last change could not be stored: the path and the system's reason (a lock that
    // could not be had, a full disk, no permission); empty once a change is stored again.
    Q_PROPERTY(QString writeError READ writeError NOTIFY writeErrorChanged)
    // How many entries the last remove() or removeAll() took away that restoreRemoved() can
    // still bring back.
    Q_PROPERTY(int removedCount READ removedCount NOTIFY removedChanged)

public:
    static constexpr qsizetype maxEntries = 500;

    // Loads `filePath` (default: "history.json" in the data directory). A missing or
    // undecodable file gives an empty history; nothing is written until the first change.
    explicit HistoryStore(const QString &filePath = {}, QObject *parent = nullptr);
    ~HistoryStore() override;

    const QList<HistoryEntry> &entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    QString filePath() const { return m_filePath; }
    // Why the last change could not be stored; empty once one was. The change stays in memory
    // and is stored with the next one that succeeds.
    const QString &writeError() const { return m_writeError; }

    // Inserts at the front and drops the oldest beyond 500. Duplicate ids are kept.
    HistoryEntry add(const HistoryEntry &entry);
    // Gives the pending entries with this id their outcome. An entry deleted meanwhile stays
    // deleted and one completed meanwhile keeps its outcome: nothing is brought back.
    void complete(const QUuid &id, bool wroteToHealth, const QString &message);
    // Deletes every entry with this id; the file is rewritten even when none matched.
    void remove(const QUuid &id);
    Q_INVOKABLE void remove(const QString &id) { remove(QUuid::fromString(id)); }
    Q_INVOKABLE void removeAll();
    // Undo of the last remove() or removeAll(): the entries it took from this store's list go
    // back to their places among the older ones (entries added since stay in front), except
    // those whose id is listed again. Gives how many came back; a second call brings nothing.
    Q_INVOKABLE int restoreRemoved();
    int removedCount() const { return static_cast<int>(m_removed.size()); }

    // add() and complete() for a caller on another thread (the recorder's write), safe from
    // several threads at once: the change, with every earlier one not yet stored, is written on
    // the file's latest content under its lock. This store takes the result in on its own thread
    // (at once when called there, else by a queued call): its entries, writeError and signals
    // change there. Gives why the change could not be stored; empty when it was.
    // `keepWhenNotStored`: a change that could not be stored stays for a later one to store, as
    // with add(); otherwise it is dropped.
    QString addDetached(const HistoryEntry &entry, bool keepWhenNotStored);
    QString completeDetached(const QUuid &id, bool wroteToHealth, const QString &message);
    // completeDetached() without a write of its own: the outcome shows at once and goes to the
    // file with the next change stored (storeUnsavedDetached() when there is none). A batch
    // stores each workout's outcome with the next one's pending entry, one write for both.
    void completeLaterDetached(const QUuid &id, bool wroteToHealth, const QString &message);
    // Stores the changes not yet stored, if any; why they could not be, or empty.
    QString storeUnsavedDetached();

    QVariantList entryList() const;

    // Takes in what another process wrote since; changes made here but not yet stored stay.
    void reload();

    // The entries a history file holds, or nothing when it is missing or does not decode.
    static std::optional<QList<HistoryEntry>> readFile(const QString &filePath);
    // The same of a file's bytes.
    static std::optional<QList<HistoryEntry>> decodeFile(const QByteArray &bytes);

signals:
    void entriesChanged();
    void writeErrorChanged();
    void removedChanged();

private:
    // A change not yet stored, replayed on the latest file content.
    struct Change {
        // none: nothing of its own, for storing the earlier ones
        enum class Kind { add, complete, remove, removeAll, restore, none } kind;
        HistoryEntry entry;  // add; complete: the id, wroteToHealth and message
        QUuid id;            // remove
        // restore: each entry with its place counted from the oldest end, in rising order
        RemovalUndo<HistoryEntry>::Removed restored = {};
    };
    // Entries with each one's encoded form, in step, so an add encodes one entry rather than 500.
    struct Listing {
        QList<HistoryEntry> entries;
        QList<QByteArray> encoded;
    };

    // Applies `change` and every earlier one not yet stored to the file's latest content under
    // the lock and writes the result; a failure is warned about and its reason returned. Any
    // thread.
    QString store(const Change &change, bool keepWhenNotStored);
    // store() and taking the result in on this store's thread.
    QString storeAndPublish(const Change &change, bool keepWhenNotStored);
    // On this store's thread: the last write's error, and the entries with the changes not yet
    // stored: on the latest file content, or (`lastKnown`, after a failed write) on the content
    // last read or written.
    void adopt(const QString &error);
    void publishLatest(bool lastKnown);
    // The listing a file holds: from the cache when its bytes are those last seen. Any thread.
    std::optional<Listing> decoded(const QByteArray &bytes);
    // Under m_mutex: `bytes` and their listing become the content last read or written.
    void remember(const QByteArray &bytes, const Listing &listing);
    static void apply(Listing &listing, const Change &change);
    void setWriteError(const QString &error);
    void publish(Listing listing);

    QString m_filePath;
    SharedFile *m_file;
    // This store's thread only.
    QList<HistoryEntry> m_entries;
    QString m_writeError;
    // What the last removal took, as a restore change would put it back.
    RemovalUndo<HistoryEntry> m_removed;
    // Shared with the threads of detached changes, under m_mutex: the changes not yet stored,
    // and the file's content as last read or written with its listing.
    mutable QMutex m_mutex;
    QList<Change> m_unsaved;
    QByteArray m_diskBytes;
    Listing m_disk;
    // The content before that: the store's thread may read it while another thread replaces
    // it, and should not make the next writer decode the file again.
    QByteArray m_earlierBytes;
    Listing m_earlier;
};

inline size_t qHash(const HistoryEntry &e, size_t seed = 0)
{
    return qHashMulti(seed, e.id, e.startDate, e.kind, e.distanceMeters, e.durationSeconds, e.averageHeartRate,
                      e.maxHeartRate, e.energyKcal, e.steps, e.wroteToHealth, e.message, e.createdAt);
}

}  // namespace paceloom
