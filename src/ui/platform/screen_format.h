// The display texts the Batch and Settings screens need from the core's formatting, so QML never
// formats numbers itself (JavaScript's toFixed rounds ties differently from printf).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class ScreenFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ScreenFormat(QObject *parent = nullptr) : QObject(parent) {}

    // printf "%.Nf" with "." as separator.
    Q_INVOKABLE static QString fixed(double value, int decimals);
    // Seconds as "4:00" (the floating-point clock form).
    Q_INVOKABLE static QString clock(double seconds);
    // Seconds per kilometre as "6'00\"".
    Q_INVOKABLE static QString pace(double secondsPerKm);
    // "%02d:00".
    Q_INVOKABLE static QString hour(int hour);
    // Truncated toward zero, as the integer a slider's display shows.
    Q_INVOKABLE static QString truncated(double value);
    // Rounded half away from zero, as the heart-rate settings store it.
    Q_INVOKABLE static int roundedHalfAway(double value);
    // The activity kinds in declaration order: [{value, title}].
    Q_INVOKABLE static QVariantList activityKinds();
    // The display units in declaration order: [{value, title}].
    Q_INVOKABLE static QVariantList unitsOptions();
};

}  // namespace paceloom
