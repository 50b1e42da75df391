// SPDX-License-Identifier: GPL-3.0-or-later
// Writes one RunResult into the health store: the workout, its samples and its route, and
// reports what it wrote.
#pragma once

#include "health/health_store.h"
#include "synthesis/models.h"

#include <QException>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

namespace paceloom {

struct HealthWriteOptions {
    bool includeHeartRate = false;
    bool includeSteps = false;
    bool includeRoute = false;

    bool operator==(const HealthWriteOptions &) const = default;
};

struct HealthWriteReport {
    bool workoutSaved = false;
    qsizetype sampleCount = 0;
    qsizetype heartRateSamples = 0;
    bool routeSaved = false;
    qsizetype routePointCount = 0;
    QList<QString> warnings;

    bool operator==(const HealthWriteReport &) const = default;
};

// A failed write; errorDescription() is shown to the user unchanged. A QException so that a
// QFuture carries it to the caller as itself.
class HealthWriterError : public QException {
public:
    enum class Case { authorizationFailed, workoutFailed, samplesFailed, routeFailed, unavailable, notAuthorized };

    static HealthWriterError authorizationFailed(QString text) { return {Case::authorizationFailed, std::move(text)}; }
    static HealthWriterError workoutFailed(QString text) { return {Case::workoutFailed, std::move(text)}; }
    static HealthWriterError samplesFailed(QString text) { return {Case::samplesFailed, std::move(text)}; }
    static HealthWriterError routeFailed(QString text) { return {Case::routeFailed, std::move(text)}; }
    static HealthWriterError unavailable() { return {Case::unavailable, {}}; }
    static HealthWriterError notAuthorized() { return {Case::notAuthorized, {}}; }

    Case kind() const { return m_case; }
    // Another program holds the store locked: every write fails alike until it lets go.
    bool storeBusy() const { return m_storeBusy; }
    HealthWriterError markedBusy(bool busy) const
    {
        HealthWriterError copy = *this;
        copy.m_storeBusy = busy;
        return copy;
    }
    // The store's own description, for the four cases that carry one.
    const QString &text() const { return m_text; }

    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    HealthWriterError *clone() const override { return new HealthWriterError(*this); }

    bool operator==(const HealthWriterError &other) const
    {
        return m_case == other.m_case && m_text == other.m_text;
    }

private:
    HealthWriterError(Case c, QString text);

    Case m_case;
    QString m_text;
    bool m_storeBusy = false;
    QByteArray m_what;
};

class HealthWriter {
public:
    // The metadata key that carries the kind's raw value.
    static constexpr QStringView activityMetadataKey = u"PaceloomActivity";

    // A writer on its own SqliteHealthStore at the default location.
    HealthWriter();
    explicit HealthWriter(std::shared_ptr<HealthStore> store);

    const std::shared_ptr<HealthStore> &store() const { return m_store; }

    bool isAvailable() const;

    // Both run on the global thread pool; a failure arrives as a HealthWriterError in the future.
    // `externalId` becomes the workout's external identifier, so the caller can find it again
    // (the history entry's id); a new one when null.
    QFuture<void> requestAuthorization() const;
    QFuture<HealthWriteReport> write(const RunResult &result, const HealthWriteOptions &options,
                                     const QUuid &externalId = {}) const;

    // The same ask on the calling thread; throws HealthWriterError when writing is not allowed.
    void authorizeNow() const;
    // The same write on the calling thread, for callers that are already off the main thread.
    HealthWriteReport writeNow(const RunResult &result, const HealthWriteOptions &options,
                               const QUuid &externalId = {}) const;

    static WorkoutActivityType workoutActivityType(ActivityKind kind);
    static HealthObjectType distanceTypeIdentifier(ActivityKind kind);
    // What the writer asks permission to write: the workout, its route and the quantity types.
    static QList<HealthObjectType> shareTypes(const HealthStore &store);

private:
    std::shared_ptr<HealthStore> m_store;
};

inline size_t qHash(const HealthWriteOptions &o, size_t seed = 0) noexcept
{
    return qHashMulti(seed, o.includeHeartRate, o.includeSteps, o.includeRoute);
}

inline size_t qHash(const HealthWriteReport &r, size_t seed = 0)
{
    return qHashMulti(seed, r.workoutSaved, r.sampleCount, r.heartRateSamples, r.routeSaved, r.routePointCount,
                      r.warnings);
}

}  // namespace paceloom
