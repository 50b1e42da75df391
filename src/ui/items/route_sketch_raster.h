// SPDX-License-Identifier: GPL-3.0-or-later
// The software renderer's picture of a route sketch: what QPainter draws with round-capped wide
// pens (two hard glow strokes under an anti-aliased line, one polyline a run), rasterised directly,
// since QPainter's stroker takes milliseconds over a long track's joins. The hand-made rasteriser
// pays: for 16,000 lapped track points at scale 2 (bench_ui, BM_SketchPicture*, CPU time on 2
// shared cores at load ~25) it takes 3.6 ms in a 200 x 120 box and 8.0 ms in 400 x 140, where
// QPainter stroking the same runs takes 13.8 and 17.8 ms.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QtGlobal>

#include <vector>

namespace paceloom {

namespace SketchPixels {

// Premultiplied ARGB arithmetic as the raster paint engine does it, so the picture matches QPainter's.
inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

inline uint sourceOver(uint dst, uint src)
{
    return src + byteMul(dst, 255 - qAlpha(src));
}

}  // namespace SketchPixels

// Keeps its buffers from frame to frame.
class RouteSketchRaster {
public:
    // The glow: this opacity, in two bands this far and half as far beyond the line's edge.
    static constexpr double glowOpacity = 0.35;
    static constexpr double glowRadius = 4;

    // The runs (in points) on a transparent image `pixels` in size at `dpr` device pixels a point.
    QImage draw(const QList<QList<QPointF>> &runs, QSize pixels, qreal dpr, const QColor &color, qreal lineWidth);

private:
    std::vector<qint32> m_owner;
    std::vector<quint8> m_layers;
    qint32 m_nextId = 0;
};

}  // namespace paceloom
