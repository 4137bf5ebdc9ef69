#pragma once
// The system's printers, as the core's printer routines see them, and the program's current
// printer (the system's default until the user or the settings choose another).

#include "base/printers.h"

namespace kvr {

class QtPrinters final : public PrinterList {
  public:
    QStringList deviceNames() const override;
    QString currentDeviceName() const override;
    void setCurrent(int index) override;

  private:
    QString current_;
};

}  // namespace kvr
