#include "app/ui/splash.h"

#include <QGuiApplication>
#include <QScreen>

#include "base/ui/artwork.h"

namespace kvr {

// Above the main window, which the window system maps after the splash and would put over it.
Splash::Splash(QWidget* parent)
    : QLabel(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Splash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setPixmap(artwork::splashPicture());
    resize(pixmap().size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 3);
    }
    tmrSplash.setSingleShot(true);
    connect(&tmrSplash, &QTimer::timeout, this, &Splash::tmrSplash_Timer);
    tmrSplash.start(3000);
}

void Splash::tmrSplash_Timer() {
    tmrSplash.stop();
    close();
}

}  // namespace kvr
