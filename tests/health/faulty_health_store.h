// SPDX-License-Identifier: GPL-3.0-or-later
// Wraps a real store and breaks exactly one of its operations, the way a platform call fails:
// with a description of the failure or without one.
#pragma once

#include "health/health_store.h"

#include <memory>
#include <optional>
#include <set>

namespace paceloom::fixtures {

// Names the operation a test wants broken. The wrapper holds a set of these, so faults can be
// combined: attachSamples with saveSamples breaks both the attach call and a later save of the
// same samples. No method looks for none, so it acts like an empty set and the calls pass through.
enum class Fault {
    none,
    unavailable,
    authorizationError,
    saveWorkout,   // a save call holding a workout
    attachSamples, // addSamples
    saveSamples,   // a save call holding samples only
    insertRoute,
    finishRoute,
    commitUnit,    // performAtomically: the work runs, then nothing of it is kept
};

// A fault is decided per call and before the inner store is touched, so a broken call leaves
// nothing in the database. The exception is commitUnit, which runs the work and has it undone. The
// inner store is shared, so a test can keep its own pointer and read the database past the faults.
class FaultyHealthStore final : public HealthStore {
public:
    // Without a description, failure() carries std::nullopt and the caller has to find its own
    // words for the error.
    FaultyHealthStore(std::shared_ptr<HealthStore> inner, std::set<Fault> faults,
                      std::optional<QString> description = std::nullopt)
        : m_inner(std::move(inner)), m_faults(std::move(faults)), m_description(std::move(description))
    {
    }

    // Types the decorated platform does not know.
    std::set<HealthObjectType> unknownTypes;

    QString databasePath() const override { return m_inner->databasePath(); }
    void setAuthorizationPrompt(AuthorizationPrompt prompt) override
    {
        m_inner->setAuthorizationPrompt(std::move(prompt));
    }
    bool isHealthDataAvailable() const override
    {
        return !has(Fault::unavailable) && m_inner->isHealthDataAvailable();
    }
    bool supportsType(HealthObjectType type) const override
    {
        // Looked up on each call, so a test may fill unknownTypes after construction, as long as
        // it does so before the store is in use.
        return !unknownTypes.contains(type) && m_inner->supportsType(type);
    }
    HealthStoreOutcome requestAuthorization(const QList<HealthObjectType> &share,
                                            const QList<HealthObjectType> &read) override
    {
        // Unlike failure(), this outcome has a text even when the test gave none: it is then
        // "unknown".
        if (has(Fault::authorizationError))
            return {false, m_description.value_or(QStringLiteral("unknown"))};
        return m_inner->requestAuthorization(share, read);
    }
    AuthorizationStatus authorizationStatus(HealthObjectType type) override
    {
        return m_inner->authorizationStatus(type);
    }
    HealthStoreOutcome setAuthorization(const QList<HealthObjectType> &types, AuthorizationStatus status) override
    {
        return m_inner->setAuthorization(types, status);
    }
    HealthStoreOutcome save(const QList<HealthObject> &objects) override
    {
        // A single workout among the objects makes the whole call a workout save. An empty list
        // holds no workout, so it falls under saveSamples.
        const bool holdsWorkout = std::any_of(objects.cbegin(), objects.cend(),
                                              [](const HealthObject &o) { return std::holds_alternative<Workout>(o); });
        if ((holdsWorkout && has(Fault::saveWorkout)) || (!holdsWorkout && has(Fault::saveSamples)))
            return failure();
        return m_inner->save(objects);
    }
    HealthStoreOutcome addSamples(const QList<QuantitySample> &samples, const Workout &workout) override
    {
        if (has(Fault::attachSamples))
            return failure();
        return m_inner->addSamples(samples, workout);
    }
    std::unique_ptr<WorkoutRouteBuilder> makeRouteBuilder() override
    {
        // The builder keeps a plain pointer to this store for its fault checks, so it must not
        // outlive the store.
        return std::make_unique<Builder>(this, m_inner->makeRouteBuilder());
    }
    std::optional<bool> hasWorkout(const QString &externalUuid) override { return m_inner->hasWorkout(externalUuid); }
    std::optional<QString> readProblem() override { return m_inner->readProblem(); }
    HealthStoreOutcome performAtomically(const std::function<bool()> &work) override
    {
        if (!has(Fault::commitUnit))
            return m_inner->performAtomically(work);
        // As a commit that fails: the work's calls all succeed, yet none of them stays.
        m_inner->performAtomically([&work] {
            // The work's own verdict is dropped: the false below makes the inner store undo the
            // unit even when the work returned true.
            work();
            return false;
        });
        return failure();
    }

private:
    // Inserting and finishing break separately. With finishRoute alone, the locations have already
    // gone to the inner builder when the failure comes.
    class Builder final : public WorkoutRouteBuilder {
    public:
        Builder(FaultyHealthStore *owner, std::unique_ptr<WorkoutRouteBuilder> inner)
            : m_owner(owner), m_inner(std::move(inner))
        {
        }
        HealthStoreOutcome insertRouteData(const QList<Location> &locations) override
        {
            if (m_owner->has(Fault::insertRoute))
                return m_owner->failure();
            return m_inner->insertRouteData(locations);
        }
        RouteFinishOutcome finishRoute(const Workout &workout) override
        {
            // This outcome is a type of its own, so failure() does not fit: the empty first value
            // marks the failure, and the description may be empty as well.
            if (m_owner->has(Fault::finishRoute))
                return {std::nullopt, m_owner->m_description};
            return m_inner->finishRoute(workout);
        }

    private:
        FaultyHealthStore *m_owner;
        std::unique_ptr<WorkoutRouteBuilder> m_inner;
    };

    bool has(Fault f) const { return m_faults.contains(f); }
    HealthStoreOutcome failure() const { return {false, m_description}; }

    std::shared_ptr<HealthStore> m_inner;
    std::set<Fault> m_faults;
    std::optional<QString> m_description;
};

}  // namespace paceloom::fixtures
