// SPDX-License-Identifier: GPL-3.0-or-later
// COMPARE_NEAR(actual, expected, tolerance): like QCOMPARE for numbers that may differ by up to
// `tolerance`; a failure prints both values and their difference.
#pragma once

#include <QString>
#include <QTest>

#include <cmath>

namespace paceloom::testing {

// Does the comparing and reporting for the macro below, which passes the source text of both
// expressions and the caller's place so that a failure points at the test's line. The result tells
// the macro whether to leave the test function.
inline bool compareNear(double actual, double expected, double tolerance, const char *actualText,
                        const char *expectedText, const char *file, int line)
{
    const double difference = std::abs(actual - expected);
    // The bound is inclusive: 1.5 against 1.0 with tolerance 0.5 passes. A NaN makes this false
    // and so fails, as do two equal infinities, whose difference is NaN.
    if (difference <= tolerance)
        return true;
    // 17 significant digits tell any two different doubles apart, so a tiny difference stays
    // visible.
    const auto number = [](double v) { return QString::number(v, 'g', 17); };
    // One arg() call fills all places in a single pass, so a %1 inside an expression's text is
    // left alone.
    const QString message = QStringLiteral("Compared values are not within %1.\n   Actual   (%2): %3\n   Expected (%4): %5\n"
                                           "   Difference: %6")
                                .arg(number(tolerance), QString::fromUtf8(actualText), number(actual),
                                     QString::fromUtf8(expectedText), number(expected), number(difference));
    // Records the failure but does not end the test function.
    QTest::qFail(qPrintable(message), file, line);
    return false;
}

}  // namespace paceloom::testing

// The return leaves only the function that holds the macro, which must return void; a helper's
// caller carries on. Each argument is evaluated once.
#define COMPARE_NEAR(actual, expected, tolerance)                                                                 \
    do {                                                                                                          \
        if (!paceloom::testing::compareNear(double(actual), double(expected), double(tolerance), #actual,         \
                                            #expected, __FILE__, __LINE__))                                       \
            return;                                                                                               \
    } while (false)
