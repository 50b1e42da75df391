// SPDX-License-Identifier: GPL-3.0-or-later
// Our own reader of "routes.json", because Qt's costs about 650 bytes of memory a stored point:
// 1,000 routes of 1,000 points (187 MB of JSON) took 1.5 s of CPU and 656 MB through
// QJsonDocument::fromJson (0.4 s) and decoding its values (0.66 s), and the import cap allows
// 100,000 points a route. This one reads a few megabytes at a time straight into the routes'
// packed points. It knows only the form the library writes (any layout and key order); anything
// else it hands back to the general decoder, which stays the authority on what a file means.
#include "routes_json.h"

#include "synthesis/coding.h"
#include "synthesis/geo.h"

#include <QHashFunctions>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstring>

namespace paceloom::RoutesJson {

namespace {

// At every point between elements the window holds this much unless the file ends first, so no
// element smaller than it is cut off; a larger one (a name of a megabyte) goes to the general
// decoder.
constexpr qsizetype windowBytes = Fingerprint::chunkBytes;
constexpr qsizetype bufferBytes = 4 * Fingerprint::chunkBytes;

// What each byte is to the scanner; tables, as a byte at a time with comparisons was most of the
// time taken.
struct ByteClasses {
    signed char hex[256];
    bool plain[256];  // may stand in a string as it is: not a quote, a backslash or a control
    bool space[256];
    constexpr ByteClasses() : hex{}, plain{}, space{}
    {
        for (int c = 0; c < 256; ++c) {
            hex[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            plain[c] = c >= 0x20 && c != '"' && c != '\\';
            space[c] = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        }
    }
};
constexpr ByteClasses classes;

class Reader {
public:
    explicit Reader(QByteArrayView all) : m_p(all.data()), m_end(all.data() + all.size()), m_eof(true) {}

    explicit Reader(QIODevice &device) : m_device(&device), m_buffer(bufferBytes, Qt::Uninitialized)
    {
        m_p = m_end = m_buffer.constData();
        m_fingerprint = Fingerprint::of({});
        refill();
    }

    Decoded read()
    {
        Decoded out;
        out.outcome = routes(out.routes) ? Decoded::Outcome::understood : Decoded::Outcome::notUsual;
        if (m_readFailed)
            out.outcome = Decoded::Outcome::readFailed;
        out.fingerprint = m_fingerprint;
        if (out.outcome != Decoded::Outcome::understood)
            out.routes.clear();
        return out;
    }

private:
    // Between elements: more bytes when the window runs short.
    bool topUp()
    {
        if (!m_eof && m_end - m_p < windowBytes)
            refill();
        return !m_readFailed;
    }

    void refill()
    {
        char *const start = m_buffer.data();
        const qsizetype kept = m_end - m_p;
        std::memmove(start, m_p, size_t(kept));
        m_p = start;
        char *end = start + kept;
        // Whole chunks, so that the fingerprint is the one Fingerprint::of() takes of the bytes.
        while (!m_eof && end + Fingerprint::chunkBytes <= start + bufferBytes) {
            qsizetype got = 0;
            while (got < Fingerprint::chunkBytes) {
                const qint64 n = m_device->read(end + got, Fingerprint::chunkBytes - got);
                if (n < 0) {
                    m_readFailed = true;
                    m_eof = true;
                    break;
                }
                if (n == 0) {
                    m_eof = true;
                    break;
                }
                got += qsizetype(n);
            }
            m_fingerprint.add(QByteArrayView(end, got));
            end += got;
        }
        m_end = end;
    }

    // Through a local pointer: bytes read through m_p could alias it, and it would be stored back
    // on every step.
    void space()
    {
        // The file is indented: a line break, then a dozen spaces and more.
        constexpr quint64 eightSpaces = 0x2020202020202020u;
        const char *p = m_p;
        for (;;) {
            quint64 word;
            while (m_end - p >= 8 && (std::memcpy(&word, p, 8), word == eightSpaces))
                p += 8;
            if (p < m_end && classes.space[static_cast<unsigned char>(*p)]) {
                ++p;
                continue;
            }
            break;
        }
        m_p = p;
    }

    bool take(char c)
    {
        space();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // A string without escapes or control characters, its bytes as they are.
    bool plainString(QByteArrayView &out)
    {
        if (!take('"'))
            return false;
        const char *const start = m_p;
        const char *p = start;
        while (p < m_end && classes.plain[static_cast<unsigned char>(*p)])
            ++p;
        if (p == m_end || *p != '"')
            return false;
        out = QByteArrayView(start, p - start);
        m_p = p + 1;
        return true;
    }

    // An id in quotes, read in place.
    bool uuidString(QUuid &out)
    {
        if (!take('"') || m_end - m_p < 37 || m_p[36] != '"' || !uuid(QByteArrayView(m_p, 36), out))
            return false;
        m_p += 37;
        return true;
    }

    bool number(double &out)
    {
        space();
        const char *const start = m_p;
        const auto digit = [this] { return m_p < m_end && *m_p >= '0' && *m_p <= '9'; };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (digit())
            while (digit())
                ++m_p;
        else
            return false;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digit())
                return false;
            while (digit())
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digit())
                return false;
            while (digit())
                ++m_p;
        }
        const auto [end, error] = std::from_chars(start, m_p, out);
        return error == std::errc() && end == m_p;
    }

    // The canonical form only: what QUuid reads and the library writes.
    static bool uuid(QByteArrayView text, QUuid &out)
    {
        if (text.size() != 36)
            return false;
        uchar bytes[16];
        int n = 0;
        for (qsizetype i = 0; i < 36;) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (text[i] != '-')
                    return false;
                ++i;
                continue;
            }
            const int high = classes.hex[static_cast<unsigned char>(text[i])];
            const int low = classes.hex[static_cast<unsigned char>(text[i + 1])];
            if (high < 0 || low < 0)
                return false;
            bytes[n++] = uchar(high << 4 | low);
            i += 2;
        }
        out = QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
        return true;
    }

    // Compared inline: a call of memcmp for each key was a tenth of the time.
    template <qsizetype N>
    static bool is(QByteArrayView key, const char (&name)[N])
    {
        return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
    }

    // Calls `value(key)` for each key of an object; false on anything else.
    template <typename Value>
    bool object(Value value)
    {
        if (!take('{'))
            return false;
        do {
            QByteArrayView key;
            if (!plainString(key) || !take(':') || !value(key))
                return false;
        } while (take(','));
        return take('}');
    }

    bool point(RoutePoint &out)
    {
        int seen = 0;
        const bool read = object([&](QByteArrayView key) {
            int bit = 0;
            bool ok = false;
            if (is(key, "latitude")) {
                bit = 1;
                ok = number(out.latitude);
            } else if (is(key, "longitude")) {
                bit = 2;
                ok = number(out.longitude);
            } else if (is(key, "id")) {
                bit = 4;
                ok = uuidString(out.id);
            }
            // A key twice: which one Qt keeps is its business.
            if (!ok || (seen & bit))
                return false;
            seen |= bit;
            return true;
        });
        return read && seen == 7;
    }

    bool points(QList<RoutePoint> &out)
    {
        if (!take('['))
            return false;
        if (take(']'))
            return true;
        do {
            RoutePoint p;
            if (!topUp() || !point(p))
                return false;
            if (Geo::isValid(p.latitude, p.longitude))
                out.append(p);
        } while (take(','));
        return take(']');
    }

    bool route(SavedRoute &out)
    {
        int seen = 0;
        const bool read = object([&](QByteArrayView key) {
            int bit = 0;
            bool ok = false;
            QByteArrayView text;
            if (is(key, "points")) {
                bit = 1;
                ok = points(out.points);
            } else if (is(key, "id")) {
                bit = 2;
                ok = uuidString(out.id);
            } else if (is(key, "name")) {
                bit = 4;
                if (plainString(text)) {
                    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
                    out.name = utf8(text);
                    ok = !utf8.hasError();
                }
            } else if (is(key, "createdAt")) {
                bit = 8;
                if (plainString(text)) {
                    const std::optional<QDateTime> date = Coding::decodeDate(QString::fromLatin1(text));
                    ok = date.has_value();
                    if (ok)
                        out.createdAt = *date;
                }
            }
            if (!ok || (seen & bit))
                return false;
            seen |= bit;
            return topUp();
        });
        return read && seen == 15;
    }

    bool routes(QList<SavedRoute> &out)
    {
        if (!take('['))
            return false;
        if (!take(']')) {
            do {
                SavedRoute r;
                if (!topUp() || !route(r))
                    return false;
                r.measure();
                out.append(std::move(r));
            } while (take(','));
            if (!take(']'))
                return false;
        }
        space();
        return m_p == m_end && m_eof && !m_readFailed;
    }

    const char *m_p = nullptr;
    const char *m_end = nullptr;
    QIODevice *m_device = nullptr;
    QByteArray m_buffer;
    Fingerprint m_fingerprint;
    bool m_eof = false;
    bool m_readFailed = false;
};

}  // namespace

Decoded decodeUsual(QByteArrayView bytes)
{
    Decoded out = Reader(bytes).read();
    if (out.outcome == Decoded::Outcome::understood)
        out.fingerprint = Fingerprint::of(bytes);
    return out;
}

Decoded decodeUsual(QIODevice &device) { return Reader(device).read(); }

namespace {

// Text as Qt's JSON writes it, escapes and all; once a route, so its own writer decides.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A number as Qt's JSON writes a double (the shortest text that reads back the same). Between a
// thousandth and ten thousand, which holds every coordinate but the smallest, the standard
// library's shortest fixed form is the same text, checked on six million coordinates, and a third
// of the time; elsewhere Qt writes exponents by rules of its own.
void appendNumber(QByteArray &out, double value)
{
    const double size = std::abs(value);
    if (size >= 1e-3 && size < 1e4) {
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
        out.append(text, written.ptr - text);
    } else if (std::isfinite(value)) {
        out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    } else {
        out += "null";
    }
}

// The id's canonical text in upper case, written in place.
void appendUuid(QByteArray &out, const QUuid &id)
{
    char text[36];
    const QByteArray lower = id.toByteArray(QUuid::WithoutBraces);
    for (int i = 0; i < 36; ++i) {
        const char c = lower.at(i);
        text[i] = c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
    }
    out.append(text, 36);
}

}  // namespace

QByteArray encode(const QList<SavedRoute> &routes)
{
    qsizetype points = 0;
    for (const SavedRoute &r : routes)
        points += r.points.size();
    QByteArray out;
    out.reserve(4 + routes.size() * 256 + points * 190);
    out += "[\n";
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const SavedRoute &r = routes[i];
        out += "    {\n        \"createdAt\": ";
        out += jsonString(Coding::encodeDate(r.createdAt, Coding::DateStyle::wholeSeconds));
        out += ",\n        \"id\": \"";
        out += uuidText(r.id).toLatin1();
        out += "\",\n        \"name\": ";
        out += jsonString(r.name);
        out += ",\n        \"points\": [\n";
        for (qsizetype j = 0; j < r.points.size(); ++j) {
            const RoutePoint &p = r.points[j];
            out += "            {\n                \"id\": \"";
            appendUuid(out, p.id);
            out += "\",\n                \"latitude\": ";
            appendNumber(out, p.latitude);
            out += ",\n                \"longitude\": ";
            appendNumber(out, p.longitude);
            out += j + 1 < r.points.size() ? "\n            },\n" : "\n            }\n";
        }
        out += "        ]\n    }";
        out += i + 1 < routes.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

}  // namespace paceloom::RoutesJson
