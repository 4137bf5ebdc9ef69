#include "app/ui/frmistruzioni.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/routines.h"
#include "base/ui/environment.h"
#include "base/ui/messages.h"

namespace kvr {

FrmIstruzioni::FrmIstruzioni(Environment& env, QMainWindow* main)
    : QWidget(main), env_(env), main_(main) {
    setObjectName(QStringLiteral("frmIstruzioni"));
    setWindowTitle(TogliAmpersand(L(u"&Istruzioni KVR220")));
    documento = new QPdfDocument(this);
    ReadPdf = new QPdfView(this);
    ReadPdf->setObjectName(QStringLiteral("ReadPdf"));
    auto* layout = new QVBoxLayout(this);
    const int margin = twips(this, 10);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(ReadPdf);
}

bool FrmIstruzioni::Form_Load() {
    // At the top left of the window area: the main window's width and the height down to the
    // lower status bar, each less a margin.
    auto* area = main_->findChild<QMdiArea*>(QStringLiteral("mdiArea"));
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(this);
        sub->setGeometry(0, 0, std::max(200, main_->width() - twips(main_, 500)),
                         std::max(200, area->height() - twips(main_, 100)));
        sub->show();
    } else {
        setWindowFlag(Qt::Window);
        setAttribute(Qt::WA_DeleteOnClose);
        const QRect r = main_->geometry();
        setGeometry(r.left(), r.top(), std::max(200, r.width() - twips(main_, 500)),
                    std::max(200, r.height() - twips(main_, 100)));
        show();
    }

    const QString path = env_.paths.installed(manualFile(env_.imp.Lingua));
    if (!QFileInfo(path).isFile()) {
        env_.messages.show(main_, MessaggioPercorso(L(u"File non trovato"), path),
                             Icon::Critical);
        chiudi();
        return false;
    }
    // A file that is no PDF, is cut short or is locked does not open, or opens with no page.
    if (documento->load(path) != QPdfDocument::Error::None || documento->pageCount() < 1) {
        documento->close();
        env_.messages.show(main_, damagedFileMessage(path), Icon::Critical);
        chiudi();
        return false;
    }
    ReadPdf->setDocument(documento);
    ReadPdf->setPageMode(QPdfView::PageMode::MultiPage);
    ReadPdf->setZoomMode(QPdfView::ZoomMode::Custom);
    ReadPdf->setZoomFactor(1.0);
    return true;
}

void FrmIstruzioni::chiudi() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmIstruzioni::closeEvent(QCloseEvent* event) {
    event->accept();
    if (chiusa_) return;
    chiusa_ = true;
    emit Chiudi(Istruzioni);
}

}  // namespace kvr
