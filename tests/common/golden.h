// Golden files: a writer's whole output compared byte by byte with a file kept under tests/data.
// A difference leaves the actual output in <expected>.fail beside the expected file and reports a
// unified diff that a person can read: of the text itself, of indented copies for XML written on
// one line, of hex dumps for binary files. The bytes stay the verdict.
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

namespace paceloom::testing {

enum class GoldenForm {
    text,        // diffed as it is
    xmlOneLine,  // diffed after `xmllint --format`, which puts each element on a line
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

namespace detail {

inline bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The readable form of one side; XML that xmllint cannot format is diffed as it is.
inline QByteArray readable(const QByteArray &bytes, GoldenForm form)
{
    switch (form) {
    case GoldenForm::text:
        return bytes;
    case GoldenForm::binary:
        return hexDump(bytes);
    case GoldenForm::xmlOneLine: {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--format"), QStringLiteral("-")});
        xmllint.write(bytes);
        xmllint.closeWriteChannel();
        if (!xmllint.waitForFinished(60000) || xmllint.exitStatus() != QProcess::NormalExit || xmllint.exitCode() != 0)
            return bytes;
        return xmllint.readAllStandardOutput();
    }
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
inline QString compareGolden(const QByteArray &actual, const QString &expectedPath, GoldenForm form)
{
    const QString failPath = expectedPath + QStringLiteral(".fail");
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
