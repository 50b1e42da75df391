// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_writer.h"

#include "health/health_log.h"
#include "health/sqlite_health_store.h"
#include "synthesis/geo.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace paceloom {

using namespace Qt::StringLiterals;

// ---- HealthWriterError ------------------------------------------------------------------------

HealthWriterError::HealthWriterError(Case c, QString text) : m_case(c), m_text(std::move(text))
{
    // errorDescription() reads m_case and m_text, which the initializers have already set. The
    // text is translated once, in the language active when the error is made.
    m_what = errorDescription().toUtf8();
}

// The last two cases ignore m_text. With no default label, compilers can warn when a new case is
// left out; the empty return serves only values outside the list.
QString HealthWriterError::errorDescription() const
{
    switch (m_case) {
    case Case::authorizationFailed:
        return QCoreApplication::translate("HealthWriterError", "申请健康权限失败：%1").arg(m_text);
    case Case::workoutFailed:
        return QCoreApplication::translate("HealthWriterError", "写入训练记录失败：%1").arg(m_text);
    case Case::samplesFailed:
        return QCoreApplication::translate("HealthWriterError", "写入距离 / 能量 / 步数 / 心率样本失败：%1").arg(m_text);
    case Case::routeFailed:
        return QCoreApplication::translate("HealthWriterError", "写入路线失败：%1").arg(m_text);
    case Case::unavailable:
        return QCoreApplication::translate("HealthWriterError", "这台设备不支持 HealthKit（模拟器也可能没有健康数据源）");
    case Case::notAuthorized:
        return QCoreApplication::translate("HealthWriterError", "健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限");
    }
    return {};
}

// ---- Steps --------------------------------------------------------------------------------------

namespace {

// An empty description counts as none, so a silentFailure() or a blank text still yields a
// readable message.
QString describe(const std::optional<QString> &platformText, const QString &fallback)
{
    return platformText && !platformText->isEmpty() ? *platformText : fallback;
}

// Returns only when a workout may be attempted, and throws otherwise. It can wait on a person at
// the prompt, so it has to finish before performAtomically() starts.
void authorize(HealthStore &store)
{
    if (!store.isHealthDataAvailable())
        throw HealthWriterError::unavailable();
    const HealthStoreOutcome outcome = store.requestAuthorization(HealthWriter::shareTypes(store), {});
    // The text is tested before the flag because the two failures differ: one with a description
    // is a failed request, while a dismissed prompt has none and counts as not authorized.
    if (outcome.error)
        throw HealthWriterError::authorizationFailed(*outcome.error);
    if (!outcome.success)
        throw HealthWriterError::notAuthorized();
    // A workout the user refused to share is a refusal, not a failed save: say where to change it.
    if (store.authorizationStatus(HealthObjectType::workout) == AuthorizationStatus::sharingDenied)
        throw HealthWriterError::notAuthorized();
}

// One HealthStore::save call; its failure is returned for the caller to name.
std::optional<QString> save(HealthStore &store, const QList<HealthObject> &objects)
{
    const HealthStoreOutcome outcome = store.save(objects);
    if (outcome.success)
        return std::nullopt;
    return describe(outcome.error, QCoreApplication::translate("HealthWriter", "未知错误"));
}

// Attaches the samples to the saved workout.
void addSamples(HealthStore &store, const QList<QuantitySample> &samples, const Workout &workout)
{
    const HealthStoreOutcome outcome = store.addSamples(samples, workout);
    if (!outcome.success)
        throw HealthWriterError::samplesFailed(describe(outcome.error, QCoreApplication::translate("HealthWriter", "未知错误")));
}

// Builds the workout's route from the locations and attaches it.
void writeRoute(HealthStore &store, const QList<Location> &locations, const Workout &workout)
{
    // The builder is local, so it is gone before the caller could release the store. Locations go
    // in first, since finishRoute() attaches what was collected.
    const std::unique_ptr<WorkoutRouteBuilder> builder = store.makeRouteBuilder();
    const HealthStoreOutcome inserted = builder->insertRouteData(locations);
    if (!inserted.success)
        throw HealthWriterError::routeFailed(describe(inserted.error, QCoreApplication::translate("HealthWriter", "插入轨迹点失败")));
    const RouteFinishOutcome finished = builder->finishRoute(workout);
    // This outcome has no success flag; the presence of a route is what tells success.
    if (!finished.route)
        throw HealthWriterError::routeFailed(describe(finished.error, QCoreApplication::translate("HealthWriter", "收尾路线失败")));
}

// Takes the unit from the type's traits, so it matches the one unit that validation accepts for
// that type. Each call makes a new uuid.
QuantitySample quantity(HealthObjectType type, double value, const QDateTime &start, const QDateTime &end)
{
    return QuantitySample{QUuid::createUuid(), type, value, traits(type).unit, start, end};
}

// The steps inside the unit: workout, samples (attached, or on their own when attaching fails),
// route. Partial failures that do not stop the write become warnings.
HealthWriteReport saveWorkout(HealthStore &store, const Workout &workout, const QList<QuantitySample> &samples,
                              const QList<Location> &locations)
{
    // The workout goes first because samples and route can only be attached to a saved one. If
    // this fails, the error leaves the function and nothing else is tried.
    if (auto failure = save(store, {workout}))
        throw HealthWriterError::workoutFailed(*failure);

    HealthWriteReport report;
    report.workoutSaved = true;
    if (!samples.isEmpty()) {
        // Falling back cannot store a sample twice: addSamples() keeps all or none, so after a
        // failure none are there. The loose copies keep their uuids.
        try {
            addSamples(store, samples, workout);
        } catch (const HealthWriterError &attachFailure) {
            qCWarning(lcHealth).noquote() << "attaching samples failed, saving them on their own:"
                                          << attachFailure.text();
            report.warnings.append(QCoreApplication::translate("HealthWriter", "挂到训练记录失败，改为单独保存样本：%1")
                                        .arg(attachFailure.errorDescription()));
            QList<HealthObject> loose;
            loose.reserve(samples.size());
            for (const QuantitySample &sample : samples)
                loose.append(sample);
            // This throw comes from inside the handler and is not caught here, so it ends the
            // whole unit and the workout is dropped as well.
            if (auto failure = save(store, loose))
                throw HealthWriterError::samplesFailed(*failure);
        }
    }
    // Reached only when the samples were attached, saved loose, or there were none, so the count
    // is what was accepted.
    report.sampleCount = samples.size();

    if (!locations.isEmpty()) {
        // Unlike samples, a failed route has no second attempt and costs only itself. The report's
        // route fields are set after writeRoute() returns, so a failure leaves them untouched.
        try {
            writeRoute(store, locations, workout);
            report.routeSaved = true;
            report.routePointCount = locations.size();
        } catch (const HealthWriterError &routeFailure) {
            qCWarning(lcHealth).noquote() << "the workout is kept without its route:" << routeFailure.text();
            report.warnings.append(QCoreApplication::translate("HealthWriter", "路线写入失败：%1").arg(routeFailure.errorDescription()));
        }
    }
    return report;
}

// Gets permission, builds the workout, samples and locations in memory, then stores them in a
// single unit. Asking comes first because other writers wait while the unit runs. Failures are
// thrown as HealthWriterError; a returned report may still carry warnings.
HealthWriteReport writeResult(HealthStore &store, const RunResult &r, const HealthWriteOptions &options,
                              const QUuid &externalId)
{
    if (!store.isHealthDataAvailable())
        throw HealthWriterError::unavailable();
    authorize(store);

    const QDateTime start = r.startDate;
    const QDateTime end = r.endDate();

    Workout workout;
    // New on every write, so writing one result twice gives two uuids. The external identifier
    // below is what hasWorkout() looks for; without one from the caller a random one is stored.
    workout.uuid = QUuid::createUuid();
    workout.activityType = HealthWriter::workoutActivityType(r.kind);
    workout.startDate = start;
    workout.endDate = end;
    workout.totalEnergyBurnedKcal = r.activeEnergyKcal;
    workout.totalDistanceMeters = r.distanceMeters;
    workout.metadata.insert(HealthMetadataKey::indoorWorkout.toString(), r.kind == ActivityKind::indoorRun);
    // Upper case, as the platform writes a UUID as text.
    workout.metadata.insert(HealthMetadataKey::externalUuid.toString(),
                            uuidText(externalId.isNull() ? QUuid::createUuid() : externalId));
    // Keeps the exact kind, since workoutActivityType() maps outdoor and indoor runs alike to
    // running.
    workout.metadata.insert(HealthWriter::activityMetadataKey.toString(), rawValue(r.kind));

    QList<QuantitySample> samples;
    qsizetype heartRateSamples = 0;
    // The 3 covers distance, energy and steps. It is an upper bound, as each of them may be left
    // out.
    samples.reserve(3 + (options.includeHeartRate ? r.heartRates.size() : 0));
    // A type the store does not know is dropped without a warning.
    const auto add = [&](HealthObjectType type, double value, const QDateTime &from, const QDateTime &to) {
        if (store.supportsType(type))
            samples.append(quantity(type, value, from, to));
    };
    // A total of 0 yields no sample, though the workout itself still carries it.
    if (r.distanceMeters > 0)
        add(HealthWriter::distanceTypeIdentifier(r.kind), r.distanceMeters, start, end);
    if (r.activeEnergyKcal > 0)
        add(HealthObjectType::activeEnergyBurned, r.activeEnergyKcal, start, end);
    if (options.includeSteps && r.kind != ActivityKind::outdoorRide && r.steps >= 1)
        add(HealthObjectType::stepCount, double(r.steps), start, end);
    if (options.includeHeartRate && store.supportsType(HealthObjectType::heartRate)) {
        for (const HeartRateSample &h : r.heartRates) {
            // Each reading covers ten seconds, cut to the workout. For 08:00:00 to 08:30:00, a
            // reading at 07:59:58 becomes 08:00:00 to 08:00:10, one at 08:29:55 ends at 08:30:00,
            // and one at 08:30:03 is skipped because its end falls before its start. A reading
            // exactly at the end stays with zero length.
            const QDateTime s = std::max(h.date, start);
            const QDateTime e = std::min(s.addMSecs(10'000), end);
            if (e < s)
                continue;
            add(HealthObjectType::heartRate, h.bpm, s, e);
            // Support was checked before the loop, so add() appends every time and the counter
            // agrees with the list.
            ++heartRateSamples;
        }
    }

    QList<Location> locations;
    if (options.includeRoute && r.kind != ActivityKind::indoorRun && r.route.size() >= 2) {
        locations.reserve(r.route.size());
        for (const RouteSample &p : r.route) {
            // The place as the export files write it: 180° east is stored as 180° west. The
            // store keeps the full value, so nothing is rounded that could reach 180 again.
            double latitude = p.latitude;
            double longitude = p.longitude;
            Geo::normalize(latitude, longitude);
            // The accuracies are fixed at 4 m horizontal and 6 m vertical, and the course is
            // marked unknown. A negative or NaN speed fails the comparison and becomes 0.
            locations.append(Location{latitude, longitude, p.altitude, 4, 6, -1, p.speed > 0 ? p.speed : 0, p.date});
        }
    }

    // The workout, its samples and its route are one unit: a thrown error keeps none of them, so
    // a failed write never leaves a workout that the caller counts as not written.
    HealthWriteReport report;
    // Carries the error out of the callback, which can answer the store only with a bool.
    // Returning false makes the store drop everything; the error is thrown again afterwards.
    std::optional<HealthWriterError> thrown;
    const HealthStoreOutcome unit = store.performAtomically([&] {
        try {
            report = saveWorkout(store, workout, samples, locations);
            // saveWorkout() sees one mixed list of samples, so the heart rate share is filled in
            // here.
            report.heartRateSamples = heartRateSamples;
            return true;
        } catch (const HealthWriterError &error) {
            thrown = error;
            return false;
        }
    });
    // Must come before the check of the unit: a callback that returned false gives a failure
    // without description, which would hide the real cause behind a generic message.
    if (thrown)
        throw *thrown;
    // Reached when no step threw but the unit itself failed, for example at commit. The busy flag
    // is passed on so the caller can tell a locked store from other failures.
    if (!unit.success)
        throw HealthWriterError::workoutFailed(describe(unit.error, QCoreApplication::translate("HealthWriter", "未知错误")))
            .markedBusy(unit.busy);
    return report;
}

}  // namespace

// ---- HealthWriter -----------------------------------------------------------------------------

HealthWriter::HealthWriter() : HealthWriter(std::make_shared<SqliteHealthStore>()) {}

// The store must not be null, as the methods use it without a check.
HealthWriter::HealthWriter(std::shared_ptr<HealthStore> store) : m_store(std::move(store)) {}

bool HealthWriter::isAvailable() const { return m_store->isHealthDataAvailable(); }

// Blocks the calling thread, including any wait at the permission prompt, and throws errors
// directly.
HealthWriteReport HealthWriter::writeNow(const RunResult &result, const HealthWriteOptions &options,
                                        const QUuid &externalId) const
{
    return writeResult(*m_store, result, options, externalId);
}

void HealthWriter::authorizeNow() const { authorize(*m_store); }

QFuture<void> HealthWriter::requestAuthorization() const
{
    // The task keeps the store alive even if this writer goes first.
    return QtConcurrent::run([store = m_store] { authorize(*store); });
}

// The arguments are captured by value because the caller's objects may be gone by the time the
// pool thread runs.
QFuture<HealthWriteReport> HealthWriter::write(const RunResult &result, const HealthWriteOptions &options,
                                               const QUuid &externalId) const
{
    return QtConcurrent::run(
        [store = m_store, result, options, externalId] { return writeResult(*store, result, options, externalId); });
}

WorkoutActivityType HealthWriter::workoutActivityType(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::outdoorRun:
    case ActivityKind::indoorRun:
        return WorkoutActivityType::running;
    case ActivityKind::outdoorWalk:
        return WorkoutActivityType::walking;
    case ActivityKind::outdoorRide:
        return WorkoutActivityType::cycling;
    }
    return WorkoutActivityType::running;
}

HealthObjectType HealthWriter::distanceTypeIdentifier(ActivityKind kind)
{
    return kind == ActivityKind::outdoorRide ? HealthObjectType::distanceCycling
                                             : HealthObjectType::distanceWalkingRunning;
}

// Keeps the order of allHealthObjectTypes. Unsupported types are never asked about, in line with
// their samples being skipped on writing.
QList<HealthObjectType> HealthWriter::shareTypes(const HealthStore &store)
{
    QList<HealthObjectType> types;
    for (HealthObjectType type : allHealthObjectTypes) {
        if (store.supportsType(type))
            types.append(type);
    }
    return types;
}

}  // namespace paceloom
