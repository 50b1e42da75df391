#include "history_store.h"

#include "json_file.h"
#include "storage.h"

#include <QVariantMap>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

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
    if (text.size() == 20 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':'
        && text[16] == u':' && text[19] == u'Z') {
        const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
        const int h = digits(text, 11, 2), m = digits(text, 14, 2), s = digits(text, 17, 2);
        if (date.isValid() && QTime::isValid(h, m, s))
            return QDateTime(date, QTime(h, m, s), Qt::UTC);
    }
    return r.date(key);
}

}  // namespace

namespace Coding {

QJsonObject encode(const HistoryEntry &entry)
{
    return QJsonObject{
        {u"id"_s, entry.id.toString(QUuid::WithoutBraces).toUpper()},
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

HistoryStore::HistoryStore(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath.isEmpty() ? Storage::fileURL(u"history.json"_s) : filePath)
{
    if (auto loaded = readFile(m_filePath))
        m_entries = std::move(*loaded);
}

HistoryStore &HistoryStore::shared()
{
    // Never destroyed: screens may still hold it while the process shuts down.
    static HistoryStore *const store = new HistoryStore;
    return *store;
}

std::optional<QList<HistoryEntry>> HistoryStore::readFile(const QString &filePath)
{
    const std::optional<QJsonArray> array = JsonFile::readArray(filePath);
    if (!array)
        return std::nullopt;
    try {
        QList<HistoryEntry> entries = Coding::decodeList<HistoryEntry>(*array, u"history"_s);
        // A file written elsewhere may hold more than we keep.
        if (entries.size() > maxEntries)
            entries.resize(maxEntries);
        return entries;
    } catch (const Coding::DecodeError &) {
        return std::nullopt;
    }
}

HistoryEntry HistoryStore::add(const HistoryEntry &entry)
{
    const bool encodedInStep = m_encoded.size() == m_entries.size();
    m_entries.prepend(entry);
    if (encodedInStep)
        m_encoded.prepend(JsonFile::encodeElement(Coding::encode(entry)));
    if (m_entries.size() > maxEntries) {
        m_entries.resize(maxEntries);
        if (encodedInStep)
            m_encoded.resize(maxEntries);
    }
    emit entriesChanged();
    persist();
    return entry;
}

void HistoryStore::remove(const QUuid &id)
{
    qsizetype removed = 0;
    const bool encodedInStep = m_encoded.size() == m_entries.size();
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].id != id)
            continue;
        m_entries.removeAt(i);
        if (encodedInStep)
            m_encoded.removeAt(i);
        ++removed;
    }
    if (removed > 0)
        emit entriesChanged();
    persist();
}

void HistoryStore::removeAll()
{
    const bool hadEntries = !m_entries.isEmpty();
    m_entries.clear();
    m_encoded.clear();
    if (hadEntries)
        emit entriesChanged();
    persist();
}

QVariantList HistoryStore::entryList() const
{
    QVariantList out;
    out.reserve(m_entries.size());
    for (const HistoryEntry &e : m_entries) {
        out.append(QVariantMap{
            {u"id"_s, e.id.toString(QUuid::WithoutBraces).toUpper()},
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

void HistoryStore::persist() const
{
    if (m_encoded.size() != m_entries.size()) {
        m_encoded.clear();
        m_encoded.reserve(m_entries.size());
        for (const HistoryEntry &e : m_entries)
            m_encoded.append(JsonFile::encodeElement(Coding::encode(e)));
    }
    JsonFile::writeElements(m_filePath, m_encoded);
}

}  // namespace paceloom
