// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview_plot.h"

#include "painted_texture.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace paceloom {

PreviewPlot::PreviewPlot(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode, so nothing would be drawn.
    setFlag(ItemHasContents, true);
    // Setters only store and emit; these two connections turn every such signal into a scheduled
    // repaint.
    connect(this, &PreviewPlot::valuesChanged, this, &QQuickItem::update);
    connect(this, &PreviewPlot::appearanceChanged, this, &QQuickItem::update);
}

// Shared by the setters that report through appearanceChanged. An equal value returns early, so a
// binding that assigns the same value again costs no repaint.
template <typename T>
void PreviewPlot::set(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit appearanceChanged();
}

void PreviewPlot::setValues(const QList<qreal> &values)
{
    if (m_values == values)
        return;
    m_values = values;
    emit valuesChanged();
}

void PreviewPlot::setStyle(Style style) { set(m_style, style); }
void PreviewPlot::setLower(qreal value) { set(m_lower, value); }
void PreviewPlot::setUpper(qreal value) { set(m_upper, value); }
void PreviewPlot::setColor(const QColor &color) { set(m_color, color); }
void PreviewPlot::setFillColor(const QColor &color) { set(m_fillColor, color); }
void PreviewPlot::setFastestIndex(int index) { set(m_fastest, index); }
void PreviewPlot::setSlowestIndex(int index) { set(m_slowest, index); }
void PreviewPlot::setFastestColor(const QColor &color) { set(m_fastestColor, color); }
void PreviewPlot::setSlowestColor(const QColor &color) { set(m_slowestColor, color); }
void PreviewPlot::setHighlightIndex(int index) { set(m_highlight, index); }

void PreviewPlot::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Vertices are in the item's own coordinates, so a mere move leaves them valid; only a new
    // size calls for a rebuild.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// Maps m_lower to the bottom edge and m_upper to y = 0, holding values outside the range at the
// nearer edge. With a range of 100 to 200 and height 50, 150 gives 25 and 250 gives 0. An empty or
// reversed range puts everything at mid-height instead of dividing by zero.
qreal PreviewPlot::yOf(qreal value) const
{
    const qreal span = m_upper - m_lower;
    const qreal share = span > 0 ? std::clamp((value - m_lower) / span, 0.0, 1.0) : 0.5;
    return height() - share * height();
}

int PreviewPlot::indexAt(qreal x) const
{
    const qsizetype n = m_values.size();
    if (n == 0 || width() <= 0)
        return -1;
    const qreal share = std::clamp(x / width(), 0.0, 1.0);
    // A line has n - 1 intervals with points on both edges, so it rounds to the nearest; bars have
    // n equal slots, so it truncates. With width 100, five values and x = 15, the line gives 0.6,
    // hence index 1, and the bars 0.75, hence index 0.
    const qsizetype i = m_style == Line ? qsizetype(std::lround(share * qreal(n - 1))) : qsizetype(share * qreal(n));
    // At the right edge the bar formula yields n, one past the last bar.
    return int(std::clamp<qsizetype>(i, 0, n - 1));
}

QPointF PreviewPlot::pointAt(int index) const
{
    const qsizetype n = m_values.size();
    if (index < 0 || index >= n)
        return {};
    if (m_style == Line) {
        // A single value sits in the middle, which also avoids dividing by n - 1 = 0.
        const qreal x = n > 1 ? width() * qreal(index) / qreal(n - 1) : width() / 2;
        return {x, yOf(m_values.at(index))};
    }
    const qreal slot = width() / qreal(n);
    // Uses the same minimum height as the drawn bar, so the point stays on its top edge even for
    // the lowest values.
    return {slot * (qreal(index) + 0.5), std::min(yOf(m_values.at(index)), height() - minimumBar)};
}

// The one source of vertices for updatePaintNode and triangles(). An empty result means there is
// nothing to draw, and updatePaintNode relies on that before it calls paint().
QList<PreviewPlot::Vertex> PreviewPlot::build() const
{
    QList<Vertex> out;
    const qsizetype n = m_values.size();
    if (n == 0 || width() <= 0 || height() <= 0)
        return out;
    const qreal h = height();
    auto quad = [&out](QPointF a, QPointF b, QPointF c, QPointF d, const QColor &color) {
        // a-b-c-d around the quad, as two triangles.
        out.append({{a, color}, {b, color}, {c, color}, {a, color}, {c, color}, {d, color}});
    };
    if (m_style == Bars) {
        out.reserve(n * 6);
        const qreal slot = width() / qreal(n);
        // A slot 10 wide gives a bar of 7.2 with 1.4 free on each side. The floor of 1 keeps bars
        // visible when slots get very narrow, where they may overlap.
        const qreal bar = std::max<qreal>(1, slot * (1 - barGap));
        for (qsizetype i = 0; i < n; ++i) {
            // If both indices name the same bar, the fastest colour wins; -1 matches no bar.
            QColor color = i == m_fastest ? m_fastestColor : i == m_slowest ? m_slowestColor : m_color;
            if (i == m_highlight)
                color = color.lighter(135);
            const qreal left = slot * qreal(i) + (slot - bar) / 2;
            // y grows downwards, so the smaller value is the taller bar: at height 50 a value at
            // the lower bound gets its top at 48, not 50.
            const qreal top = std::min(yOf(m_values.at(i)), h - minimumBar);
            quad({left, top}, {left + bar, top}, {left + bar, h}, {left, h}, color);
        }
        return out;
    }
    if (n < 2)
        return out;
    // Room for six fill and six line vertices per segment.
    out.reserve((n - 1) * 12);
    QList<QPointF> at(n);
    for (qsizetype i = 0; i < n; ++i)
        at[i] = QPointF(width() * qreal(i) / qreal(n - 1), yOf(m_values.at(i)));
    // The fill goes in first so that the line is drawn over it.
    if (m_fillColor.alpha() > 0) {
        for (qsizetype i = 0; i + 1 < n; ++i)
            quad(at[i], at[i + 1], {at[i + 1].x(), h}, {at[i].x(), h}, m_fillColor);
    }
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF d = at[i + 1] - at[i];
        const qreal length = std::hypot(d.x(), d.y());
        // A segment without length has no direction, and the normal below would divide by zero.
        if (length <= 0)
            continue;
        // Perpendicular to the segment and half the line width long: d = (3, 4) with width 2 gives
        // (-0.8, 0.6). Adding and subtracting it yields the two long sides.
        const QPointF normal(-d.y() / length * lineWidth / 2, d.x() / length * lineWidth / 2);
        quad(at[i] + normal, at[i + 1] + normal, at[i + 1] - normal, at[i] - normal, m_color);
    }
    return out;
}

QList<QPointF> PreviewPlot::triangles() const
{
    QList<QPointF> points;
    for (const Vertex &v : build())
        points.append(v.at);
    return points;
}

// Needs a non-empty build() beforehand: that guarantees a positive size, at least one bar or at
// least two line points, and so no division by zero here. Positions and colour choices repeat
// those of build(), so a change to one belongs in both.
void PreviewPlot::paint(QPainter &painter) const
{
    const qsizetype n = m_values.size();
    const qreal h = height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_style == Bars) {
        const qreal slot = width() / qreal(n);
        const qreal bar = std::max<qreal>(1, slot * (1 - barGap));
        for (qsizetype i = 0; i < n; ++i) {
            QColor color = i == m_fastest ? m_fastestColor : i == m_slowest ? m_slowestColor : m_color;
            if (i == m_highlight)
                color = color.lighter(135);
            const qreal top = std::min(yOf(m_values.at(i)), h - minimumBar);
            painter.fillRect(QRectF(slot * qreal(i) + (slot - bar) / 2, top, bar, h - top), color);
        }
        return;
    }
    QPainterPath line;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF at(width() * qreal(i) / qreal(n - 1), yOf(m_values.at(i)));
        i == 0 ? line.moveTo(at) : line.lineTo(at);
    }
    if (m_fillColor.alpha() > 0) {
        // The line runs from x = 0 to the full width, so two bottom corners close it into the area
        // beneath.
        QPainterPath area = line;
        area.lineTo(width(), h);
        area.lineTo(0, h);
        area.closeSubpath();
        painter.fillPath(area, m_fillColor);
    }
    painter.strokePath(line, QPen(m_color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QSGNode *PreviewPlot::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const QList<Vertex> vertices = build();
    if (vertices.isEmpty()) {
        // The old node belongs to this function, so it must be deleted before null is returned in
        // its place.
        delete old;
        return nullptr;
    }
    // The software renderer draws no custom geometry: it gets the same drawing as an image.
    if (window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        return paintedTextureNode(*this, old, [this](QPainter &painter) { paint(painter); });
    }
    // QSGSimpleTextureNode is itself a QSGGeometryNode, so it is ruled out first; its textured
    // vertices must not be reused as coloured ones.
    auto *node = dynamic_cast<QSGSimpleTextureNode *>(old) ? nullptr : dynamic_cast<QSGGeometryNode *>(old);
    if (!node) {
        delete old;
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // With the ownership flags, deleting the node also frees its geometry and material.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry *geometry = node->geometry();
    // Allocating discards the earlier vertices, so the data pointer is fetched afterwards and
    // every vertex is written anew.
    geometry->allocate(int(vertices.size()));
    QSGGeometry::ColoredPoint2D *v = geometry->vertexDataAsColoredPoint2D();
    for (const Vertex &vertex : vertices) {
        // The material wants premultiplied colours.
        const qreal a = vertex.color.alphaF();
        // For example, red 200 at alpha 128 is stored as 100.
        v->set(float(vertex.at.x()), float(vertex.at.y()), uchar(std::lround(vertex.color.red() * a)),
               uchar(std::lround(vertex.color.green() * a)), uchar(std::lround(vertex.color.blue() * a)),
               uchar(vertex.color.alpha()));
        ++v;
    }
    // Tells the renderer that the vertex data changed; a reused node would otherwise keep showing
    // the old drawing.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

}  // namespace paceloom
