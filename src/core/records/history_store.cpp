// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_store.h"

#include "assign_field.h"
#include "files/bounded_read.h"
#include "files/shared_file.h"
#include "json_file.h"
#include "files/locked_update.h"
#include "storage.h"

#include <QFile>
#include <QThread>

#include <QVariantMap>

#include <algorithm>
#include <charconv>
#include <utility>
#include <cmath>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Gives -1 at the first character that is not an ASCII digit. The caller must make sure that from
// + count lies within the text.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The whole-second UTC form this file is written in, read without the general ISO parser
// (a 500-entry history holds 1000 dates); other forms go the general way.
QDateTime readDate(const Coding::ObjectReader &r, const QString &key)
{
    const QString text = r.string(key);
    // The length is tested first, so the fixed positions read here and by digits() exist.
    if (text.size() == 20 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':'
        && text[16] == u':' && text[19] == u'Z') {
        // A stray character reads as -1, and -1 is a valid year to QDate (1 BC): check the year too.
        const int year = digits(text, 0, 4);
        // A -1 for month or day makes the date invalid, and a -1 for hour, minute or second fails
        // QTime::isValid, so only the year needs its own test.
        const QDate date(year, digits(text, 5, 2), digits(text, 8, 2));
        const int h = digits(text, 11, 2), m = digits(text, 14, 2), s = digits(text, 17, 2);
        if (year >= 0 && date.isValid() && QTime::isValid(h, m, s))
            return QDateTime(date, QTime(h, m, s), Qt::UTC);
    }
    return r.date(key);
}

void appendInteger(QByteArray &out, qint64 value)
{
    // The longest qint64 takes 20 characters with its sign. to_chars writes no terminator, so the
    // length comes from end.ptr.
    char buffer[24];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end.ptr - buffer);
}

void appendNumber(QByteArray &out, double value)
{
    // As QJsonDocument writes it: whole numbers up to 2^53 as integers, others in the shortest
    // form that reads back exactly.
    constexpr double exactLimit = 9007199254740992.0;
    // 5000.0 is written as 5000, while 5012.5 goes to the next branch. NaN fails the first
    // comparison because it equals nothing, and infinity fails the limit; both end up as null,
    // since JSON has no form for them.
    if (std::trunc(value) == value && std::abs(value) <= exactLimit) {
        appendInteger(out, static_cast<qint64>(value));
    } else if (std::isfinite(value)) {
        // The shortest exact form of a double needs at most 24 characters, as in
        // -2.2250738585072014e-308.
        char buffer[32];
        const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, end.ptr - buffer);
    } else {
        out.append("null");
    }
}

void appendString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Bytes of a multi-byte UTF-8 character are 0x80 or higher. As a signed char they would be
        // negative and pass the test for control characters below; unsigned, they are copied
        // unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (u < 0x20) {
                constexpr char hex[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 0xf]};
                out.append(escaped, sizeof escaped);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

// "2024-05-01T07:30:00Z", the same text as Coding::encodeDate with whole seconds.
void appendDate(QByteArray &out, const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    // The template below has room for four year digits and no sign, so an invalid date or a year
    // outside 0 to 9999 takes the general encoder.
    if (!day.isValid() || day.year() < 0 || day.year() > 9999) {
        appendString(out, Coding::encodeDate(date, Coding::DateStyle::wholeSeconds));
        return;
    }
    const QTime time = utc.time();
    char text[] = "\"0000-00-00T00:00:00Z\"";
    // Fills a field from its last digit backwards, which leaves leading zeros in place: month 5 at
    // position 6 becomes 05. Positions count the opening quote as 0.
    auto put = [&text](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(1, day.year(), 4);
    put(6, day.month(), 2);
    put(9, day.day(), 2);
    put(12, time.hour(), 2);
    put(15, time.minute(), 2);
    put(18, time.second(), 2);
    // Leaves out the terminating zero that the string literal adds to the array.
    out.append(text, sizeof text - 1);
}

// One entry as the element of the indented history array, written directly: encoding through
// QJsonObject costs more than the whole file write, and the first add after start-up encodes
// every loaded entry. Keys in sorted order, the same bytes QJsonDocument::Indented produces.
class ElementWriter {
public:
    // Starts one array element at a four-space indent. The comma between elements is not written
    // here; finish() closes the object and may be called only once, since it appends to the same
    // buffer.
    explicit ElementWriter(qsizetype reserve) { m_out.reserve(reserve); m_out.append("    {"); }

    void number(const char *key, double value) { appendNumber(begin(key), value); }
    void integer(const char *key, qint64 value) { appendInteger(begin(key), value); }
    void text(const char *key, const QString &value) { appendString(begin(key), value); }
    void boolean(const char *key, bool value) { begin(key).append(value ? "true" : "false"); }
    void date(const char *key, const QDateTime &value) { appendDate(begin(key), value); }
    // Ids are plain ASCII: no escaping needed.
    void uuid(const char *key, const QUuid &value)
    {
        begin(key).append('"').append(uuidText(value).toLatin1()).append('"');
    }
    QByteArray finish() { return m_out.append("\n    }"); }

private:
    QByteArray &begin(const char *key)
    {
        // The comma goes in front of each field but the first, so the last one needs no special
        // treatment. The returned buffer is ready for the value, which the caller must append
        // before the next begin().
        if (m_fields++ > 0)
            m_out.append(',');
        return m_out.append("\n        \"").append(key).append("\": ");
    }

    QByteArray m_out;
    int m_fields = 0;
};

QByteArray encodedElement(const HistoryEntry &e)
{
    // A UTF-16 unit takes at most three bytes in UTF-8. Escapes can need more, and the buffer then
    // simply grows.
    ElementWriter w(480 + e.message.size() * 3);
    // A new field needs its sorted place here and a line in both encode() and decode(). Entries
    // read from the file are encoded again from the struct, so a field that decode() does not read
    // is lost at the next write.
    w.integer("averageHeartRate", e.averageHeartRate);
    w.date("createdAt", e.createdAt);
    w.number("distanceMeters", e.distanceMeters);
    w.number("durationSeconds", e.durationSeconds);
    w.number("energyKcal", e.energyKcal);
    w.uuid("id", e.id);
    w.text("kind", rawValue(e.kind));
    w.integer("maxHeartRate", e.maxHeartRate);
    w.text("message", e.message);
    w.date("startDate", e.startDate);
    w.integer("steps", e.steps);
    w.boolean("wroteToHealth", e.wroteToHealth);
    return w.finish();
}

}  // namespace

namespace Coding {

// Must hold the same fields and value forms as encodedElement(), which writes the file's elements
// without going through this object.
QJsonObject encode(const HistoryEntry &entry)
{
    return QJsonObject{
        {u"id"_s, uuidText(entry.id)},
        {u"startDate"_s, encodeDate(entry.startDate, DateStyle::wholeSeconds)},
        {u"kind"_s, rawValue(entry.kind)},
        {u"distanceMeters"_s, entry.distanceMeters},
        {u"durationSeconds"_s, entry.durationSeconds},
        {u"averageHeartRate"_s, entry.averageHeartRate},
        {u"maxHeartRate"_s, entry.maxHeartRate},
        {u"energyKcal"_s, entry.energyKcal},
        {u"steps"_s, entry.steps},
        {u"wroteToHealth"_s, entry.wroteToHealth},
        {u"message"_s, entry.message},
        {u"createdAt"_s, encodeDate(entry.createdAt, DateStyle::wholeSeconds)},
    };
}

// Dates come back without fractions of a second, so an entry read from the file can differ from
// the one that was added with milliseconds.
template <>
HistoryEntry decode<HistoryEntry>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, path.isEmpty() ? u"HistoryEntry"_s : path);
    HistoryEntry e;
    e.id = r.uuid(u"id"_s);
    e.startDate = readDate(r, u"startDate"_s);
    e.kind = r.activityKind(u"kind"_s);
    e.distanceMeters = r.number(u"distanceMeters"_s);
    e.durationSeconds = r.number(u"durationSeconds"_s);
    e.averageHeartRate = r.int32(u"averageHeartRate"_s);
    e.maxHeartRate = r.int32(u"maxHeartRate"_s);
    e.energyKcal = r.number(u"energyKcal"_s);
    e.steps = r.integer(u"steps"_s);
    e.wroteToHealth = r.boolean(u"wroteToHealth"_s);
    e.message = r.string(u"message"_s);
    e.createdAt = readDate(r, u"createdAt"_s);
    return e;
}

}  // namespace Coding

namespace {

// Where the top-level array's `count`th element ends (at the comma after it) when the array
// holds more than that. A file written by an older version or by hand can hold tens of thousands
// of entries, of which only the newest 500 are kept: building a document of 40,000 cost every
// command 115-125 ms and 55-78 MB. Only brackets outside strings are counted; the part before the
// cut is then parsed in full, so a wrong cut in a damaged file can fail that parse but never let
// anything through unchecked. What lies past the cut is not read: damage there no longer makes
// the newest 500 unreadable.
std::optional<qsizetype> endOfElement(const QByteArray &bytes, qsizetype count)
{
    const char *const data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\n' || data[i] == '\r' || data[i] == '\t'))
        ++i;
    if (i == size || data[i] != '[')
        return std::nullopt;
    int depth = 0;
    qsizetype elements = 0;
    for (; i < size; ++i) {
        switch (data[i]) {
        case '"':
            // To the closing quote, past escaped characters.
            for (++i; i < size && data[i] != '"'; ++i) {
                if (data[i] == '\\')
                    ++i;
            }
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            if (--depth == 0)
                return std::nullopt;  // the array ends within `count` elements
            break;
        case ',':
            if (depth == 1 && ++elements == count)
                return i;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

// The file up to the cut, read in growing pieces until it shows (or to its end), not whole: a
// write reads the file twice, and 40,000 entries are 16 MB.
SharedFile::Content readKept(const SharedFile &file)
{
    QFile in;
    if (!file.openForReading(in))
        return file.read();  // why, or that it is missing
    QByteArray bytes;
    for (qint64 piece = 256 * 1024; !endOfElement(bytes, HistoryStore::maxEntries); piece *= 2) {
        const QByteArray more = in.read(piece);
        if (more.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return file.read();
            break;
        }
        bytes += more;
    }
    return {SharedFile::Content::State::read, bytes, {}};
}

std::optional<QList<HistoryEntry>> decodeEntries(const QByteArray &bytes)
{
    const std::optional<qsizetype> cut = endOfElement(bytes, HistoryStore::maxEntries);
    const std::optional<QJsonArray> array = JsonFile::parseArray(cut ? bytes.left(*cut) + ']' : bytes);
    if (!array)
        return std::nullopt;
    try {
        QList<HistoryEntry> entries = Coding::decodeList<HistoryEntry>(*array, u"history"_s);
        // A file written elsewhere may hold more than we keep.
        if (entries.size() > HistoryStore::maxEntries)
            entries.resize(HistoryStore::maxEntries);
        return entries;
    } catch (const Coding::DecodeError &) {
        return std::nullopt;
    }
}

}  // namespace

HistoryStore::HistoryStore(const QString &filePath, QObject *parent)
    : QObject(parent),
      m_filePath(filePath.isEmpty() ? Storage::filePath(u"history.json"_s) : filePath),
      m_file(new SharedFile(m_filePath, lcRecords(), this))
{
    const SharedFile::Content content = readKept(*m_file);
    if (content.state == SharedFile::Content::State::read) {
        if (std::optional<Listing> listing = decoded(content.bytes))
            m_entries = listing->entries;
    }
    // The file itself is kept as it is: it is moved aside only when a change would replace it.
    connect(m_file, &SharedFile::changedOnDisk, this, &HistoryStore::reload);
}

HistoryStore::~HistoryStore() = default;

std::optional<QList<HistoryEntry>> HistoryStore::readFile(const QString &filePath)
{
    const BoundedRead::Outcome in = BoundedRead::file(filePath, SharedFile::maxBytes);
    if (!in.ok())
        return std::nullopt;
    return decodeEntries(in.bytes);
}

std::optional<QList<HistoryEntry>> HistoryStore::decodeFile(const QByteArray &bytes)
{
    return decodeEntries(bytes);
}

std::optional<HistoryStore::Listing> HistoryStore::decoded(const QByteArray &bytes)
{
    {
        QMutexLocker lock(&m_mutex);
        // A null QByteArray compares equal to an empty one. Without the isNull() test an empty
        // file would match the unset cache and pass for an empty history without being parsed.
        if (!m_diskBytes.isNull() && bytes == m_diskBytes)
            return m_disk;
        // This thread read the file just before another one replaced it.
        if (!m_earlierBytes.isNull() && bytes == m_earlierBytes)
            return m_earlier;
    }
    // Decoding runs without the mutex, so other threads are not held up. Two threads may then
    // decode the same bytes, and remember() ignores the second result.
    std::optional<QList<HistoryEntry>> entries = decodeEntries(bytes);
    if (!entries)
        return std::nullopt;
    Listing listing;
    listing.entries = std::move(*entries);
    listing.encoded.reserve(listing.entries.size());
    for (const HistoryEntry &e : std::as_const(listing.entries))
        listing.encoded.append(encodedElement(e));
    QMutexLocker lock(&m_mutex);
    remember(bytes, listing);
    return listing;
}

void HistoryStore::remember(const QByteArray &bytes, const Listing &listing)
{
    // Storing the same bytes twice would fill both places with them and push out the earlier
    // content. With A cached, B makes A the earlier one; a return to A swaps the two.
    if (bytes == m_diskBytes)
        return;
    m_earlierBytes = std::exchange(m_diskBytes, bytes);
    m_earlier = std::exchange(m_disk, listing);
}

void HistoryStore::apply(Listing &listing, const Change &change)
{
    switch (change.kind) {
    case Change::Kind::add:
        listing.entries.prepend(change.entry);
        listing.encoded.prepend(encodedElement(change.entry));
        if (listing.entries.size() > maxEntries) {
            listing.entries.resize(maxEntries);
            listing.encoded.resize(maxEntries);
        }
        break;
    case Change::Kind::complete:
        for (qsizetype i = 0; i < listing.entries.size(); ++i) {
            HistoryEntry &e = listing.entries[i];
            if (e.id != change.entry.id || !e.isPending())
                continue;
            e.wroteToHealth = change.entry.wroteToHealth;
            e.message = change.entry.message;
            listing.encoded[i] = encodedElement(e);
        }
        break;
    case Change::Kind::remove:
        for (qsizetype i = listing.entries.size() - 1; i >= 0; --i) {
            if (listing.entries[i].id == change.id) {
                listing.entries.removeAt(i);
                listing.encoded.removeAt(i);
            }
        }
        break;
    case Change::Kind::none:
        break;
    case Change::Kind::removeAll:
        listing.entries.clear();
        listing.encoded.clear();
        break;
    case Change::Kind::restore:
        RemovalUndo<HistoryEntry>::putBack(
            listing.entries, change.restored, [](const HistoryEntry &a, const HistoryEntry &b) { return a.id == b.id; },
            [&listing](qsizetype at, const HistoryEntry &entry) { listing.encoded.insert(at, encodedElement(entry)); });
        if (listing.entries.size() > maxEntries) {
            listing.entries.resize(maxEntries);
            listing.encoded.resize(maxEntries);
        }
        break;
    }
}

void HistoryStore::publish(Listing listing)
{
    // A reload that finds the same entries emits nothing, so views are not rebuilt for it.
    if (listing.entries == m_entries)
        return;
    m_entries = std::move(listing.entries);
    emit entriesChanged();
}

QString HistoryStore::store(const Change &change, bool keepWhenNotStored)
{
    qsizetype earlierCount = 0;
    const LockedOutcome<Listing> outcome = lockedUpdate<Listing>(
        *m_file,
        {[this](const QByteArray &bytes) { return decoded(bytes); },
         [this, &change, &earlierCount](Listing &listing, bool) {
             QList<Change> earlier;
             {
                 QMutexLocker lock(&m_mutex);
                 earlier = m_unsaved;
             }
             for (const Change &c : std::as_const(earlier))
                 apply(listing, c);
             apply(listing, change);
             earlierCount = earlier.size();
             return true;
         },
         [](const Listing &listing) { return JsonFile::arrayOfElements(listing.encoded); },
         [this, &earlierCount](const QByteArray &bytes, const Listing &listing) {
             // Still under the file's lock: no other writer replays them meanwhile.
             QMutexLocker lock(&m_mutex);
             remember(bytes, listing);
             m_unsaved.remove(0, earlierCount);
         },
         [this] { return readKept(*m_file); }},
        nullptr);  // the history shows what publishLatest() reads
    if (!outcome.stored && keepWhenNotStored) {
        QMutexLocker lock(&m_mutex);
        m_unsaved.append(change);
    }
    return outcome.error;
}

QString HistoryStore::storeAndPublish(const Change &change, bool keepWhenNotStored)
{
    const QString error = store(change, keepWhenNotStored);
    // On the store's thread the list is up to date when this returns, which restoreRemoved()
    // relies on. Elsewhere only the error travels with the queued call; adopt() looks up the
    // entries when it runs.
    if (QThread::currentThread() == thread())
        adopt(error);
    else
        QMetaObject::invokeMethod(this, [this, error] { adopt(error); }, Qt::QueuedConnection);
    return error;
}

void HistoryStore::adopt(const QString &error)
{
    setWriteError(error);
    // Not stored: the changes show on what was last known, whatever the file now holds.
    publishLatest(!error.isEmpty());
}

void HistoryStore::setWriteError(const QString &error)
{
    assignField(this, m_writeError, error, &HistoryStore::writeErrorChanged);
}

void HistoryStore::reload() { publishLatest(false); }

void HistoryStore::publishLatest(bool lastKnown)
{
    std::optional<Listing> latest;
    if (!lastKnown) {
        const SharedFile::Content content = readKept(*m_file);
        if (content.state == SharedFile::Content::State::missing)
            latest = Listing{};
        else if (content.state == SharedFile::Content::State::read)
            latest = decoded(content.bytes);
        if (!latest)
            return;  // half-understood content is no reason to drop what is shown
    }
    QList<Change> unsaved;
    {
        QMutexLocker lock(&m_mutex);
        if (!latest)
            latest = m_disk;
        unsaved = m_unsaved;
    }
    for (const Change &c : std::as_const(unsaved))
        apply(*latest, c);
    publish(std::move(*latest));
}

namespace {

// The file's reader refuses a figure that is not a number (JSON has none for infinity): such a
// figure is kept as 0, so one bad entry cannot make the whole history unreadable.
HistoryEntry storable(HistoryEntry entry)
{
    for (double *figure : {&entry.distanceMeters, &entry.durationSeconds, &entry.energyKcal}) {
        if (!std::isfinite(*figure)) {
            qCWarning(lcRecords).noquote() << "history entry" << entry.id.toString(QUuid::WithoutBraces)
                                           << "has a figure that is not a number; it is kept as 0";
            *figure = 0;
        }
    }
    return entry;
}

}  // namespace

HistoryEntry HistoryStore::add(const HistoryEntry &entry)
{
    const HistoryEntry stored = storable(entry);
    storeAndPublish(Change{Change::Kind::add, stored, {}}, true);
    return stored;
}

QString HistoryStore::addDetached(const HistoryEntry &entry, bool keepWhenNotStored)
{
    return storeAndPublish(Change{Change::Kind::add, storable(entry), {}}, keepWhenNotStored);
}

// The returned error is dropped here because writeError() carries it too.
void HistoryStore::complete(const QUuid &id, bool wroteToHealth, const QString &message)
{
    completeDetached(id, wroteToHealth, message);
}

QString HistoryStore::completeDetached(const QUuid &id, bool wroteToHealth, const QString &message)
{
    // Only the three fields that apply() reads for a completion are filled in.
    HistoryEntry outcome;
    outcome.id = id;
    outcome.wroteToHealth = wroteToHealth;
    outcome.message = message;
    // Kept after a failure, as the entry would otherwise stay pending in the file.
    return storeAndPublish(Change{Change::Kind::complete, outcome, {}}, true);
}

void HistoryStore::completeLaterDetached(const QUuid &id, bool wroteToHealth, const QString &message)
{
    HistoryEntry outcome;
    outcome.id = id;
    outcome.wroteToHealth = wroteToHealth;
    outcome.message = message;
    {
        QMutexLocker lock(&m_mutex);
        m_unsaved.append(Change{Change::Kind::complete, outcome, {}});
    }
    // Shown on what was last read or written: nothing on disk changed.
    if (QThread::currentThread() == thread())
        publishLatest(true);
    else
        QMetaObject::invokeMethod(this, [this] { publishLatest(true); }, Qt::QueuedConnection);
}

QString HistoryStore::storeUnsavedDetached()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_unsaved.isEmpty())
            return {};
    }
    return storeAndPublish(Change{Change::Kind::none, {}, {}}, false);
}

void HistoryStore::remove(const QUuid &id)
{
    if (m_removed.remember(m_entries, [&id](const HistoryEntry &e) { return e.id == id; }))
        emit removedChanged();
    storeAndPublish(Change{Change::Kind::remove, {}, id}, true);
}

void HistoryStore::removeAll()
{
    if (m_removed.remember(m_entries, [](const HistoryEntry &) { return true; }))
        emit removedChanged();
    storeAndPublish(Change{Change::Kind::removeAll, {}, {}}, true);
}

int HistoryStore::restoreRemoved()
{
    if (m_removed.isEmpty())
        return 0;
    const qsizetype before = m_entries.size();
    Change change{Change::Kind::restore, {}, {}, m_removed.take()};
    emit removedChanged();
    storeAndPublish(change, true);
    return static_cast<int>(std::max<qsizetype>(0, m_entries.size() - before));
}

// Builds a new list at each read. Ids are given as text, the form that the invokable remove()
// takes. Distance in km and pace are derived: 5000 m in 1500 s gives 5 km and 300 s per km, and a
// distance of zero gives pace 0.
QVariantList HistoryStore::entryList() const
{
    QVariantList out;
    out.reserve(m_entries.size());
    for (const HistoryEntry &e : m_entries) {
        out.append(QVariantMap{
            {u"id"_s, uuidText(e.id)},
            {u"startDate"_s, e.startDate},
            {u"kind"_s, rawValue(e.kind)},
            {u"kindTitle"_s, title(e.kind)},
            {u"distanceMeters"_s, e.distanceMeters},
            {u"distanceKm"_s, e.distanceKm()},
            {u"durationSeconds"_s, e.durationSeconds},
            {u"paceSecondsPerKm"_s, e.paceSecondsPerKm()},
            {u"averageHeartRate"_s, e.averageHeartRate},
            {u"maxHeartRate"_s, e.maxHeartRate},
            {u"energyKcal"_s, e.energyKcal},
            {u"steps"_s, e.steps},
            {u"wroteToHealth"_s, e.wroteToHealth},
            {u"message"_s, e.message},
            {u"createdAt"_s, e.createdAt},
        });
    }
    return out;
}


}  // namespace paceloom
