// SPDX-License-Identifier: GPL-3.0-or-later
// JSON coding of the workout records: keys are the field names, every key is required, enumerations
// travel as their raw values. Decoding errors name the key at fault, e.g. "RunPlan.seed: missing".
#pragma once

#include "batch_plan.h"
#include "models.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace paceloom::Coding {

// How instants are written. Both forms are read back.
enum class DateStyle {
    milliseconds,  // 2024-05-01T07:30:00.000Z
    wholeSeconds,  // 2024-05-01T07:30:00Z
};

QString encodeDate(const QDateTime &date, DateStyle style = DateStyle::milliseconds);
// ISO 8601 with a zone designator, with or without three fraction digits.
std::optional<QDateTime> decodeDate(QStringView text);

class DecodeError : public std::exception {
public:
    DecodeError(QString path, QString problem);
    // Where in the document: "RunPlan.routePoints[2].latitude".
    const QString &path() const { return m_path; }
    // What is wrong there: "missing", "expected a number", "unknown value \"treadmill\"".
    const QString &problem() const { return m_problem; }
    // "RunPlan.seed: missing"
    QString message() const { return m_path + QStringLiteral(": ") + m_problem; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_path;
    QString m_problem;
    QByteArray m_what;
};

// Reads the fields of one JSON object under a path, throwing DecodeError for a missing or
// mistyped key. Shared by every stored record so all of them fail the same way.
class ObjectReader {
public:
    ObjectReader(const QJsonValue &value, QString path);

    const QString &path() const { return m_path; }
    QString childPath(const QString &key) const { return m_path + u'.' + key; }

    QJsonValue value(const QString &key) const;
    double number(const QString &key) const;
    qint64 integer(const QString &key) const;
    int int32(const QString &key) const;
    bool boolean(const QString &key) const;
    QString string(const QString &key) const;
    QJsonArray array(const QString &key) const;
    QDateTime date(const QString &key) const;
    QUuid uuid(const QString &key) const;
    ActivityKind activityKind(const QString &key) const;
    Units units(const QString &key) const;
    RouteMode routeMode(const QString &key) const;

    [[noreturn]] void fail(const QString &key, const QString &problem) const;

private:
    QJsonObject m_object;
    QString m_path;
};

QJsonObject encode(const RoutePoint &point);
QJsonObject encode(const TrackConfig &config);
QJsonObject encode(const HrProfile &profile);
QJsonObject encode(const RunPlan &plan, DateStyle style = DateStyle::milliseconds);
QJsonObject encode(const HeartRateSample &sample, DateStyle style = DateStyle::milliseconds);
QJsonObject encode(const RouteSample &sample, DateStyle style = DateStyle::milliseconds);
QJsonObject encode(const KilometreSplit &split);
QJsonObject encode(const RunResult &result, DateStyle style = DateStyle::milliseconds);
QJsonObject encode(const BatchPlan &plan, DateStyle style = DateStyle::milliseconds);

// Decodes one record; `path` names it in errors and defaults to the type's name.
template <typename T>
T decode(const QJsonValue &value, const QString &path = {});

template <> RoutePoint decode<RoutePoint>(const QJsonValue &, const QString &);
template <> TrackConfig decode<TrackConfig>(const QJsonValue &, const QString &);
template <> HrProfile decode<HrProfile>(const QJsonValue &, const QString &);
template <> RunPlan decode<RunPlan>(const QJsonValue &, const QString &);
template <> HeartRateSample decode<HeartRateSample>(const QJsonValue &, const QString &);
template <> RouteSample decode<RouteSample>(const QJsonValue &, const QString &);
template <> KilometreSplit decode<KilometreSplit>(const QJsonValue &, const QString &);
template <> RunResult decode<RunResult>(const QJsonValue &, const QString &);
template <> BatchPlan decode<BatchPlan>(const QJsonValue &, const QString &);

// Decodes every element of an array, naming each as path[i] in errors.
template <typename T>
QList<T> decodeList(const QJsonArray &array, const QString &path)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(decode<T>(array.at(i), path + u'[' + QString::number(i) + u']'));
    return out;
}

template <typename T>
QJsonArray encodeList(const QList<T> &list)
{
    QJsonArray out;
    for (const T &item : list)
        out.append(encode(item));
    return out;
}

template <typename T>
QJsonArray encodeList(const QList<T> &list, DateStyle style)
{
    QJsonArray out;
    for (const T &item : list)
        out.append(encode(item, style));
    return out;
}

// Every ranged field of a record (see value_ranges.h), the first failure thrown as a DecodeError;
// `path` names the record ("RunPlan", "BatchPlan.template"). A pasted text counts as the points
// it parses to.
void checkRanges(const RunPlan &plan, const QString &path);
void checkRanges(const RunResult &result, const QString &path);

// Parses a whole document; malformed JSON is a DecodeError at the top-level path.
QJsonValue parseDocument(const QByteArray &bytes, const QString &path);

}  // namespace paceloom::Coding
