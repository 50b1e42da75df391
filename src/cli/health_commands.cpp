#include "health_commands.h"

#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "synthesis/coding.h"
#include "synthesis/format.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace paceloom::HealthCommands {

using namespace Qt::StringLiterals;

StandardConsole::StandardConsole()
    : m_in(stdin, QIODevice::ReadOnly),
      m_out(stdout, QIODevice::WriteOnly),
      m_err(stderr, QIODevice::WriteOnly),
      m_console{m_in, m_out, m_err, ::isatty(STDIN_FILENO) == 1}
{
}

namespace {

QString statusText(AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::sharingAuthorized:
        return u"已允许"_s;
    case AuthorizationStatus::sharingDenied:
        return u"已拒绝"_s;
    case AuthorizationStatus::notDetermined:
        break;
    }
    return u"未决定"_s;
}

QString kindText(const Workout &w)
{
    if (auto kind = parseActivityKind(w.metadata.value(HealthWriter::activityMetadataKey.toString()).toString()))
        return title(*kind);
    switch (w.activityType) {
    case WorkoutActivityType::running:
        return u"跑步"_s;
    case WorkoutActivityType::walking:
        return u"步行"_s;
    case WorkoutActivityType::cycling:
        break;
    }
    return u"骑行"_s;
}

enum class Answer { yes, no, none };

Answer ask(Console &console)
{
    console.out << u"允许 Paceloom 写入以上全部数据吗？[y/N] "_s;
    console.out.flush();
    QString line;
    if (!console.in.readLineInto(&line))
        return Answer::none;  // end of input: like closing the prompt
    line = line.trimmed().toLower();
    if (line == u"y" || line == u"yes" || line == u"是")
        return Answer::yes;
    return Answer::no;
}

}  // namespace

int authorize(SqliteHealthStore &store, bool yes, Console &console)
{
    const QList<HealthObjectType> types = HealthWriter::shareTypes(store);
    console.out << u"健康数据库："_s << QDir::toNativeSeparators(store.databasePath()) << u'\n';
    // A file that cannot be used is named before any question is asked about it.
    if (const auto problem = store.readProblem()) {
        console.out.flush();
        console.err << *problem << u'\n';
        console.err.flush();
        return 1;
    }
    console.out << u"Paceloom 要写入「健康」的数据："_s << u'\n';
    for (HealthObjectType type : types)
        console.out << u"  "_s << title(type) << u"（"_s << statusText(store.authorizationStatus(type)) << u"）\n"_s;

    Answer answer = Answer::yes;
    if (!yes) {
        if (!console.interactive) {
            console.out.flush();
            console.err << u"没有可以询问的终端，未决定的类型保持未决定；在脚本里请加 --yes。"_s << u'\n';
            console.err.flush();
            return 1;
        }
        answer = ask(console);
        console.out << u'\n';
    }
    if (answer == Answer::none) {
        console.out << u"没有回答，未决定的类型保持未决定。"_s << u'\n';
        console.out.flush();
        return 1;
    }
    const AuthorizationStatus status =
        answer == Answer::yes ? AuthorizationStatus::sharingAuthorized : AuthorizationStatus::sharingDenied;
    const HealthStoreOutcome outcome = store.setAuthorization(types, status);
    if (!outcome.success) {
        console.out.flush();
        console.err << u"记录权限失败："_s << outcome.error.value_or(u"未知错误"_s) << u'\n';
        console.err.flush();
        return 1;
    }
    console.out << (answer == Answer::yes ? u"已允许 Paceloom 写入以上数据。"_s
                                          : u"已拒绝：Paceloom 不会写入以上数据。"_s)
                << u'\n';
    console.out.flush();
    return 0;
}

int list(SqliteHealthStore &store, Console &console)
{
    console.out << u"健康数据库："_s << QDir::toNativeSeparators(store.databasePath()) << u'\n';
    // Reading opens the file read-only: a missing store lists as empty and is not created.
    QString error;
    const QList<StoredWorkout> workouts = store.workouts(&error);
    if (!error.isEmpty()) {
        console.out.flush();
        console.err << error << u'\n';
        console.err.flush();
        return 1;
    }
    if (workouts.isEmpty())
        console.out << u"（还没有训练记录）"_s << u'\n';
    for (const StoredWorkout &row : workouts) {
        const Workout &w = row.workout;
        const double seconds = double(w.startDate.msecsTo(w.endDate)) / 1000.0;
        console.out << Format::day(w.startDate) << u' ' << w.startDate.toLocalTime().toString(u"HH:mm"_s)
                    << u"  "_s << kindText(w) << u"  "_s << Format::distance(w.totalDistanceMeters, Units::metric)
                    << u" km  "_s << Format::duration(seconds) << u"  样本 "_s << row.sampleCount
                    << u"  路线 "_s << row.routeLocationCount << u" 点\n"_s;
    }
    console.out.flush();
    return 0;
}

WriteOutcome write(const WorkoutRecorder &recorder, const RunResult &result)
{
    if (!recorder.canRecordOne())
        return {false, WorkoutRecorder::dailyLimitMessage(recorder.used())};
    const WorkoutRecorder::Outcome outcome = recorder.writeAndWait(result, HealthWriteOptions{true, true, true});
    QString text = outcome.written ? WorkoutRecorder::statusText(outcome.report) : outcome.errorText;
    // A workout whose history entry was lost is not a success to report.
    if (!outcome.recordError.isEmpty())
        text += u'\n' + outcome.recordError;
    return {outcome.written && outcome.recordError.isEmpty(), text};
}

QString usage()
{
    return u"用法：\n"
           u"  paceloom-cli health authorize [--yes] [--db 文件]   允许或拒绝写入「健康」\n"
           u"  paceloom-cli health list [--db 文件]                列出健康数据库里的训练\n"
           u"  paceloom-cli health write 结果.json [--db 文件]     把一条生成结果写入健康"_s;
}

int run(const QStringList &args, Console &console)
{
    const auto misuse = [&console](const QString &why) {
        console.err << why << u'\n' << usage() << u'\n';
        console.err.flush();
        return 2;
    };
    if (args.isEmpty())
        return misuse(u"缺少命令。"_s);
    const QString command = args.first();
    QCommandLineParser parser;
    const QCommandLineOption yesOption(u"yes"_s);
    const QCommandLineOption databaseOption(u"db"_s, QString(), u"file"_s);
    parser.addOption(databaseOption);
    if (command == u"authorize")
        parser.addOption(yesOption);
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{u"health"_s} + args.mid(1))) {
        // Either an unknown option or --db without its file.
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.isEmpty() ? u"db"_s : unknown.first();
        return misuse(u"不认识的选项："_s + (name.size() == 1 ? u"-"_s : u"--"_s) + name);
    }
    const bool yes = command == u"authorize" && parser.isSet(yesOption);
    const QString database =
        parser.isSet(databaseOption) ? parser.value(databaseOption) : SqliteHealthStore::defaultDatabasePath();
    const QStringList positional = parser.positionalArguments();
    if (database.isEmpty()) {
        console.err << u"系统没有提供数据目录，请用 --db 指定健康数据库文件。"_s << u'\n';
        console.err.flush();
        return 1;
    }

    if (command == u"authorize" || command == u"list") {
        if (!positional.isEmpty())
            return misuse(u"多余的参数："_s + positional.first());
        SqliteHealthStore store(database);
        return command == u"authorize" ? authorize(store, yes, console) : list(store, console);
    }
    if (command == u"write") {
        if (positional.size() != 1)
            return misuse(u"write 需要一个结果文件。"_s);
        QFile file(positional.first());
        if (!file.open(QIODevice::ReadOnly)) {
            console.err << u"无法读取 "_s << positional.first() << u"："_s << file.errorString() << u'\n';
            console.err.flush();
            return 1;
        }
        RunResult result;
        try {
            result = Coding::decode<RunResult>(Coding::parseDocument(file.readAll(), u"RunResult"_s));
        } catch (const Coding::DecodeError &error) {
            console.err << u"结果文件无效："_s << error.message() << u'\n';
            console.err.flush();
            return 1;
        }
        const HealthWriter writer(std::make_shared<SqliteHealthStore>(database));
        const WorkoutRecorder recorder(QuotaStore::shared(), HistoryStore::shared(), writer);
        recorder.settleInterruptedAndWait();
        const WriteOutcome outcome = write(recorder, result);
        (outcome.written ? console.out : console.err) << outcome.text << u'\n';
        console.out.flush();
        console.err.flush();
        return outcome.written ? 0 : 1;
    }
    return misuse(u"不认识的命令："_s + command);
}

}  // namespace paceloom::HealthCommands
