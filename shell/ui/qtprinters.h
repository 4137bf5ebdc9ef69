#pragma once
// The system's printers, as the core's printer routines see them.

#include "shell/printers.h"

namespace kvr {

class QtPrinters final : public PrinterList {
  public:
    QStringList deviceNames() const override;
    QString currentDeviceName() const override;
};

}  // namespace kvr
