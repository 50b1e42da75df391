// SPDX-License-Identifier: GPL-3.0-or-later
// A small plot of one series, built as scene-graph geometry: a line with a soft fill below it (the
// heart rate over time) or one bar per value (pace per split, the fastest and slowest marked).
// It redraws only when its values, range, colours or size change.
#pragma once

#include <QColor>
#include <QPainter>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class PreviewPlot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QList<qreal> values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(Style style READ style WRITE setStyle NOTIFY appearanceChanged)
    // The value range of the plot's height; lower at the bottom edge.
    Q_PROPERTY(qreal lower READ lower WRITE setLower NOTIFY appearanceChanged)
    Q_PROPERTY(qreal upper READ upper WRITE setUpper NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY appearanceChanged)
    // Bars only: the two marked bars and their colours.
    Q_PROPERTY(int fastestIndex READ fastestIndex WRITE setFastestIndex NOTIFY appearanceChanged)
    Q_PROPERTY(int slowestIndex READ slowestIndex WRITE setSlowestIndex NOTIFY appearanceChanged)
    Q_PROPERTY(QColor fastestColor READ fastestColor WRITE setFastestColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor slowestColor READ slowestColor WRITE setSlowestColor NOTIFY appearanceChanged)
    // The bar under the pointer is drawn lighter; -1 for none.
    Q_PROPERTY(int highlightIndex READ highlightIndex WRITE setHighlightIndex NOTIFY appearanceChanged)

public:
    enum Style { Line, Bars };
    Q_ENUM(Style)

    static constexpr qreal lineWidth = 2;
    static constexpr qreal barGap = 0.28;  // share of a bar's slot left empty
    static constexpr qreal minimumBar = 2;

    explicit PreviewPlot(QQuickItem *parent = nullptr);

    QList<qreal> values() const { return m_values; }
    void setValues(const QList<qreal> &values);
    Style style() const { return m_style; }
    void setStyle(Style style);
    qreal lower() const { return m_lower; }
    void setLower(qreal value);
    qreal upper() const { return m_upper; }
    void setUpper(qreal value);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color);
    int fastestIndex() const { return m_fastest; }
    void setFastestIndex(int index);
    int slowestIndex() const { return m_slowest; }
    void setSlowestIndex(int index);
    QColor fastestColor() const { return m_fastestColor; }
    void setFastestColor(const QColor &color);
    QColor slowestColor() const { return m_slowestColor; }
    void setSlowestColor(const QColor &color);
    int highlightIndex() const { return m_highlight; }
    void setHighlightIndex(int index);

    // The value nearest to x (line) or the bar under x; -1 when there are no values.
    Q_INVOKABLE int indexAt(qreal x) const;
    // Where a value sits: the line's vertex, or the top centre of its bar.
    Q_INVOKABLE QPointF pointAt(int index) const;

    // The triangles of the current drawing, for tests: (x, y) per vertex.
    QList<QPointF> triangles() const;

signals:
    void valuesChanged();
    void appearanceChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Vertex {
        QPointF at;
        QColor color;
    };
    QList<Vertex> build() const;
    // The same drawing with a painter, for the software renderer.
    void paint(QPainter &painter) const;
    qreal yOf(qreal value) const;
    template <typename T> void set(T &field, const T &value);

    QList<qreal> m_values;
    Style m_style = Line;
    qreal m_lower = 0;
    qreal m_upper = 1;
    QColor m_color = Qt::white;
    QColor m_fillColor = Qt::transparent;
    int m_fastest = -1;
    int m_slowest = -1;
    QColor m_fastestColor = Qt::white;
    QColor m_slowestColor = Qt::white;
    int m_highlight = -1;
};

}  // namespace paceloom
