// SPDX-License-Identifier: GPL-3.0-or-later
// The fast path of the route import: one pass over the bytes of an ordinary UTF-8 GPX or TCX
// file, checking well-formedness as it goes. Anything outside the plain subset it knows (entity
// references, CDATA, a DOCTYPE, another encoding, a broken tag) makes it give up, and the
// streaming reader decides instead, so both always agree on what they both accept.
// It pays: on a 50 000-point track as a watch records it (11.8 MiB of GPX, 18.8 MiB of TCX) the scan
// takes 50 ms and 89 ms of CPU where QXmlStreamReader takes 285 ms and 802 ms (bench_route_import,
// BM_ScanPlain against BM_ParseStreaming), which keeps a long file's import from stalling the app.
#include "route_import.h"

#include "synthesis/number_text.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace paceloom::RouteImport {

namespace {

// Finer than the streaming reader's tags, because here each element that is not self-closing goes
// on the stack: points, coordinates and names need tags for their end to be acted on.
enum class Tag { other, root, metadata, trk, rte, trkpt, rtept, course, trackpoint, position, latitude, longitude, name };

// The four characters XML counts as white space. The other control characters below 0x20 are not
// allowed in XML 1.0, so callers refuse them.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// ASCII names only: GPX and TCX use no others, and the streaming reader judges the rest.
bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(unsigned char c)
{
    // ':' is taken here and checked as a namespace prefix.
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Strict UTF-8 without the code points XML forbids (surrogates, U+FFFE, U+FFFF).
bool validUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        char32_t cp;
        // C0 and C1 could only begin overlong forms and F5 upwards only values past U+10FFFF, so
        // neither is a lead byte. n is the number of continuation bytes to follow.
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        // The sequence takes n + 1 bytes; with fewer left it is cut off, and reading p[i] would
        // run past the end.
        if (end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then
            // 0x20AC, the euro sign.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The lower bounds refuse overlong forms: E0 80 80 would decode to 0, which belongs in one
        // byte. Two-byte sequences need no such test, as their lead starts at C2.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)
            || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        p += n + 1;
    }
    return true;
}

// Elements are matched without their prefix, as the streaming reader's name() gives them:
// "g:trkpt" counts as "trkpt".
std::string_view localName(std::string_view qualified)
{
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A coordinate as the streaming reader reads it; NaN when it is not a plain ASCII number.
double coordinate(std::string_view text)
{
    // NaN stands for any failure, since add() drops a point that has one.
    text = trimmed(text);
    double value = 0;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nan("");
    return parseDecimal(text, value) ? value : std::nan("");
}

// An element whose end tag has not been met. The name is a view into the document, for endTag() to
// compare byte for byte.
struct Open {
    std::string_view name;  // qualified, as written
    Tag tag;
    size_t prefixes;        // declared prefixes in scope before this element
};

// A cursor over the document's bytes. run() finds each "<" and hands the text before it and the
// markup at it to the helpers; each starts at m_p and moves it past what it accepted. A false from
// a helper ends the scan, so nothing has to be restored. Names, prefixes and texts are views into
// the document, which must outlive the scanner.
class Scanner {
public:
    explicit Scanner(const QByteArray &doc)
        : m_begin(reinterpret_cast<const unsigned char *>(doc.constData())), m_p(m_begin), m_end(m_begin + doc.size()) {}

    // Nothing when the document is outside the subset or not a plain success.
    std::optional<ImportedRoute> run();

private:
    bool prolog();
    bool startTag();
    bool endTag();
    bool text(const unsigned char *end);
    bool skipComment();
    bool skipInstruction();
    bool declared(std::string_view qualified) const;
    Tag tagOf(std::string_view local, Tag parent) const;
    void pointEnd(Tag tag);

    const unsigned char *m_begin, *m_p, *m_end;
    std::vector<Open> m_open;
    // Namespace prefixes in scope, used as a stack: a start tag appends its own, and the element's
    // end cuts the list back to its earlier size.
    std::vector<std::string_view> m_prefixes;
    // Settled by the root element, before tagOf() is first called.
    bool m_gpx = false;
    bool m_rootSeen = false;
    bool m_tooMany = false;
    int m_insidePoint = 0;  // what a GPX point holds is not read
    // The element whose text is wanted, and the text gathered for it.
    std::string_view m_text;
    bool m_textHasChild = false;
    // The position of the TCX track point being read; GPX points do not pass through these.
    double m_lat = std::nan(""), m_lng = std::nan("");

    QList<RoutePoint> m_track, m_route;
    QString m_trackName, m_routeName, m_fileName;

    void add(QList<RoutePoint> &into, double lat, double lng)
    {
        // Put as a negated range test so that NaN, which fails both comparisons, is dropped too.
        if (!(std::abs(lat) <= 90 && std::abs(lng) <= 180))
            return;
        // Tracks and routes share the limit, as in the streaming reader. The flag makes run() give
        // up, and that reader then reports the excess.
        if (m_track.size() + m_route.size() >= maxPoints) {
            m_tooMany = true;
            return;
        }
        into.append(RoutePoint{QUuid(), lat, lng});
    }
};

// Whether a name can be used where it stands: it has no prefix, or a single well-formed one that
// is in scope.
bool Scanner::declared(std::string_view qualified) const
{
    const auto colon = qualified.find(':');
    if (colon == std::string_view::npos)
        return true;
    const std::string_view prefix = qualified.substr(0, colon);
    // Refuses ":a", "a:" and "a:b:c".
    if (prefix.empty() || colon + 1 == qualified.size() || qualified.find(':', colon + 1) != std::string_view::npos)
        return false;
    // XML binds this prefix itself, so xml:lang needs no declaration.
    if (prefix == "xml")
        return true;
    for (const std::string_view p : m_prefixes)
        if (p == prefix)
            return true;
    return false;
}

// Must make the same choices as parseStreaming, or a file's result would depend on which reader
// took it. Names and coordinates count only directly under the parent given here.
Tag Scanner::tagOf(std::string_view local, Tag parent) const
{
    if (m_gpx) {
        if (local == "metadata") return Tag::metadata;
        if (local == "trk") return Tag::trk;
        if (local == "rte") return Tag::rte;
        if (local == "trkpt") return Tag::trkpt;
        if (local == "rtept") return Tag::rtept;
        if (local == "name" && (parent == Tag::trk || parent == Tag::rte || parent == Tag::metadata)) return Tag::name;
    } else {
        if (local == "Course") return Tag::course;
        if (local == "Trackpoint") return Tag::trackpoint;
        if (local == "Position") return Tag::position;
        if (parent == Tag::position && local == "LatitudeDegrees") return Tag::latitude;
        if (parent == Tag::position && local == "LongitudeDegrees") return Tag::longitude;
        if (local == "Name" && parent == Tag::course) return Tag::name;
    }
    return Tag::other;
}

bool Scanner::skipComment()
{
    // At "<!--"; "--" may not occur inside.
    const unsigned char *p = m_p + 4;
    // Three bytes are needed for "-->", hence the bound of p + 2.
    for (; p + 2 < m_end; ++p) {
        if (p[0] == '-' && p[1] == '-')
            break;
        if (*p < 0x20 && !isSpace(*p))
            return false;
    }
    // Either the document ran out or a "--" was not followed by ">".
    if (p + 2 >= m_end || p[2] != '>')
        return false;
    m_p = p + 3;
    return true;
}

bool Scanner::skipInstruction()
{
    // At "<?"; a target and "?>", never "xml" again.
    const unsigned char *p = m_p + 2;
    const unsigned char *nameStart = p;
    while (p < m_end && isNameChar(*p) && *p != ':')
        ++p;
    const std::string_view target(reinterpret_cast<const char *>(nameStart), size_t(p - nameStart));
    // Setting bit 0x20 lowers ASCII letters, so "XML" and "Xml" are refused as well. That also
    // catches a declaration that is not at the very start. Longer targets such as "xml-stylesheet"
    // pass.
    if (target.empty() || !isNameStart(*nameStart) || (target.size() == 3 && (target[0] | 0x20) == 'x'
        && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l'))
        return false;
    if (p < m_end && !isSpace(*p) && *p != '?')
        return false;
    for (; p + 1 < m_end; ++p) {
        if (p[0] == '?' && p[1] == '>') {
            m_p = p + 2;
            return true;
        }
        if (*p < 0x20 && !isSpace(*p))
            return false;
    }
    // The document ended before "?>".
    return false;
}

bool Scanner::prolog()
{
    // A UTF-8 byte order mark is stepped over; a declaration may follow it.
    if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
        m_p += 3;
    static constexpr std::string_view decl = "<?xml";
    // The space after "<?xml" keeps "<?xml-stylesheet" from being taken for a declaration. A
    // document without one is accepted, UTF-8 being XML's default.
    if (size_t(m_end - m_p) > decl.size() && std::memcmp(m_p, decl.data(), decl.size()) == 0 && isSpace(m_p[5])) {
        // Only a declaration of the plain forms the fast path knows.
        const unsigned char *close = m_p;
        while (close + 1 < m_end && !(close[0] == '?' && close[1] == '>'))
            ++close;
        if (close + 1 >= m_end)
            return false;
        std::string_view body(reinterpret_cast<const char *>(m_p + 5), size_t(close - m_p - 5));
        body = trimmed(body);
        // version="1.0" [encoding="UTF-8"] [standalone="yes|no"], either quote.
        auto take = [&body](std::string_view key, std::initializer_list<std::string_view> allowed, bool required) {
            // An absent optional key leaves body as it was for the next call. The calls therefore
            // fix the order, and anything unknown or misplaced is still in body at the end and
            // refused.
            if (body.substr(0, key.size()) != key) {
                return !required;
            }
            std::string_view rest = trimmed(body.substr(key.size()));
            if (rest.empty() || rest[0] != '=')
                return false;
            rest = trimmed(rest.substr(1));
            if (rest.empty() || (rest[0] != '"' && rest[0] != '\''))
                return false;
            const auto end = rest.find(rest[0], 1);
            if (end == std::string_view::npos)
                return false;
            const std::string_view value = rest.substr(1, end - 1);
            bool ok = false;
            for (const std::string_view a : allowed) {
                if (a.size() == value.size()) {
                    bool same = true;
                    // Compares without regard to letter case: "UTF-8" matches "utf-8".
                    for (size_t i = 0; i < a.size(); ++i)
                        same = same && (value[i] | 0x20) == (a[i] | 0x20);
                    ok = ok || same;
                }
            }
            if (!ok)
                return false;
            rest = rest.substr(end + 1);
            // White space must separate one item from the next.
            if (!rest.empty() && !isSpace(static_cast<unsigned char>(rest[0])))
                return false;
            body = trimmed(rest);
            return true;
        };
        // Another encoding has to be refused here, because the bytes are later decoded as UTF-8.
        if (!take("version", {"1.0"}, true) || !take("encoding", {"utf-8"}, false) || !take("standalone", {"yes", "no"}, false)
            || !body.empty())
            return false;
        m_p = close + 2;
    }
    return true;
}

bool Scanner::text(const unsigned char *end)
{
    // Character data: no references, no control characters, no "]]>".
    for (const unsigned char *p = m_p; p < end; ++p) {
        const unsigned char c = *p;
        // A reference would have to be expanded, which a view into the document cannot show, so
        // "&" ends the scan.
        if (c == '&' || (c < 0x20 && !isSpace(c)) || c == 0x7F)
            return false;
        if (c == '>' && p - m_p >= 2 && p[-1] == ']' && p[-2] == ']')
            return false;
    }
    // Outside the root element only white space may stand.
    if (m_open.empty()) {
        for (const unsigned char *p = m_p; p < end; ++p)
            if (!isSpace(*p))
                return false;
    } else if (m_open.back().tag == Tag::name || m_open.back().tag == Tag::latitude || m_open.back().tag == Tag::longitude) {
        const std::string_view chunk(reinterpret_cast<const char *>(m_p), size_t(end - m_p));
        // Pieces split by a comment join up; they are adjacent only when nothing lay between.
        if (m_text.empty())
            m_text = chunk;
        else if (!chunk.empty())
            return false;
    }
    m_p = end;
    return true;
}

bool Scanner::startTag()
{
    const unsigned char *p = m_p + 1;
    const unsigned char *nameStart = p;
    if (p >= m_end || !isNameStart(*p))
        return false;
    while (p < m_end && isNameChar(*p))
        ++p;
    const std::string_view name(reinterpret_cast<const char *>(nameStart), size_t(p - nameStart));

    // The count to return to when this element ends, so that its prefixes do not reach its
    // siblings.
    const size_t prefixesBefore = m_prefixes.size();
    std::string_view lat, lon;
    bool hasLat = false, hasLon = false;
    std::vector<std::string_view> attributes;
    bool selfClosing = false;
    for (;;) {
        // Remembers where the name or the last attribute ended; if no space was passed since,
        // another attribute may not begin, as in a="1"b="2".
        const unsigned char *ws = p;
        while (p < m_end && isSpace(*p))
            ++p;
        if (p >= m_end)
            return false;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 >= m_end || p[1] != '>')
                return false;
            selfClosing = true;
            p += 2;
            break;
        }
        if (p == ws || !isNameStart(*p))
            return false;
        const unsigned char *attrStart = p;
        while (p < m_end && isNameChar(*p))
            ++p;
        const std::string_view attr(reinterpret_cast<const char *>(attrStart), size_t(p - attrStart));
        while (p < m_end && isSpace(*p))
            ++p;
        if (p >= m_end || *p != '=')
            return false;
        ++p;
        while (p < m_end && isSpace(*p))
            ++p;
        if (p >= m_end || (*p != '"' && *p != '\''))
            return false;
        const unsigned char quote = *p++;
        const unsigned char *valueStart = p;
        // The other kind of quote may appear inside a value; "<" and "&" may not.
        while (p < m_end && *p != quote) {
            if (*p == '<' || *p == '&' || (*p < 0x20 && !isSpace(*p)) || *p == 0x7F)
                return false;
            ++p;
        }
        if (p >= m_end)
            return false;
        const std::string_view value(reinterpret_cast<const char *>(valueStart), size_t(p - valueStart));
        ++p;
        // XML forbids an attribute given twice in one tag. Tags hold few attributes, so a plain
        // search will do.
        for (const std::string_view a : attributes)
            if (a == attr)
                return false;
        attributes.push_back(attr);
        // Only the prefix is kept, not its namespace, because elements are told by local name. A
        // plain xmlns declares no prefix and passes like any other attribute.
        if (attr.substr(0, 6) == "xmlns:") {
            const std::string_view prefix = attr.substr(6);
            // XML namespaces allow neither an empty value for a prefix nor a declaration of
            // "xmlns"; declaring "xml" is left to the streaming reader.
            if (prefix.empty() || prefix.find(':') != std::string_view::npos || value.empty() || prefix == "xmlns"
                || prefix == "xml")
                return false;
            m_prefixes.push_back(prefix);
        } else if (attr == "lat") {
            lat = value;
            hasLat = true;
        } else if (attr == "lon") {
            lon = value;
            hasLon = true;
        }
    }
    // Prefixes may be declared by later attributes of the same tag.
    if (!declared(name))
        return false;
    for (const std::string_view a : attributes)
        if (a.substr(0, 6) != "xmlns:" && !declared(a))
            return false;

    const std::string_view local = localName(name);
    Tag tag;
    if (!m_rootSeen) {
        if (!m_open.empty())
            return false;
        if (local == "gpx")
            m_gpx = true;
        else if (local != "TrainingCenterDatabase")
            return false;  // the streaming reader names the reason
        m_rootSeen = true;
        tag = Tag::root;
    } else {
        if (m_open.empty())
            return false;  // a second root
        const Tag parent = m_open.back().tag;
        if (parent == Tag::name || parent == Tag::latitude || parent == Tag::longitude)
            return false;  // mixed content: the streaming reader's rules apply
        // Nothing within a GPX point gets a meaning, not even a nested point or name, just as the
        // streaming reader skips the element whole.
        tag = m_insidePoint > 0 ? Tag::other : tagOf(local, parent);
    }

    // A GPX point has its coordinates in this tag and is added now; a TCX one waits for its end
    // tag. A missing attribute becomes NaN, and add() drops the point.
    if (tag == Tag::trkpt || tag == Tag::rtept)
        add(tag == Tag::trkpt ? m_track : m_route, hasLat ? coordinate(lat) : std::nan(""),
            hasLon ? coordinate(lon) : std::nan(""));
    if (tag == Tag::trackpoint)
        m_lat = m_lng = std::nan("");
    // Text gathered before this tag belongs to another element.
    m_text = {};
    m_p = p;
    // No end tag will follow, so the work of endTag() is done here. The element was not pushed,
    // and pointEnd() finds the parent on top of m_open as it expects.
    if (selfClosing) {
        if (tag == Tag::root)
            return false;  // an empty root has no points; let the streaming reader say so
        pointEnd(tag);
        m_prefixes.resize(prefixesBefore);
        return true;
    }
    // Counted only for elements that are pushed, as endTag() takes one off for each.
    if (tag == Tag::trkpt || tag == Tag::rtept)
        ++m_insidePoint;
    m_open.push_back(Open{name, tag, prefixesBefore});
    return true;
}

// Acts on an element that has ended. It must already be off m_open, so that the top there is its
// parent.
void Scanner::pointEnd(Tag tag)
{
    switch (tag) {
    case Tag::trackpoint:
        // A track point without a full position still has a NaN and is dropped by add().
        add(m_track, m_lat, m_lng);
        m_lat = m_lng = std::nan("");
        break;
    case Tag::latitude:
        m_lat = coordinate(m_text);
        break;
    case Tag::longitude:
        m_lng = coordinate(m_text);
        break;
    case Tag::name: {
        const Tag parent = m_open.empty() ? Tag::other : m_open.back().tag;
        // In TCX only a Course's name gets this tag, so it always goes to the track.
        QString &into = !m_gpx || parent == Tag::trk ? m_trackName : parent == Tag::rte ? m_routeName : m_fileName;
        // The first name that is not blank stays; later tracks do not replace it.
        if (into.isEmpty()) {
            QString text = QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
            // Line ends as XML reads them.
            if (text.contains(u'\r'))
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            into = text.trimmed();
        }
        break;
    }
    default:
        break;
    }
    m_text = {};
}

bool Scanner::endTag()
{
    const unsigned char *p = m_p + 2;
    const unsigned char *nameStart = p;
    while (p < m_end && isNameChar(*p))
        ++p;
    const std::string_view name(reinterpret_cast<const char *>(nameStart), size_t(p - nameStart));
    while (p < m_end && isSpace(*p))
        ++p;
    // The end tag must repeat the innermost open name as written, prefix included. This also makes
    // a separate check of the name's first character needless.
    if (p >= m_end || *p != '>' || m_open.empty() || m_open.back().name != name)
        return false;
    // Copied, since the entry is popped before its tag and prefix count are used.
    const Open closed = m_open.back();
    m_open.pop_back();
    if (closed.tag == Tag::trkpt || closed.tag == Tag::rtept)
        --m_insidePoint;
    pointEnd(closed.tag);
    m_prefixes.resize(closed.prefixes);
    m_p = p + 1;
    return true;
}

std::optional<ImportedRoute> Scanner::run()
{
    // The whole document is checked as UTF-8 first, so later steps can go byte by byte and decode
    // names without checking again.
    if (!validUtf8(m_p, m_end) || !prolog())
        return std::nullopt;
    while (m_p < m_end && !m_tooMany) {
        // Jumps to the next tag; what lies between is character data for text() to check. Without
        // another "<" the rest of the document is.
        const void *found = std::memchr(m_p, '<', size_t(m_end - m_p));
        const unsigned char *lt = found ? static_cast<const unsigned char *>(found) : m_end;
        if (!text(lt))
            return std::nullopt;
        if (lt == m_end)
            break;
        // A "<" as the last byte; the tests below read the one after it.
        if (m_end - lt < 2)
            return std::nullopt;
        bool ok;
        if (lt[1] == '/')
            ok = endTag();
        else if (lt[1] == '?')
            ok = skipInstruction();
        else if (lt[1] == '!')
            ok = m_end - lt >= 4 && lt[2] == '-' && lt[3] == '-' && skipComment();
        else
            ok = startTag();
        if (!ok)
            return std::nullopt;
    }
    // Also gives up on elements left open at the end, a sign that the file breaks off.
    if (m_tooMany || !m_rootSeen || !m_open.empty())
        return std::nullopt;

    // The same choice of points and name as at the end of parseStreaming; the two must stay alike.
    const bool useTrack = !m_track.isEmpty();
    ImportedRoute route;
    route.points = useTrack ? std::move(m_track) : std::move(m_route);
    route.name = useTrack ? m_trackName : m_routeName;
    if (route.name.isEmpty())
        route.name = m_fileName;
    // Too few points is a failure, and the streaming reader reports it.
    if (route.points.size() < 2)
        return std::nullopt;
    return route;
}

}  // namespace

// The scanner lives only for this expression, within the document's lifetime. The route it returns
// owns its points and name, so no view into the bytes is left behind.
std::optional<ImportedRoute> scanPlain(const QByteArray &document)
{
    return Scanner(document).run();
}

}  // namespace paceloom::RouteImport
