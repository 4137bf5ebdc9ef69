#include "base/ui/qtreportdevice.h"

#include <QDir>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#if KVR_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace kvr {

std::unique_ptr<QtReportDevice> QtReportDevice::printer(const QString& deviceName, Status* status) {
    installFontSubstitutes();
    // A printer removed since it was chosen is named, not replaced by another one.
    if (deviceName.isEmpty() || QPrinterInfo::printerInfo(deviceName).isNull()) {
        *status = Status(Code::NotFound, deviceName);
        return nullptr;
    }
    std::unique_ptr<QtReportDevice> d(new QtReportDevice);
    d->printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *d->printer_;
    p.setPrinterName(deviceName);
    p.setDocName(QStringLiteral("KVR220"));
    p.setFullPage(false);
    p.setPageOrientation(QPageLayout::Portrait);
    // The printable area as large as the printer allows.
    p.setPageMargins(p.pageLayout().minimumMargins(), p.pageLayout().units());
    if (!p.isValid()) {
        *status = Status(Code::NotFound, deviceName);
        return nullptr;
    }
#if KVR_HAVE_CUPS
    // The printer's paper and margins, drawn into a spool file that the queue gets whole.
    auto spool =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kvr220-XXXXXX.pdf"));
    if (!spool->open()) {
        *status = Status::fileFailure(Code::File, spool->fileName(), spool->errorString());
        return nullptr;
    }
    d->spool_ = spool.get();
    QPdfWriter& w = d->writeTo(std::move(spool));
    w.setResolution(p.resolution());
    w.setPageLayout(p.pageLayout());
    *status = d->begin(&w, w.resolution(), deviceName);
#else
    *status = d->begin(&p, p.resolution(), deviceName);
#endif
    if (!*status) return nullptr;
    return d;
}

QtReportDevice::~QtReportDevice() {
    if (finished()) return;
    // The printer receives nothing; the painting ends before the printer goes.
    if (!spool_) printer_->abort();
    abandon();
}

Status QtReportDevice::finish() {
    // After a failure nothing goes out: the destructor abandons the document.
    if (!status()) return status();
    const bool ended = endPainting();
    if (spool_) return ended ? submit() : Status(Code::Refused, spool_->errorString());
    if (!ended || printer_->printerState() == QPrinter::Error) return Status(Code::Refused);
    return Status::ok();
}

Status QtReportDevice::submit() {
#if KVR_HAVE_CUPS
    if (!spool_->flush()) return Status(Code::Refused, spool_->errorString());
    const QByteArray printer = name().toLocal8Bit();
    const int job =
        cupsPrintFile(printer.constData(), QFile::encodeName(spool_->fileName()).constData(),
                      "KVR220", 0, nullptr);
    if (job == 0) return Status(Code::Refused, QString::fromLocal8Bit(cupsLastErrorString()));
#endif
    return Status::ok();
}

}  // namespace kvr
