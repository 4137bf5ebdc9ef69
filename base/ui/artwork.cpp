#include "base/ui/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kvr::artwork {

QPixmap unitPicture(int size) {
    QPixmap pixmap(size * 3 / 4, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(2, 2, pixmap.width() - 4, size - 4);
    QLinearGradient shade(body.topLeft(), body.bottomRight());
    shade.setColorAt(0, QColor(70, 78, 92));
    shade.setColorAt(1, QColor(28, 32, 40));
    p.setBrush(shade);
    p.setPen(QPen(QColor(15, 15, 20), 1.5));
    p.drawRoundedRect(body, size / 12.0, size / 12.0);
    // Display, keypad and the four channel lamps.
    const qreal w = body.width();
    p.setBrush(QColor(120, 200, 140));
    p.drawRect(QRectF(body.left() + w * 0.15, body.top() + size * 0.10, w * 0.7, size * 0.18));
    p.setBrush(QColor(200, 204, 210));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawEllipse(QRectF(body.left() + w * (0.2 + c * 0.22),
                                 body.top() + size * (0.36 + r * 0.12), w * 0.14, w * 0.14));
    const QColor lamps[] = {Qt::red, QColor(255, 170, 0), Qt::green, QColor(60, 140, 255)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(lamps[i]);
        p.drawEllipse(QRectF(body.left() + w * (0.15 + i * 0.19), body.bottom() - size * 0.09,
                             w * 0.1, w * 0.1));
    }
    return pixmap;
}

QPixmap splashPicture() {
    QPixmap pixmap(480, 270);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, pixmap.height());
    sky.setColorAt(0, QColor(18, 52, 96));
    sky.setColorAt(1, QColor(8, 20, 40));
    p.fillRect(pixmap.rect(), sky);
    p.drawPixmap(40, 55, unitPicture(160));
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Liberation Sans"), 40, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(190, 70, 280, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KVR220"));
    QFont sub(QStringLiteral("Liberation Sans"), 13);
    p.setFont(sub);
    p.setPen(QColor(190, 210, 235));
    p.drawText(QRect(192, 130, 280, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Access control\nEvent viewer  1.10"));
    return pixmap;
}

}  // namespace kvr::artwork
