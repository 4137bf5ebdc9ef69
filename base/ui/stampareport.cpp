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

void offerPdf(Environment& env, QWidget* over, const QString& title, const QString& why, int rows,
              ReportLayout layout, std::function<void(bool)> finished);

// One report on its way: the worker that lays it out, and the notice over the window.
class ReportJob : public QObject {
  public:
    // Into the PDF file `pdfPath`, or on the printer `printer` when there is no path.
    ReportJob(Environment& env, QWidget* over, QString title, QString pdfPath, QString printer,
              int rows, ReportLayout layout, std::function<void(bool)> finished)
        : env_(env),
          over_(over),
          title_(std::move(title)),
          pdfPath_(std::move(pdfPath)),
          printer_(std::move(printer)),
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
        deleteLater();
        if (!printed && result_.code() != Code::Cancelled) {
            if (pdfPath_.isEmpty()) {
                // The printer could not take the report: the same report may go into a file.
                if (over_)
                    offerPdf(env_, over_, title_, printerFailure(), rows_, layout_, finished_);
                return;
            }
            showFileNotWritten(env_.messages, over_, result_.file(), result_.reason());
        }
        if (over_ && finished_) finished_(printed);
    }

    // What the printer said, as the operator is told it.
    QString printerFailure() const {
        const QString lineEnd = QStringLiteral("\r\n");
        if (result_.code() == Code::NotFound)
            return L(u"Stampante non disponibile:") + lineEnd + printer_;
        // The printer's own reason, when it gave one.
        QString text = L(u"La stampante ha rifiutato la stampa:") + lineEnd + printer_;
        if (!result_.detail().isEmpty()) text += lineEnd + result_.detail();
        return text;
    }

    Environment& env_;
    QPointer<QWidget> over_;
    QString title_;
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

void startJob(Environment& env, QWidget* over, const QString& title, const QString& pdfPath,
              const QString& printer, int rows, ReportLayout layout,
              std::function<void(bool)> finished) {
    static const bool hooked = [] {
        // A report still being produced when the program ends is stopped, not cut off.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            for (ReportJob* job : ReportJob::running()) job->abandon();
        });
        return true;
    }();
    (void)hooked;
    auto* job = new ReportJob(env, over, title, pdfPath, printer, rows, std::move(layout),
                              std::move(finished));
    job->start();
}

// The PDF file the operator names in the save dialog, with its suffix; empty when the operator
// gives up, or keeps a file of that name.
QString choosePdfPath(Environment& env, QWidget* over, const QString& title) {
    const QString suggested = title + QStringLiteral(".pdf");
    const QString chosen =
        env.choosePdfFile ? env.choosePdfFile(over, suggested)
                          : chooseFileToSave(over, title, suggested, {L(u"Documento PDF (*.pdf)")});
    if (chosen.isEmpty()) return {};
    // The question is about the file the report will replace: the name with its suffix.
    const QString path = withPdfSuffix(chosen);
    return replaceConfirmed(env.messages, over, path) ? path : QString();
}

// Offers to save the report as a PDF file, after `why` it cannot be printed when there is more
// to say than the window said already; saves it there on a Yes and a name.
void offerPdf(Environment& env, QWidget* over, const QString& title, const QString& why, int rows,
              ReportLayout layout, std::function<void(bool)> finished) {
    const QString offer = L(u"Salvare la stampa in un file PDF ?");
    const QPointer<QWidget> alive = over;
    const bool yes =
        why.isEmpty()
            ? env.messages.show(over, offer, Icon::Question, Buttons::YesNo) == Answer::Yes
            : env.messages.show(over, why + QStringLiteral("\r\n\r\n") + offer, Icon::Exclamation,
                                Buttons::YesNo) == Answer::Yes;
    // The window may have gone while the question was open: then nothing more is done.
    if (!alive) return;
    const QString path = yes ? choosePdfPath(env, over, title) : QString();
    if (!alive) return;
    if (path.isEmpty()) {
        if (finished) finished(false);
        return;
    }
    startJob(env, over, title, path, {}, rows, std::move(layout), std::move(finished));
}

// The printer a report goes to; empty when there is none to print on. A printer the settings
// name stays, installed or not (it is told to be gone when the report is printed); without one,
// the printer the printer window shows as current.
QString printerInUse(const Environment& env) {
    if (env.imp.pdfFile || env.imp.IndiceStampante < 0) return {};
    const QStringList installed = env.printers.deviceNames();
    if (installed.isEmpty()) return {};
    const QString current = env.printers.currentDeviceName();
    if (!current.isEmpty()) return current;
    return installed.value(
        printerToShow(env.printers, env.imp.IndiceStampante, env.imp.printerName).index);
}

}  // namespace

bool printerPresent(Environment& env, QWidget* over) {
    if (env.imp.pdfFile || !printerInUse(env).isEmpty()) return true;
    env.messages.show(over, L(u"Nessuna stampante installata"), Icon::None);
    return false;
}

void printReport(Environment& env, QWidget* over, const QString& title, int rows, ReportLayout layout,
                  std::function<void(bool)> finished) {
    if (env.imp.pdfFile) {
        // The PDF file is the destination chosen: only its name is asked.
        const QString path = choosePdfPath(env, over, title);
        if (path.isEmpty()) {
            if (finished) finished(false);
            return;
        }
        printReportPdf(env, over, path, rows, std::move(layout), std::move(finished));
        return;
    }
    const QString printer = printerInUse(env);
    if (printer.isEmpty()) {
        // printerPresent() has said that there is no printer.
        offerPdf(env, over, title, {}, rows, std::move(layout), std::move(finished));
        return;
    }
    startJob(env, over, title, {}, printer, rows, std::move(layout), std::move(finished));
}

void printReportPdf(Environment& env, QWidget* over, const QString& path, int rows,
                     ReportLayout layout, std::function<void(bool)> finished) {
    startJob(env, over, {}, withPdfSuffix(path), {}, rows, std::move(layout), std::move(finished));
}

int stampeInCorso() {
    return int(ReportJob::running().size());
}

}  // namespace kvr
