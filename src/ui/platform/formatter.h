// SPDX-License-Identifier: GPL-3.0-or-later
// Every number, time and enumeration title a screen shows, formatted by the core's Format, so QML
// never formats in JavaScript (toFixed rounds ties differently from printf and follows no design).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class Formatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The activity kinds and the display units in declaration order with their titles in the
    // interface language: [{value, title}].
    Q_PROPERTY(QVariantList activityKinds READ activityKinds NOTIFY languageChanged)
    Q_PROPERTY(QVariantList unitsOptions READ unitsOptions NOTIFY languageChanged)

public:
    explicit Formatter(QObject *parent = nullptr);

    // printf "%.Nf" with "." as separator.
    Q_INVOKABLE static QString fixed(double value, int decimals);
    // Seconds per kilometre as "6'00\"".
    Q_INVOKABLE static QString pace(double secondsPerKm);
    // Seconds as "h:mm:ss" / "m:ss".
    Q_INVOKABLE static QString duration(double seconds);
    // Seconds as "4:00" (the floating-point clock form).
    Q_INVOKABLE static QString clock(double seconds);
    // `units` is the raw value of Units ("metric", "imperial"); anything else reads as metric.
    Q_INVOKABLE static QString distance(double meters, const QString &units);
    Q_INVOKABLE static QString speed(double kmh, const QString &units);
    // "km" or "mi".
    Q_INVOKABLE static QString distanceSuffix(const QString &units);
    // "MM-dd HH:mm" in the local zone.
    Q_INVOKABLE static QString dateTime(const QDateTime &date);
    // "%02d:00".
    Q_INVOKABLE static QString hour(int hour);
    // The text with its last two characters (and the punctuation after them) joined, so that a
    // wrapped text never ends on a line of one character ("…显示。" does not leave "示。").
    Q_INVOKABLE static QString keepTail(const QString &text);
    // Upper case for Latin letters only, as a section label shows it: "Karvonen 心率" becomes
    // "KARVONEN 心率".
    Q_INVOKABLE static QString upperLatin(const QString &text);
    // A file's size the same way in every language: "13 B", "99.7 KiB", "1.2 MiB".
    Q_INVOKABLE static QString dataSize(qint64 bytes);
    // Rounded half away from zero, as the heart-rate profile and the stored settings take a
    // slider's value.
    Q_INVOKABLE static int roundedHalfAway(double value);
    static QVariantList activityKinds();
    static QVariantList unitsOptions();

signals:
    void languageChanged();
};

}  // namespace paceloom
