// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for a paceloom-cli command (see bench_cli_floor): starts Qt as the tool does, prints
// the bytes the command printed and writes the files it wrote, each as the tool writes one: a
// side file, synced to disk, renamed over the name.
//   paceloom-cli-floor STDOUT [SOURCE DEST]...
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace {

bool writeDurably(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString side = path + QStringLiteral(".floor-tmp");
    QFile file(side);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0)
        return false;
    file.close();
    return std::rename(QFile::encodeName(side).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() % 2 != 0)
        return 2;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (!writeDurably(args.at(i + 1), contentOf(args.at(i))))
            return 1;
    }
    const QByteArray out = contentOf(args.at(1));
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}
