#pragma once

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <cmath>

namespace paceloom {

// The software renderer draws no custom geometry: items that build their own geometry hand it the
// same drawing as an image, painted at the window's pixel ratio. Reuses `old` when it is such a node.
template <typename Paint>
QSGNode *paintedTextureNode(QQuickItem &item, QSGNode *old, Paint &&paint)
{
    auto *node = dynamic_cast<QSGSimpleTextureNode *>(old);
    if (!node) {
        delete old;
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
    }
    QQuickWindow *window = item.window();
    const qreal dpr = window->effectiveDevicePixelRatio();
    QImage image(QSize(int(std::ceil(item.width() * dpr)), int(std::ceil(item.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(painter);
    }
    node->setTexture(window->createTextureFromImage(image));
    node->setRect(item.boundingRect());
    return node;
}

}  // namespace paceloom
