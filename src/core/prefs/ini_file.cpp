// SPDX-License-Identifier: GPL-3.0-or-later
#include "ini_file.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace paceloom::IniFile {

using namespace Qt::StringLiterals;

namespace {

// Turns a map of settings into INI text and back. serialize() escapes each key and value and puts
// them under one [General] heading; parse() decodes the bytes, goes through the lines while
// remembering the current section, and undoes the escapes. Types are not kept: a Boolean true
// comes back as the text "true". A key "a/b" read from section [a] is written as "a%2Fb" under
// [General] and read again as "a/b". One malformed line makes parse() give up the whole input.
bool plainKeyChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
        || c == u'_' || c == u'-';
}

QString escapedKey(const QString &key)
{
    QString out;
    for (const QChar c : key) {
        // Other characters become the percent form of their UTF-8 bytes: a space gives %20, "é"
        // gives %C3%A9. The cast to uchar keeps bytes above 7F from turning negative, and the
        // padding keeps two digits for small ones.
        if (plainKeyChar(c.unicode()))
            out.append(c);
        else
            for (const char b : QString(c).toUtf8())
                out.append(u'%').append(QString::number(uchar(b), 16).rightJustified(2, u'0').toUpper());
    }
    return out;
}

QString unescapedKey(QStringView key)
{
    // The percent forms stand for bytes, so they are resolved first and the result is then decoded
    // as UTF-8.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8()));
}

// As QSettings writes them: numbers and Booleans as text, a text quoted when it would not read
// back as itself, and a leading "@" doubled (QSettings keeps "@" for typed values).
QString escapedValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest digits that give the same double again: 62.5 stays "62.5" and 6.0 becomes
        // "6".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        break;
    }
    QString text = value.toString();
    if (text.startsWith(u'@'))
        text.prepend(u'@');
    // A bare comma would make QSettings read a list, and a bare semicolon could start a comment,
    // so "a,b" is written inside quotes.
    const bool quote = text != text.trimmed() || text.contains(QRegularExpression(u"[;,=\"\\\\\\x00-\\x1f]"_s));
    if (!quote)
        return text;
    QString out = u"\""_s;
    bool afterHexEscape = false;
    for (const QChar c : text) {
        // As QSettings does: a hex digit right after a \x escape is escaped too, or a reader
        // would take it as part of the escape.
        const bool hexDigit = c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
        if (afterHexEscape && hexDigit && c.unicode() < 0x80) {
            // The flag stays set here, so a whole run of hex digits is escaped: character 1
            // followed by "ab" gives \x1\x61\x62.
            out += u"\\x"_s + QString::number(c.unicode(), 16);
            continue;
        }
        afterHexEscape = false;
        switch (c.unicode()) {
        case u'"': out += u"\\\""_s; break;
        case u'\\': out += u"\\\\"_s; break;
        case u'\n': out += u"\\n"_s; break;
        case u'\r': out += u"\\r"_s; break;
        case u'\t': out += u"\\t"_s; break;
        default:
            if (c.unicode() < 0x20) {
                out += u"\\x"_s + QString::number(c.unicode(), 16);
                afterHexEscape = true;
            }
            else
                out += c;
        }
    }
    return out + u'"';
}

QVariant unescapedValue(QStringView raw)
{
    QString text;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // Quote marks only switch the state and are not kept; an escaped one is taken by the
        // backslash branch instead.
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && i + 1 < raw.size()) {
            const QChar n = raw[++i];
            switch (n.unicode()) {
            case u'n': text += u'\n'; break;
            case u'r': text += u'\r'; break;
            case u't': text += u'\t'; break;
            case u'x': {
                qsizetype end = i + 1;
                // At most four digits, the size of one UTF-16 unit. Afterwards i rests on the last
                // digit, so the loop's own step reaches the character behind it.
                while (end < raw.size() && end < i + 5 && QStringLiteral("0123456789abcdefABCDEF").contains(raw[end]))
                    ++end;
                text += QChar(raw.sliced(i + 1, end - i - 1).toUShort(nullptr, 16));
                i = end - 1;
                break;
            }
            // Covers \" and \\, which stand for the character itself.
            default: text += n;
            }
        } else if (quoted || c != u' ' || !text.isEmpty()) {
            text += c;
        }
    }
    if (!quoted)
        text = text.trimmed();
    // Comes before the test for @Invalid(), so a real text "@Invalid()", stored as "@@Invalid()",
    // returns as text and not as an empty variant.
    if (text.startsWith(u"@@"))
        return text.sliced(1);
    if (text == u"@Invalid()")
        return {};
    return text;
}

constexpr const char *generalSection = "General";

}  // namespace

std::optional<QMap<QString, QVariant>> parse(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // The decoder works when its result is converted to QString, so the error can be asked for
    // only after that. Being stateless, it counts a character cut off at the end as an error.
    if (utf8.hasError())
        return std::nullopt;
    QMap<QString, QVariant> values;
    QString section;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return std::nullopt;
            section = unescapedKey(line.sliced(1, line.size() - 2).trimmed());
            if (section == QLatin1StringView(generalSection))
                section.clear();
            continue;
        }
        // The first "=" divides the line, so later ones belong to the value; in a key it is
        // written as %3D. The result is -1 without any "=" and 0 with an empty name, and both are
        // refused.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;  // a line cut short, or not an INI file at all
        const QString key = unescapedKey(line.first(equals).trimmed());
        // A key that appears twice keeps its last value, as insert() replaces.
        values.insert(section.isEmpty() ? key : section + u'/' + key, unescapedValue(line.sliced(equals + 1)));
    }
    return values;
}

QByteArray serialize(const QMap<QString, QVariant> &values)
{
    QString out = u"["_s + QLatin1StringView(generalSection) + u"]\n"_s;
    // An empty map leaves just the heading, which parse() reads as a file without values.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out += escapedKey(it.key()) + u'=' + escapedValue(it.value()) + u'\n';
    return out.toUtf8();
}

}  // namespace paceloom::IniFile
