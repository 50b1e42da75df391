#include "toolkit.h"

#include "icon_table.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

namespace paceloom {

using namespace Qt::StringLiterals;

Toolkit::Toolkit(QObject *parent) : QObject(parent) {}

QString Toolkit::glyph(const QString &symbol)
{
    const auto glyph = symbolGlyph(symbol);
    return glyph ? QString(*glyph) : QString();
}

bool Toolkit::hasGlyph(const QString &symbol) { return symbolGlyph(symbol).has_value(); }

QStringList Toolkit::symbolNames()
{
    QStringList names;
    for (const SymbolIconTraits &t : symbolIconTable)
        names.append(QString::fromUtf16(t.symbol.data(), qsizetype(t.symbol.size())));
    return names;
}

QString Toolkit::upperLatin(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.script() == QChar::Script_Latin)
            c = c.toUpper();
    }
    return out;
}

QString Toolkit::copyFile(const QString &sourcePath, const QUrl &destination)
{
    if (!destination.isLocalFile())
        return QCoreApplication::translate("Toolkit", "只能存到本机的文件夹");
    const QString target = destination.toLocalFile();
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    // Saving the file onto itself: it is already there.
    if (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == QFileInfo(sourcePath).canonicalFilePath())
        return {};
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    // Whole-file copy through a temporary, so a failure never leaves half a file behind.
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return source.errorString();
        }
        if (out.write(chunk) != chunk.size()) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return reason;
        }
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

bool Toolkit::showInFolder(const QString &filePath)
{
    return QDesktopServices::openUrl(folderOf(filePath));
}

void Toolkit::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QUrl Toolkit::folderOf(const QString &filePath)
{
    return QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
}

void Toolkit::exitNow(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace paceloom
