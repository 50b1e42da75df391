// The display texts of Format for QML, so screens never format numbers in JavaScript.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class DisplayFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DisplayFormat(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString pace(double secondsPerKm);
    Q_INVOKABLE static QString duration(double seconds);
    Q_INVOKABLE static QString clock(double seconds);
    // `units` is the raw value of Units ("metric", "imperial"); anything else reads as metric.
    Q_INVOKABLE static QString distance(double meters, const QString &units);
    Q_INVOKABLE static QString speed(double kmh, const QString &units);
    Q_INVOKABLE static QString dateTime(const QDateTime &date);
    Q_INVOKABLE static QString fixed(double value, int decimals);
};

}  // namespace paceloom
