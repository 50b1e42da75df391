// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <cmath>

namespace paceloom {

// An item's picture as a texture node of its size; reuses `old` when it is such a node. `image`
// carries the window's pixel ratio.
inline QSGNode *imageTextureNode(QQuickItem &item, QSGNode *old, const QImage &image)
{
    auto *node = dynamic_cast<QSGSimpleTextureNode *>(old);
    if (!node) {
        delete old;
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
    }
    node->setTexture(item.window()->createTextureFromImage(image));
    node->setRect(item.boundingRect());
    return node;
}

// The software renderer draws no custom geometry: items that build their own geometry hand it the
// same drawing as an image, painted at the window's pixel ratio. Reuses `old` when it is such a node.
template <typename Paint>
QSGNode *paintedTextureNode(QQuickItem &item, QSGNode *old, Paint &&paint)
{
    const qreal dpr = item.window()->effectiveDevicePixelRatio();
    QImage image(QSize(int(std::ceil(item.width() * dpr)), int(std::ceil(item.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(painter);
    }
    return imageTextureNode(item, old, image);
}

}  // namespace paceloom
