#pragma once
// The report device on a system printer (QPrinter): drawn as a PDF file is
// (base/pdf/pdfreportdevice.h), on the printer's own paper with its smallest margins.

#include <memory>

#include "base/pdf/pdfreportdevice.h"

class QPrinter;
class QTemporaryFile;

namespace kvr {

class QtReportDevice final : public PdfReportDevice {
  public:
    // A document on the installed printer `deviceName`: its own paper, upright, with the
    // smallest margins it allows. NotFound (naming it) when it is not installed. Where the
    // system prints through CUPS, the pages are spooled into a PDF file as they are drawn and
    // the whole job is handed to the queue when the document ends; a job the queue refuses
    // ends with Refused and the queue's reason.
    static std::unique_ptr<QtReportDevice> printer(const QString& deviceName, Status* status);

    // An unfinished document is abandoned: the printer receives nothing.
    ~QtReportDevice() override;

  protected:
    Status finish() override;

  private:
    QtReportDevice() = default;
    Status submit();

    std::unique_ptr<QPrinter> printer_;
    QTemporaryFile* spool_ = nullptr;  // the spooled job, kept by the base device
};

}  // namespace kvr
