// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-fuzz: a seeded mutation loop over the fuzz targets, for gcc builds without libFuzzer.
//
//   paceloom-fuzz TARGET [--seconds N] [--seed N] [--timeout N] [--findings DIR]
//   paceloom-fuzz TARGET FILE...        runs the files once each (a finding's reproducer)
//
// Mutates the seed inputs of tests/data/fuzz/TARGET (and the inputs that reached a new outcome)
// with byte edits, splices and a dictionary of the values that break parsers of this kind.
// Prints the executions, the time and every finding; exits 1 when there was one.
#include "fuzz_targets.h"
#include "fuzz_mutator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>

using namespace paceloom::fuzz;
using namespace Qt::StringLiterals;

namespace {

// The input running now, for the crash and hang reports (read from a signal handler).
std::vector<std::uint8_t> current;
std::atomic<std::int64_t> startedAtMs{-1};
int crashFile = -1;  // opened before the loop: a handler cannot open files safely
QByteArray crashPath;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void writeAll(int fd, const void *data, std::size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return;
        p += n;
        size -= std::size_t(n);
    }
}

// Keeps the input that ended the process, then lets the process end as it would have.
void keepCurrentInput(const char *why)
{
    if (crashFile >= 0) {
        writeAll(crashFile, current.data(), current.size());
        ::fsync(crashFile);
    }
    writeAll(2, "\npaceloom-fuzz: ", 16);
    writeAll(2, why, std::strlen(why));
    writeAll(2, "; the input is kept in ", 23);
    writeAll(2, crashPath.constData(), std::size_t(crashPath.size()));
    writeAll(2, "\n", 1);
}

extern "C" void onFatalSignal(int signal)
{
    keepCurrentInput(signal == SIGABRT ? "aborted" : "crashed");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_set_death_callback(void (*callback)());
extern "C" void onSanitizerDeath() { keepCurrentInput("a sanitizer stopped the run"); }
#endif

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Figures {
    std::int64_t executions = 0;
    int findings = 0;
    std::set<QString> distinct;
};

// Runs one input; a broken promise is reported and kept, never fatal.
Outcome runOne(const Target &target, const std::vector<std::uint8_t> &input, Figures &figures, const QString &findingsDir)
{
    current = input;
    startedAtMs = nowMs();
    Outcome outcome = -1;
    QString problem;
    try {
        outcome = target.run(current.data(), current.size());
    } catch (const Finding &f) {
        problem = f.text();
    } catch (const std::exception &e) {
        problem = u"unexpected exception: "_s + QString::fromUtf8(e.what());
    } catch (...) {
        problem = u"unexpected exception of an unknown type"_s;
    }
    startedAtMs = -1;
    ++figures.executions;
    if (!problem.isEmpty()) {
        ++figures.findings;
        // The same fault at another point or value is not a new one.
        QString kind = problem;
        kind.replace(QRegularExpression(u"-?\\d+(\\.\\d+)?(e[-+]?\\d+)?"_s), u"#"_s);
        if (figures.distinct.insert(kind).second) {
            const QString path = QDir(findingsDir).filePath(
                u"%1-finding-%2.bin"_s.arg(QLatin1StringView(target.name)).arg(figures.distinct.size()));
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(reinterpret_cast<const char *>(input.data()), qsizetype(input.size()));
            std::fprintf(stderr, "paceloom-fuzz: %s: %s (input kept in %s)\n", target.name, qPrintable(problem),
                         qPrintable(path));
        }
    }
    return outcome;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Seeded mutation fuzzing of Paceloom's outside inputs."_s);
    parser.addHelpOption();
    const QCommandLineOption secondsOption(u"seconds"_s, u"How long to mutate (default 3)."_s, u"N"_s, u"3"_s);
    const QCommandLineOption seedOption(u"seed"_s, u"The mutator's seed (default 1)."_s, u"N"_s, u"1"_s);
    const QCommandLineOption timeoutOption(u"timeout"_s, u"Seconds one input may take (default 10)."_s, u"N"_s,
                                           u"10"_s);
    const QCommandLineOption findingsOption(u"findings"_s, u"Where inputs that found something are kept."_s, u"DIR"_s,
                                            QDir::currentPath());
    const QCommandLineOption maxLengthOption(u"max-length"_s, u"Longest mutated input in bytes (default 262144)."_s,
                                             u"N"_s, u"262144"_s);
    parser.addOptions({secondsOption, seedOption, timeoutOption, findingsOption, maxLengthOption});
    parser.addPositionalArgument(u"target"_s, u"One of the targets, or \"list\"."_s);
    parser.addPositionalArgument(u"files"_s, u"Inputs to run once each instead of mutating."_s, u"[FILE...]"_s);
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.first() == u"list"_s) {
        for (const Target &t : targets())
            std::printf("%-20s %s\n", t.name, t.describes);
        return positional.isEmpty() ? 2 : 0;
    }
    const Target *target = findTarget(positional.first());
    if (!target) {
        std::fprintf(stderr, "paceloom-fuzz: unknown target \"%s\"; 'paceloom-fuzz list' names them\n",
                     qPrintable(positional.first()));
        return 2;
    }
    bool okay = true;
    const double seconds = parser.value(secondsOption).toDouble(&okay);
    const quint64 seed = okay ? parser.value(seedOption).toULongLong(&okay) : 0;
    const int timeout = okay ? parser.value(timeoutOption).toInt(&okay) : 0;
    const std::size_t maxLength = okay ? parser.value(maxLengthOption).toULongLong(&okay) : 0;
    if (!okay || seconds < 0 || timeout < 1 || maxLength < 1) {
        std::fprintf(stderr, "paceloom-fuzz: --seconds, --seed, --timeout and --max-length take numbers\n");
        return 2;
    }
    const QString findingsDir = parser.value(findingsOption);
    QDir().mkpath(findingsDir);

    setUp();
    crashPath = QDir(findingsDir).filePath(QLatin1StringView(target->name) + u"-crash.bin"_s).toUtf8();
    crashFile = ::open(crashPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, onFatalSignal);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(onSanitizerDeath);
#endif
    // A hang is a finding too: the input is kept and the run ends.
    std::thread([timeout] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::int64_t started = startedAtMs;
            if (started >= 0 && nowMs() - started > std::int64_t(timeout) * 1000) {
                keepCurrentInput("an input ran past the timeout");
                ::_exit(3);
            }
        }
    }).detach();

    Figures figures;
    QElapsedTimer clock;
    clock.start();
    if (positional.size() > 1) {
        for (const QString &file : positional.mid(1)) {
            const QByteArray bytes = readFile(file);
            const Outcome outcome = runOne(*target, {bytes.begin(), bytes.end()}, figures, findingsDir);
            std::printf("%s: outcome %d\n", qPrintable(file), outcome);
        }
    } else {
        Mutator mutator(seed, maxLength);
        const QDir seedDir(QStringLiteral(PACELOOM_FUZZ_SEEDS) + u'/' + QLatin1StringView(target->name));
        for (const QString &name : seedDir.entryList(QDir::Files, QDir::Name)) {
            const QByteArray bytes = readFile(seedDir.filePath(name));
            mutator.addToCorpus({bytes.begin(), bytes.end()});
        }
        if (mutator.corpusSize() == 0)
            mutator.addToCorpus({});
        // The seeds first, as they are; then mutants, keeping those that reach a new outcome.
        std::set<Outcome> seen;
        for (std::size_t i = 0; i < mutator.corpusSize(); ++i)
            seen.insert(runOne(*target, mutator.corpusEntry(i), figures, findingsDir));
        while (clock.elapsed() < seconds * 1000) {
            std::vector<std::uint8_t> input = mutator.next();
            const Outcome outcome = runOne(*target, input, figures, findingsDir);
            if (seen.insert(outcome).second)
                mutator.addToCorpus(std::move(input));
        }
        std::printf("%s: %lld executions in %.1f s (%.0f/s), %zu inputs kept, %zu outcomes, %d findings "
                    "(%zu distinct)\n",
                    target->name, static_cast<long long>(figures.executions), double(clock.elapsed()) / 1000.0,
                    double(figures.executions) * 1000.0 / double(std::max<qint64>(clock.elapsed(), 1)),
                    mutator.corpusSize(), seen.size(), figures.findings, figures.distinct.size());
    }
    std::fflush(stdout);
    // Nothing ended the process: the crash file is not needed.
    ::close(crashFile);
    ::unlink(crashPath.constData());
    return figures.findings == 0 ? 0 : 1;
}
