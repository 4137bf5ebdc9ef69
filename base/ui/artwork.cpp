/*
 * Loads the product pictures from the program's resources: the unit at 96 or 240 pixels as drawn,
 * any other height scaled smoothly from the 240-pixel file.
 */
#include "base/ui/artwork.h"

namespace kvr::artwork {

QPixmap unitPicture(int height) {
    if (height == 96 || height == 240)
        return QPixmap(QStringLiteral(":/kvr/artwork/unit-%1.png").arg(height));
    return QPixmap(QStringLiteral(":/kvr/artwork/unit-240.png"))
        .scaledToHeight(height, Qt::SmoothTransformation);
}

QPixmap splashPicture() {
    return QPixmap(QStringLiteral(":/kvr/artwork/splash.png"));
}

QIcon programIcon() {
    QIcon icon;
    // Each drawn size is added with its own size, so the icon uses it without scaling.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/kvr/artwork/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace kvr::artwork
