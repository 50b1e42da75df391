// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme_palette.h"

#include <QColor>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

QColor colour(const QObject &theme, const char *name) { return theme.property(name).value<QColor>(); }

// A translucent Theme colour over the window colour, for roles that must be opaque.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

}  // namespace

QPalette themePalette(const QObject &theme)
{
    const QColor bg = colour(theme, "bg");
    const QColor surface = colour(theme, "surface");
    const QColor surface2 = colour(theme, "surface2");
    const QColor ink = colour(theme, "ink");
    const QColor faint = colour(theme, "faint");
    const QColor accent = colour(theme, "accent");
    const QColor line = over(colour(theme, "line"), bg);

    QPalette palette;
    palette.setColor(QPalette::Window, bg);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, surface2);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, surface2);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, colour(theme, "accentInk"));
    palette.setColor(QPalette::PlaceholderText, faint);
    palette.setColor(QPalette::ToolTipBase, surface2);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, colour(theme, "accentDim"));
    // The bevel roles, lightest to darkest: raised surfaces are lighter than the window.
    palette.setColor(QPalette::Light, surface2);
    palette.setColor(QPalette::Midlight, surface);
    palette.setColor(QPalette::Mid, line);
    palette.setColor(QPalette::Dark, bg.darker(130));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faint);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, colour(theme, "accentDim"));
    return palette;
}

QObject *themeSingleton(QQmlEngine &engine)
{
    // Qt 6.4 finds no type id for a singleton written in QML. A window already made names it in
    // its own context: reading it there compiles one expression, where a component would load and
    // compile a document (a millisecond of the start, before the first frame).
    if (const auto *application = qobject_cast<QQmlApplicationEngine *>(&engine)) {
        for (QObject *root : application->rootObjects()) {
            QQmlExpression expression(qmlContext(root), root, u"Theme"_s);
            bool undefined = true;
            const QVariant theme = expression.evaluate(&undefined);
            if (!undefined && !expression.hasError())
                if (QObject *object = theme.value<QObject *>())
                    return object;
        }
    }
    // Else a one-line component that names it hands over the engine's instance, which outlives
    // the component.
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Paceloom.UI\nQtObject { readonly property QtObject theme: Theme }\n", QUrl());
    const std::unique_ptr<QObject> holder(component.create());
    return holder ? holder->property("theme").value<QObject *>() : nullptr;
}

bool applyThemePalette(QQmlEngine &engine)
{
    const QObject *theme = themeSingleton(engine);
    if (!theme)
        return false;
    QGuiApplication::setPalette(themePalette(*theme));
    return true;
}

}  // namespace paceloom
