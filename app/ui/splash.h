#pragma once
// The splash window: the product picture, centred across the screen at a third of its free
// height, for three seconds while the main window starts.

#include <QLabel>
#include <QTimer>

namespace kvr {

class Splash : public QLabel {
    Q_OBJECT
  public:
    explicit Splash(QWidget* parent = nullptr);
    QTimer tmrSplash;

  public slots:
    void tmrSplash_Timer();
};

}  // namespace kvr
