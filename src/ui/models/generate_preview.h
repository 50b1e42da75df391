// SPDX-License-Identifier: GPL-3.0-or-later
// What the Generate screen shows of a preview result, computed once per preview: the figures of
// the tiles and rows, the split rows and the two plots' series.
#pragma once

#include "synthesis/models.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

struct PreviewFigures {
    Q_GADGET
    QML_VALUE_TYPE(previewFigures)
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(bool showsPace MEMBER showsPace)
    Q_PROPERTY(bool countsSteps MEMBER countsSteps)
    Q_PROPERTY(double durationSeconds MEMBER durationSeconds)
    Q_PROPERTY(double distanceMeters MEMBER distanceMeters)
    Q_PROPERTY(double averagePaceSecondsPerKm MEMBER averagePaceSecondsPerKm)
    Q_PROPERTY(double speedKmh MEMBER speedKmh)
    Q_PROPERTY(double activeEnergyKcal MEMBER activeEnergyKcal)
    Q_PROPERTY(int averageHeartRate MEMBER averageHeartRate)
    Q_PROPERTY(qint64 steps MEMBER steps)
    Q_PROPERTY(bool hasRoute MEMBER hasRoute)
    Q_PROPERTY(int routePointCount MEMBER routePointCount)
    Q_PROPERTY(int heartRateCount MEMBER heartRateCount)
    // The smallest and largest sample; 0 when there are none.
    Q_PROPERTY(int lowestHeartRate MEMBER lowestHeartRate)
    Q_PROPERTY(int highestHeartRate MEMBER highestHeartRate)
    Q_PROPERTY(int splitCount MEMBER splitCount)

public:
    bool valid = false;
    QString kind;
    bool showsPace = true;
    bool countsSteps = true;
    double durationSeconds = 0;
    double distanceMeters = 0;
    double averagePaceSecondsPerKm = 0;
    double speedKmh = 0;
    double activeEnergyKcal = 0;
    int averageHeartRate = 0;
    qint64 steps = 0;
    bool hasRoute = false;
    int routePointCount = 0;
    int heartRateCount = 0;
    int lowestHeartRate = 0;
    int highestHeartRate = 0;
    int splitCount = 0;

    bool operator==(const PreviewFigures &) const = default;
};

struct PreviewSplit {
    Q_GADGET
    QML_VALUE_TYPE(previewSplit)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(double paceSecondsPerKm MEMBER paceSecondsPerKm)

public:
    int index = 0;
    double paceSecondsPerKm = 0;

    bool operator==(const PreviewSplit &) const = default;
};

// The two plots' data: bpm every 10 seconds, and pace per split with the extremes marked.
struct PreviewPlots {
    QList<qreal> heartRates;
    qreal heartRateStepSeconds = 10;
    QList<qreal> splitPaces;
    int fastestSplit = -1;
    int slowestSplit = -1;
};

PreviewFigures previewFigures(const RunResult &result);
PreviewPlots previewPlots(const RunResult &result);

}  // namespace paceloom
