// SPDX-License-Identifier: GPL-3.0-or-later
// One run of a program as a child process, as the tests that drive a program from outside need it:
// its input given at once, its exit and everything it printed. A run that hangs is killed.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace paceloom::testing {

struct ChildRun {
    bool finished = false;  // false: it did not start, or hung and was killed
    bool crashed = false;   // ended by a signal
    int exitCode = -1;      // -1 unless it exited normally
    QString out;
    QString err;            // with why it did not start, when it did not
};

// `inChild` runs in the child between fork and exec (async-signal-safe calls only), e.g. to set a
// resource limit.
inline ChildRun runChild(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                         const QByteArray &input = {}, const QString &workingDirectory = {}, int timeoutMs = 120000,
                         const std::function<void()> &inChild = {})
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setProcessEnvironment(environment);
    process.start();
    ChildRun run;
    if (!process.waitForStarted(10000)) {
        run.err = QStringLiteral("cannot start ") + program + QStringLiteral(": ") + process.errorString();
        return run;
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = run.finished && !run.crashed ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace paceloom::testing
