#include "base/ui/stampareport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>

#include "base/lingua.h"
#include "base/pdf/pdfreportdevice.h"
#include "base/ui/frmstampaincorso.h"
#include "base/ui/messages.h"
#include "base/ui/savefile.h"

namespace kvr {

namespace {

constexpr int kProgressMs = 100;

// One report on its way: the worker that lays it out, and the notice over the window.
class ReportJob : public QObject {
  public:
    ReportJob(Environment& env, QWidget* over, QString pdfPath, int rows, ReportLayout layout,
              std::function<void(bool)> finished)
        : env_(env),
          over_(over),
          pdfPath_(std::move(pdfPath)),
          printer_(env.printers.currentDeviceName()),
          rows_(rows),
          layout_(std::move(layout)),
          finished_(std::move(finished)) {
        running().append(this);
    }

    ~ReportJob() override {
        running().removeOne(this);
        control_.stop = true;
        if (thread_) thread_->wait();
    }

    static QList<ReportJob*>& running() {
        static QList<ReportJob*> jobs;
        return jobs;
    }

    void start() {
        notice_ = new FrmStampaInCorso(over_, rows_);
        connect(notice_, &FrmStampaInCorso::annulla, this, [this] { control_.stop = true; });
        connect(&progress_, &QTimer::timeout, this, [this] {
            if (notice_) notice_->setRowsDone(control_.rowsDone);
        });
        progress_.start(kProgressMs);
        thread_.reset(QThread::create([this] { work(); }));
        connect(thread_.get(), &QThread::finished, this, &ReportJob::done);
        thread_->start();
    }

    // Stops the report and waits for its worker: the program is ending.
    void abandon() {
        control_.stop = true;
        if (thread_) thread_->wait();
    }

  private:
    // On the worker thread.
    void work() {
        Status s;
        std::unique_ptr<ReportDevice> device = pdfPath_.isEmpty()
                                                   ? env_.printers.openPrinter(printer_, &s)
                                                   : PdfReportDevice::pdf(pdfPath_, &s);
        if (device) s = layout_(*device, control_);
        // A document not ended is abandoned here: nothing of it goes out.
        device.reset();
        result_ = s;
    }

    void done() {
        progress_.stop();
        const bool printed = result_.isOk();
        if (notice_) notice_->finito(!printed);
        if (!printed && result_.code() != Code::Cancelled) showFailure();
        if (over_ && finished_) finished_(printed);
        deleteLater();
    }

    void showFailure() {
        QWidget* parent = over_;
        switch (result_.code()) {
            case Code::File:
                showFileNotWritten(env_.messages, parent, result_.file(), result_.reason());
                break;
            case Code::NotFound:
                env_.messages.show(
                    parent, L(u"Stampante non disponibile:") + QStringLiteral("\r\n") + printer_,
                    Icon::Critical);
                break;
            default: {
                // The printer's own reason, when it gave one.
                QString text =
                    L(u"La stampante ha rifiutato la stampa:") + QStringLiteral("\r\n") + printer_;
                if (!result_.detail().isEmpty()) text += QStringLiteral("\r\n") + result_.detail();
                env_.messages.show(parent, text, Icon::Critical);
                break;
            }
        }
    }

    Environment& env_;
    QPointer<QWidget> over_;
    QString pdfPath_;
    QString printer_;
    int rows_;
    ReportLayout layout_;
    std::function<void(bool)> finished_;
    ReportControl control_;
    Status result_;
    std::unique_ptr<QThread> thread_;
    QPointer<FrmStampaInCorso> notice_;
    QTimer progress_;
};

void startJob(Environment& env, QWidget* over, const QString& pdfPath, int rows, ReportLayout layout,
              std::function<void(bool)> finished) {
    static const bool hooked = [] {
        // A report still being produced when the program ends is stopped, not cut off.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            for (ReportJob* job : ReportJob::running()) job->abandon();
        });
        return true;
    }();
    (void)hooked;
    auto* job = new ReportJob(env, over, pdfPath, rows, std::move(layout), std::move(finished));
    job->start();
}

// The PDF file the operator names, with its suffix; empty when the operator gives up, or keeps
// a file of that name.
QString askPdfFile(Environment& env, QWidget* over, const QString& title) {
    if (env.messages.show(over, L(u"Salvare la stampa in un file PDF ?"), Icon::Question,
                            Buttons::YesNo) != Answer::Yes)
        return {};
    const QString suggested = title + QStringLiteral(".pdf");
    const QString chosen =
        env.choosePdfFile ? env.choosePdfFile(over, suggested)
                          : chooseFileToSave(over, title, suggested, {L(u"Documento PDF (*.pdf)")});
    if (chosen.isEmpty()) return {};
    // The question is about the file the report will replace: the name with its suffix.
    const QString path = withPdfSuffix(chosen);
    return replaceConfirmed(env.messages, over, path) ? path : QString();
}

}  // namespace

bool printerPresent(Environment& env, QWidget* over) {
    if (env.imp.IndiceStampante >= 0) return true;
    env.messages.show(over, L(u"Nessuna stampante installata"), Icon::None);
    return false;
}

void printReport(Environment& env, QWidget* over, const QString& title, int rows, ReportLayout layout,
                  std::function<void(bool)> finished) {
    if (env.imp.IndiceStampante >= 0) {
        startJob(env, over, {}, rows, std::move(layout), std::move(finished));
        return;
    }
    const QString path = askPdfFile(env, over, title);
    if (path.isEmpty()) {
        if (finished) finished(false);
        return;
    }
    printReportPdf(env, over, path, rows, std::move(layout), std::move(finished));
}

void printReportPdf(Environment& env, QWidget* over, const QString& path, int rows,
                     ReportLayout layout, std::function<void(bool)> finished) {
    startJob(env, over, withPdfSuffix(path), rows, std::move(layout), std::move(finished));
}

int stampeInCorso() {
    return int(ReportJob::running().size());
}

}  // namespace kvr
