// SPDX-License-Identifier: GPL-3.0-or-later
// Turns one RunPlan into one RunResult: validation against the limits and pace bounds, then the
// totals, the heart-rate series, splits, energy, steps and the timed route.
#pragma once

#include "models.h"
#include "value_ranges.h"

#include <QString>

#include <exception>

namespace paceloom {

// A plan that cannot be generated; errorDescription() is shown to the user unchanged.
class GenerationError : public std::exception {
public:
    enum class Case {
        distanceNotPositive,
        distanceTooLong,
        durationTooLong,
        paceTooFast,
        paceTooSlow,
        routeTooLong,
        pastedRouteTooShort,
        noLibraryRoute,
    };

    static GenerationError distanceNotPositive();
    static GenerationError distanceTooLong();
    static GenerationError durationTooLong();
    static GenerationError paceTooFast(QString label, double cap, double actual);
    static GenerationError paceTooSlow(QString label, double floor);
    // More route points than any file or the health store should take; `limit` is the most allowed.
    static GenerationError routeTooLong(qsizetype limit);
    // A pasted route of fewer than two points; a library route with none chosen.
    static GenerationError pastedRouteTooShort();
    static GenerationError noLibraryRoute();

    Case kind() const { return m_case; }
    const QString &label() const { return m_label; }
    double cap() const { return m_limit; }    // paceTooFast
    double floor() const { return m_limit; }  // paceTooSlow
    double limit() const { return m_limit; }  // routeTooLong
    double actual() const { return m_actual; }

    QString errorDescription() const;
    const char *what() const noexcept override;

    bool operator==(const GenerationError &other) const;

private:
    GenerationError(Case c, QString label = {}, double limit = 0, double actual = 0);

    Case m_case;
    QString m_label;
    double m_limit = 0;
    double m_actual = 0;
    QByteArray m_what;
};

namespace Generator {

inline constexpr double maxDistanceMeters = 50000;
inline constexpr double maxTimeSeconds = 14400;
inline constexpr double heartRateInterval = 10;

// Throws GenerationError for the first violated rule of the figures: distance, duration, pace
// bounds and the route's size.
void validateFigures(const RunPlan &plan);
// validateFigures, and a route mode that has its route: at least two pasted points, a chosen
// library route. What a workout must pass before it is written, from the app or the tool.
void validate(const RunPlan &plan);
// validateFigures, then synthesises the whole result (a route mode without its route gives a
// result without one, as a preview shows). Throws GenerationError; never a partial result.
RunResult generate(const RunPlan &plan);
double paceSecondsPerKm(const RunPlan &plan);
// Kilometre splits whose durations add up to the whole duration, with a small random wobble.
QList<KilometreSplit> kilometreSplits(double durationSeconds, double distanceMeters);
double activeEnergyKcal(ActivityKind kind, double weightKg, double distanceMeters);

// Route input and resampling. Parsing stops one point past maxRoutePoints: a caller sees that the
// text holds too many without the rest being kept.
QList<RoutePoint> parseCoordinates(QStringView text);
// Pasted and saved points keep only the valid ones (latitude within ±90, longitude within ±180).
QList<RoutePoint> resolvedPoints(const RunPlan &plan, double distanceMeters);
QList<RouteSample> routeSamples(const QList<RoutePoint> &points, const QDateTime &start, double duration);
QList<RoutePoint> trackPoints(const TrackConfig &config, double distanceMeters, qint64 seed);

}  // namespace Generator

}  // namespace paceloom
