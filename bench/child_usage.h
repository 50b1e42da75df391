// SPDX-License-Identifier: GPL-3.0-or-later
// A whole process timed by the kernel: posix_spawn and wait4 rather than QProcess, whose event
// loop and pipes would add to the figures, with the child's own CPU time and peak memory.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace paceloom::bench {

struct ChildUsage {
    double wall = 0;  // seconds
    double cpu = 0;  // seconds, user and system
    double peakMb = 0;  // peak resident memory
};

// Runs `arguments` (the program first) in `folder`, with the user's folders (XDG config, data and
// runtime) inside it and its standard output to `stdoutPath`; nothing when it did not start or
// did not exit with `expectedExit`.
inline std::optional<ChildUsage> runInHome(const QStringList &arguments, const QString &folder,
                                           const QString &stdoutPath = QStringLiteral("/dev/null"),
                                           int expectedExit = 0)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("XDG_CONFIG_HOME=") && !entry.startsWith("XDG_DATA_HOME=")
            && !entry.startsWith("XDG_RUNTIME_DIR="))
            envBytes.push_back(entry);
    }
    envBytes.push_back("XDG_CONFIG_HOME=" + QFile::encodeName(folder + QStringLiteral("/config")));
    envBytes.push_back("XDG_DATA_HOME=" + QFile::encodeName(folder + QStringLiteral("/data")));
    envBytes.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(folder + QStringLiteral("/runtime")));
    std::vector<char *> envp;
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray out = QFile::encodeName(stdoutPath), cwd = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0
        && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == expectedExit;
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    if (!ran)
        return std::nullopt;
    return ChildUsage{wall,
                      double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                          + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                      double(usage.ru_maxrss) / 1024.0};
}

// A copy of a prepared home, so every run starts from the same files.
inline bool copyFolder(const QString &from, const QString &to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

}  // namespace paceloom::bench
