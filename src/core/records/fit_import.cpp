// SPDX-License-Identifier: GPL-3.0-or-later
// A FIT decoder for the few messages Paceloom reads, written to the FIT protocol and profile: the
// file header and its CRC, definition and data messages in either byte order, compressed
// timestamp headers, developer fields (skipped by their sizes) and chained files. The FIT SDK is
// a JavaScript, C# or C++ kit of several hundred files built around a generated profile; what is
// needed here is two dozen fields, so they are read straight from the bytes in one pass.
#include "records/fit_import.h"

#include "export/fit_writer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace paceloom::FitImport {

namespace {

// Global message numbers and field numbers of the FIT profile.
namespace Mesg {
// Decodes FIT bytes into a FitActivity, or a failure with the offset where the data broke off.
// parse() checks the signature and starts a Decoder; run() walks the chained files, file() checks
// sizes and CRCs and steps through the records, and take() picks the wanted fields out of each
// data message. A definition must come before the data it describes: it fills a slot of m_defs,
// which data messages name by their local type. Results gather in one FitActivity across the whole
// chain, and route() reduces that to a name and points.
constexpr std::uint16_t fileId = 0, userProfile = 3, zonesTarget = 7, sport = 12, session = 18, record = 20,
                        course = 31, coursePoint = 32;
}
// Holds the time in whichever message carries it, so take() looks for it before it looks at the
// message kind.
constexpr std::uint8_t timestampField = 253;

// 2^31 semicircles make 180 degrees, so a raw 1073741824 is 90 degrees.
constexpr double degreesPerSemicircle = 180.0 / 2147483648.0;

// The three bytes that describe a field in a definition message, in file order. The size is in
// bytes and may exceed the type's width when the field is an array.
struct FieldDef {
    std::uint8_t number;
    std::uint8_t size;
    std::uint8_t type;
};

// One slot of the local type table. A later definition with the same local type overwrites it, and
// data messages after that are read by the new layout.
struct Definition {
    bool defined = false;
    bool bigEndian = false;
    std::uint16_t global = 0;
    std::uint32_t size = 0;  // bytes of one data message, developer fields included
    // The count comes from a single byte, so it is at most 255 and cannot run past the array.
    std::array<FieldDef, 255> fields;
    int fieldCount = 0;
};

// A field's first value as an integer, or nothing when it holds the type's invalid value (or a
// type Paceloom has no use for).
std::optional<std::int64_t> integer(const unsigned char *p, const FieldDef &f, bool bigEndian)
{
    // Drops the upper bits of the type byte and keeps the type number: 0x84 becomes 4, uint16.
    const std::uint8_t base = f.type & 0x1F;
    auto read = [&](int width) -> std::uint64_t {
        std::uint64_t v = 0;
        // Builds the value from its lowest byte up. Big-endian bytes 01 02 give p[1] first, then
        // p[0] shifted by 8: 0x0102, or 258.
        for (int i = 0; i < width; ++i)
            v |= std::uint64_t(p[bigEndian ? width - 1 - i : i]) << (8 * i);
        return v;
    };
    // Base type numbers (low five bits): 0 enum, 1 sint8, 2 uint8, 3 sint16, 4 uint16, 5 sint32,
    // 6 uint32, 10 uint8z, 11 uint16z, 12 uint32z.
    int width;
    switch (base) {
    case 0: case 1: case 2: case 10: width = 1; break;
    case 3: case 4: case 11: width = 2; break;
    case 5: case 6: case 12: width = 4; break;
    default: return std::nullopt;
    }
    // A field shorter than its type has no whole value, and reading one would run into the next
    // field or past the message.
    if (f.size < width)
        return std::nullopt;
    const std::uint64_t v = read(width);
    // The raw bits are compared with the invalid value before the sign is applied. For sint16,
    // 0x7FFF gives nothing, while 0xFFFE is cast to -2.
    switch (base) {
    case 0: case 2: return v == 0xFF ? std::nullopt : std::optional<std::int64_t>(v);
    case 1: return v == 0x7F ? std::nullopt : std::optional<std::int64_t>(std::int8_t(v));
    case 3: return v == 0x7FFF ? std::nullopt : std::optional<std::int64_t>(std::int16_t(v));
    case 4: return v == 0xFFFF ? std::nullopt : std::optional<std::int64_t>(v);
    case 5: return v == 0x7FFFFFFF ? std::nullopt : std::optional<std::int64_t>(std::int32_t(v));
    case 6: return v == 0xFFFFFFFF ? std::nullopt : std::optional<std::int64_t>(v);
    default: return v == 0 ? std::nullopt : std::optional<std::int64_t>(v);  // the z types
    }
}

QString text(const unsigned char *p, const FieldDef &f)
{
    if ((f.type & 0x1F) != 7)  // string
        return {};
    // A string that fills its field has no terminating zero, so the search stops at the field's
    // size and the whole field is then taken.
    const auto *end = static_cast<const unsigned char *>(std::memchr(p, 0, f.size));
    return QString::fromUtf8(reinterpret_cast<const char *>(p), end ? end - p : f.size).trimmed();
}

// FIT counts seconds from its own epoch; the offset moves them to the Unix epoch.
QDateTime fitDate(std::int64_t fitSeconds)
{
    return QDateTime::fromSecsSinceEpoch(fitSeconds + Fit::fitEpochOffset, Qt::UTC);
}

// These two read little-endian, as the file header and the CRCs are stored whatever byte order the
// messages use.
std::uint16_t readU16(const unsigned char *p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t readU32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Reads the caller's bytes in place, so they must outlive it. Apart from the definitions, which
// file() resets, its state carries over from one chained file to the next.
class Decoder {
public:
    explicit Decoder(QByteArrayView bytes)
        : m_base(reinterpret_cast<const unsigned char *>(bytes.data())), m_size(bytes.size()) {}

    Result run();

private:
    // One file of a chain from `start`; its length on success.
    std::optional<RouteImportFailure> file(qsizetype start, qsizetype &length);
    void take(const Definition &d, const unsigned char *p, std::optional<std::uint32_t> compressedTime);

    const unsigned char *m_base;
    qsizetype m_size;
    FitActivity m_out;
    // Kept apart from the recorded track, and used as the route when no record message gave a
    // position.
    QList<RoutePoint> m_coursePoints;
    // Remembered rather than returned at once: decoding goes on, so damage or a bad checksum
    // further on is reported instead.
    bool m_tooMany = false;
    // The last full time seen, from a timestamp field or a compressed header; the next compressed
    // header counts from it.
    std::optional<std::uint32_t> m_lastTimestamp;
    bool m_sessionSeen = false;
    std::array<Definition, 16> m_defs;
};

Result Decoder::run()
{
    qsizetype at = 0;
    do {
        qsizetype length = 0;
        if (auto failure = file(at, length))
            return *failure;
        // A file that passed is at least 14 bytes long, 12 of header and 2 of CRC, so the loop
        // moves forward each time.
        at += length;
        // A chained file follows only when its header does; trailing padding is not a file.
    } while (m_size - at >= 12 && looksLikeFit(QByteArrayView(m_base + at, m_size - at)));
    if (m_tooMany)
        return RouteImportFailure{RouteImportError::tooManyPoints};
    if (m_out.points.isEmpty())
        m_out.points = std::move(m_coursePoints);
    return std::move(m_out);
}

// Checks the sizes and both checksums before it reads a record. Offsets inside are relative to the
// file's start; a damage report adds `start`, to give the place in the whole buffer.
std::optional<RouteImportFailure> Decoder::file(qsizetype start, qsizetype &length)
{
    const unsigned char *h = m_base + start;
    const qsizetype available = m_size - start;
    const int headerSize = h[0];
    // Reading h[0] needs at least one byte here, which looksLikeFit() has established for the
    // first file and for each chained one.
    if (headerSize < 12 || available < headerSize)
        return RouteImportFailure{RouteImportError::damagedFit, start};
    // The header's own CRC sits in bytes 12 and 13 and covers the 12 before them; a 12-byte header
    // has none.
    if (headerSize >= 14) {
        const std::uint16_t headerCrc = readU16(h + 12);
        // 0 means the writer left the header's CRC out.
        if (headerCrc != 0 && headerCrc != Fit::crc16(reinterpret_cast<const char *>(h), 12))
            return RouteImportFailure{RouteImportError::badChecksum};
    }
    const std::uint32_t dataSize = readU32(h + 4);
    // The subtraction is signed: with 13 bytes available and a 12-byte header the right side is
    // -1, so even a data size of 0 is refused. The reported offset is capped at the end of the
    // bytes.
    if (qsizetype(dataSize) > available - headerSize - 2)
        return RouteImportFailure{RouteImportError::damagedFit, start + std::min<qsizetype>(available, headerSize + qsizetype(dataSize))};
    const qsizetype end = headerSize + qsizetype(dataSize);
    // The closing CRC covers header and data together. With a 14-byte header and 100 bytes of data
    // it is read at 114, and the file's length is 116.
    if (readU16(h + end) != Fit::crc16(reinterpret_cast<const char *>(h), end))
        return RouteImportFailure{RouteImportError::badChecksum};
    length = end + 2;

    // Local definitions do not carry over into a chained file.
    for (Definition &d : m_defs)
        d.defined = false;
    qsizetype i = headerSize;
    auto damaged = [&](qsizetype at) { return RouteImportFailure{RouteImportError::damagedFit, start + at}; };
    // Each branch checks the bytes left before `end` ahead of reading them, and reports the
    // record's first byte when they fall short.
    while (i < end) {
        const std::uint8_t header = h[i];
        const qsizetype recordStart = i++;
        // Tested before 0x40, because in a compressed header that bit is part of the local type.
        if (header & 0x80) {
            // Compressed timestamp header: the local type in bits 5–6, seconds in bits 0–4.
            Definition &d = m_defs[(header >> 5) & 0x03];
            if (!d.defined || end - i < qsizetype(d.size))
                return damaged(recordStart);
            std::optional<std::uint32_t> time;
            // With no earlier time to count from, the message is still taken, but untimed.
            if (m_lastTimestamp) {
                const std::uint32_t offset = header & 0x1F;
                // The five bits replace the low five of the last time, and a smaller value means
                // they wrapped. After 1000 (992 + 8), an offset of 10 gives 1002, and an offset of
                // 5 gives 997, moved on by 32 to 1029.
                std::uint32_t t = (*m_lastTimestamp & ~0x1FU) + offset;
                if (offset < (*m_lastTimestamp & 0x1F))
                    t += 0x20;
                time = t;
                m_lastTimestamp = t;
            }
            take(d, h + i, time);
            i += d.size;
        } else if (header & 0x40) {
            const bool developer = header & 0x20;
            // The fixed part: a reserved byte, the byte order, two bytes of global message number
            // and the field count.
            if (end - i < 5)
                return damaged(recordStart);
            Definition &d = m_defs[header & 0x0F];
            d.bigEndian = h[i + 1] == 1;
            // The message number is itself stored in the byte order announced just before it.
            d.global = d.bigEndian ? std::uint16_t((h[i + 2] << 8) | h[i + 3]) : readU16(h + i + 2);
            d.fieldCount = h[i + 4];
            i += 5;
            if (end - i < qsizetype(d.fieldCount) * 3)
                return damaged(recordStart);
            // Counted afresh, since the slot may still hold the size of an earlier definition.
            d.size = 0;
            for (int f = 0; f < d.fieldCount; ++f, i += 3) {
                d.fields[f] = FieldDef{h[i], h[i + 1], h[i + 2]};
                d.size += h[i + 1];
            }
            if (developer) {
                if (end - i < 1)
                    return damaged(recordStart);
                const int devCount = h[i++];
                if (end - i < qsizetype(devCount) * 3)
                    return damaged(recordStart);
                // Developer fields add to the size alone. They are not put in d.fields, so take()
                // never sees them, yet the record loop steps over their bytes.
                for (int f = 0; f < devCount; ++f, i += 3)
                    d.size += h[i + 1];  // number, size, developer data index
            }
            d.defined = true;
        } else {
            Definition &d = m_defs[header & 0x0F];
            if (!d.defined || end - i < qsizetype(d.size))
                return damaged(recordStart);
            take(d, h + i, std::nullopt);
            i += d.size;
        }
    }
    return std::nullopt;
}

// The caller has checked that d.size bytes are there from `p`, which covers every field walked
// here.
void Decoder::take(const Definition &d, const unsigned char *p, std::optional<std::uint32_t> compressedTime)
{
    // Values by field number, for the messages read; the offset walks the fields in order.
    bool timed = compressedTime.has_value();
    std::int64_t timestamp = compressedTime.value_or(0);
    auto each = [&](auto &&use) {
        const unsigned char *q = p;
        for (int f = 0; f < d.fieldCount; ++f) {
            use(d.fields[f], q);
            q += d.fields[f].size;
        }
    };
    // A walk of its own before the switch, as the field may stand anywhere in the message. A full
    // timestamp overrides the compressed one, and messages that are otherwise ignored still move
    // m_lastTimestamp on.
    each([&](const FieldDef &f, const unsigned char *q) {
        if (f.number == timestampField)
            if (auto t = integer(q, f, d.bigEndian)) {
                timed = true;
                timestamp = *t;
                m_lastTimestamp = std::uint32_t(*t);
            }
    });

    switch (d.global) {
    case Mesg::record:
    case Mesg::coursePoint: {
        const bool record = d.global == Mesg::record;
        // The two messages number their position fields differently: 0 and 1 in a record, 2 and 3
        // in a course point.
        const std::uint8_t latField = record ? 0 : 2, lngField = record ? 1 : 3;
        std::optional<std::int64_t> lat, lng, cadence, fractionalCadence;
        each([&](const FieldDef &f, const unsigned char *q) {
            if (f.number == latField)
                lat = integer(q, f, d.bigEndian);
            else if (f.number == lngField)
                lng = integer(q, f, d.bigEndian);
            else if (record && f.number == 5) {
                // Hundredths of a metre, and each valid value replaces the one before: 500000
                // leaves 5000.0.
                if (auto v = integer(q, f, d.bigEndian))
                    m_out.lastRecordDistance = double(*v) / 100.0;
            } else if (record && f.number == 4) {
                cadence = integer(q, f, d.bigEndian);
            } else if (record && f.number == 53) {
                fractionalCadence = integer(q, f, d.bigEndian);
            }
        });
        // Added up after the walk, since the fraction may come before or after the whole number:
        // 85 with 64/128 counts as 85.5. A fraction without a cadence is dropped.
        if (cadence) {
            m_out.cadenceSum += double(*cadence) + double(fractionalCadence.value_or(0)) / 128.0;
            ++m_out.cadenceCount;
        }
        // Records without a position count here too, so the time span can be longer than the
        // track. Course points do not touch it.
        if (record && timed) {
            const QDateTime at = fitDate(timestamp);
            if (!m_out.firstRecord)
                m_out.firstRecord = at;
            m_out.lastRecord = at;
        }
        // Both halves are needed; a message with one of them adds no point, though its cadence,
        // distance and time above stay.
        if (lat && lng) {
            const double latitude = double(*lat) * degreesPerSemicircle;
            const double longitude = double(*lng) * degreesPerSemicircle;
            if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
                break;  // not a position, as in pasted text
            QList<RoutePoint> &into = record ? m_out.points : m_coursePoints;
            // The limit applies to track and course points together, though just one of the lists
            // ends up as the route.
            if (m_out.points.size() + m_coursePoints.size() >= RouteImport::maxPoints) {
                m_tooMany = true;
                break;
            }
            into.append(RoutePoint{QUuid(), latitude, longitude});
        }
        break;
    }
    case Mesg::session: {
        // The first session speaks for a multisport file.
        if (m_sessionSeen)
            break;
        // Set for the rest of the chain. From here on sport and course messages no longer change
        // the sport, while what they set earlier stays wherever the session has no valid value.
        m_sessionSeen = true;
        std::optional<std::int64_t> cadence, fractionalCadence;
        each([&](const FieldDef &f, const unsigned char *q) {
            const auto v = integer(q, f, d.bigEndian);
            if (!v)
                return;
            // Times are in thousandths of a second and distance in hundredths of a metre: 1800500
            // becomes 1800.5 s.
            switch (f.number) {
            case 2: m_out.sessionStart = fitDate(*v); break;
            case 5: m_out.sport = int(*v); break;
            case 6: m_out.subSport = int(*v); break;
            case 7: m_out.elapsedSeconds = double(*v) / 1000.0; break;
            case 8: m_out.timerSeconds = double(*v) / 1000.0; break;
            case 9: m_out.distanceMeters = double(*v) / 100.0; break;
            case 16: m_out.avgHeartRate = int(*v); break;
            case 17: m_out.maxHeartRate = int(*v); break;
            case 18:
                cadence = v;
                break;
            case 92:  // avg_fractional_cadence, in 1/128
                fractionalCadence = v;
                break;
            default: break;
            }
        });
        if (cadence)
            m_out.avgCadence = double(*cadence) + double(fractionalCadence.value_or(0)) / 128.0;
        break;
    }
    case Mesg::sport:
    case Mesg::course:
        each([&](const FieldDef &f, const unsigned char *q) {
            // The sport is field 0 of a sport message but field 4 of a course message.
            const std::uint8_t sportField = d.global == Mesg::sport ? 0 : 4;
            if (f.number == sportField && !m_sessionSeen) {
                if (auto v = integer(q, f, d.bigEndian))
                    m_out.sport = int(*v);
            } else if (d.global == Mesg::sport && f.number == 1 && !m_sessionSeen) {
                if (auto v = integer(q, f, d.bigEndian))
                    m_out.subSport = int(*v);
            } else if (d.global == Mesg::course && f.number == 5) {
                // The last course message wins, even when its name is empty.
                m_out.courseName = text(q, f);
            }
        });
        break;
    case Mesg::userProfile:
        each([&](const FieldDef &f, const unsigned char *q) {
            if (f.number == 8)
                if (auto v = integer(q, f, d.bigEndian))
                    m_out.restingHeartRate = int(*v);
        });
        break;
    case Mesg::zonesTarget:
        each([&](const FieldDef &f, const unsigned char *q) {
            if (f.number == 1)
                if (auto v = integer(q, f, d.bigEndian))
                    m_out.profileMaxHeartRate = int(*v);
        });
        break;
    // Nothing is read from these, but the record loop still steps over them by their defined size.
    case Mesg::fileId:
    default:
        break;
    }
}

}  // namespace

// The size is tested first so that byte 0 and the signature at bytes 8 to 11 can be read. run()
// also uses this to tell a chained file from padding.
bool looksLikeFit(QByteArrayView bytes)
{
    return bytes.size() >= 12 && static_cast<unsigned char>(bytes[0]) >= 12 && std::memcmp(bytes.data() + 8, ".FIT", 4) == 0;
}

// Decoder::run() enters its first file without a check of its own, so the signature must be tested
// here.
Result parse(QByteArrayView bytes)
{
    if (!looksLikeFit(bytes))
        return RouteImportFailure{RouteImportError::notRouteFile};
    return Decoder(bytes).run();
}

RouteImport::Result route(QByteArrayView bytes)
{
    Result decoded = parse(bytes);
    if (auto *failure = std::get_if<RouteImportFailure>(&decoded))
        return *failure;
    FitActivity &activity = std::get<FitActivity>(decoded);
    // A route needs two points to have any length; an activity without a track, such as one
    // recorded indoors, ends here as well.
    if (activity.points.size() < 2)
        return RouteImportFailure{RouteImportError::noPoints};
    return ImportedRoute{activity.courseName, std::move(activity.points)};
}

}  // namespace paceloom::FitImport
