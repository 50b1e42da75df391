// SPDX-License-Identifier: GPL-3.0-or-later
// Golden files: a writer's whole output compared byte by byte with a file kept under tests/data.
// A difference leaves the actual output in <expected>.fail beside the expected file (in the form
// the expected file keeps) and reports a unified diff that a person can read: of the text itself,
// of the indented form for XML written on one line, of hex dumps for binary files. The bytes stay
// the verdict.
//
// PACELOOM_UPDATE_GOLDEN=1 rewrites the expected files from the actual output instead, for a
// change of format made on purpose; review the result with git diff before committing it.
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

namespace paceloom::testing {

enum class GoldenForm {
    text,        // diffed as it is
    // XML written on one line, kept as indentedXml() of it so that a diff shows one element a line.
    // The indenting only adds line breaks where the writer wrote none, so it loses nothing.
    xmlIndented,
    binary,      // diffed as a hex dump, 16 bytes a line
};

inline bool updatingGoldens() { return qEnvironmentVariableIntValue("PACELOOM_UPDATE_GOLDEN") == 1; }

// "00000010  0e 20 88 08 ...  |. ..|", one line per 16 bytes.
inline QByteArray hexDump(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += 16) {
        const QByteArray row = bytes.mid(at, 16);
        out += QByteArray::number(at, 16).rightJustified(8, '0') + "  ";
        for (qsizetype i = 0; i < 16; ++i)
            out += i < row.size() ? row.mid(i, 1).toHex() + ' ' : QByteArray("   ");
        out += " |";
        for (const char c : row)
            out += (c >= 0x20 && c < 0x7f) ? c : '.';
        out += "|\n";
    }
    return out;
}

// One-line XML with a line break and two spaces per open element put between every pair of
// adjacent tags; the text of a leaf element stays on its tag's line. Empty when `oneLine` holds a
// line break: the indented form of such bytes could be mistaken for another document's.
inline QByteArray indentedXml(const QByteArray &oneLine)
{
    if (oneLine.contains('\n'))
        return {};
    QByteArray out;
    out.reserve(oneLine.size() * 2);
    int depth = 0;
    char quote = 0;         // inside an attribute value
    bool inTag = false;
    bool startTag = false;  // the tag being read opens an element
    for (qsizetype i = 0; i < oneLine.size(); ++i) {
        const char c = oneLine[i];
        out += c;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (inTag && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == '<' && i + 1 < oneLine.size()) {
            inTag = true;
            const char next = oneLine[i + 1];
            startTag = next != '/' && next != '?' && next != '!';
            if (next == '/')
                --depth;
        } else if (c == '>' && inTag) {
            inTag = false;
            if (startTag && oneLine[i - 1] != '/')
                ++depth;
            if (i + 1 < oneLine.size() && oneLine[i + 1] == '<') {
                const int level = oneLine.mid(i + 2, 1) == "/" ? depth - 1 : depth;
                out += '\n' + QByteArray(2 * std::max(level, 0), ' ');
            }
        }
    }
    return out;
}

namespace detail {

inline bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The readable form of one side, as kept in the expected file.
inline QByteArray readable(const QByteArray &bytes, GoldenForm form)
{
    switch (form) {
    case GoldenForm::text:
        return bytes;
    case GoldenForm::binary:
        return hexDump(bytes);
    case GoldenForm::xmlIndented:
        return bytes;  // kept indented already
    }
    return bytes;
}

inline QString unifiedDiff(const QByteArray &expected, const QByteArray &actual, const QString &label)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("expected"));
    const QString b = dir.filePath(QStringLiteral("actual"));
    if (!dir.isValid() || !writeWhole(a, expected) || !writeWhole(b, actual))
        return QStringLiteral("(no diff: cannot write temporary files)");
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), QStringLiteral("--label"), label,
                                        QStringLiteral("--label"), label + QStringLiteral(".fail"), a, b});
    if (!diff.waitForFinished(60000))
        return QStringLiteral("(no diff: ") + diff.errorString() + u')';
    QString text = QString::fromUtf8(diff.readAllStandardOutput());
    if (text.isEmpty())
        text = QStringLiteral("(the readable forms agree; the bytes differ, e.g. in whitespace between elements)");
    return text;
}

}  // namespace detail

// Empty when `actual` equals the file at `expectedPath`; otherwise what differs, with the diff.
inline QString compareGolden(const QByteArray &written, const QString &expectedPath, GoldenForm form)
{
    const QString failPath = expectedPath + QStringLiteral(".fail");
    // What the expected file holds for these bytes.
    const QByteArray actual = form == GoldenForm::xmlIndented ? indentedXml(written) : written;
    if (actual.isEmpty() && !written.isEmpty())
        return expectedPath + QStringLiteral(": the output holds a line break, which this file's indented form cannot keep");
    if (updatingGoldens()) {
        QFile::remove(failPath);
        if (!detail::writeWhole(expectedPath, actual))
            return QStringLiteral("cannot rewrite ") + expectedPath;
        qInfo().noquote() << "rewrote" << expectedPath;
        return {};
    }
    QFile file(expectedPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing expected file ") + expectedPath +
               QStringLiteral(" (PACELOOM_UPDATE_GOLDEN=1 writes it)");
    const QByteArray expected = file.readAll();
    if (actual == expected) {
        QFile::remove(failPath);  // a fixed difference leaves no stale output behind
        return {};
    }
    const bool kept = detail::writeWhole(failPath, actual);
    return QStringLiteral("%1 differs (%2 bytes expected, %3 actual); %4\n%5")
        .arg(expectedPath)
        .arg(expected.size())
        .arg(actual.size())
        .arg(kept ? QStringLiteral("actual output in ") + failPath : QStringLiteral("cannot write ") + failPath,
             detail::unifiedDiff(detail::readable(expected, form), detail::readable(actual, form),
                                 QFileInfo(expectedPath).fileName()));
}

}  // namespace paceloom::testing
