#include "link/ui/frmconkvr.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/lingua.h"
#include "base/ui/artwork.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "link/detection.h"
#include "link/unitlink.h"

namespace kvr {

FrmConKvr::FrmConKvr(Environment& env, DetectionMode mode, QWidget* parent)
    : QDialog(parent), env_(env), mode_(mode) {
    setObjectName(QStringLiteral("frmConKvr"));
    setWindowTitle(L(u"Impostazione Porta Seriale"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* picture = new QLabel(this);
    picture->setPixmap(artwork::unitPicture(96));
    lblConnessione = new QLabel(L(u"Rilevamento KVR220 in corso..."), this);
    prgFind = new QProgressBar(this);
    prgFind->setObjectName(QStringLiteral("prgFind"));
    prgFind->setRange(0, 0);
    prgFind->setTextVisible(false);
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmConKvr::cmdAnnulla_Click);

    auto* text = new QVBoxLayout;
    text->addWidget(lblConnessione);
    text->addWidget(prgFind);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttonRow({cmdAnnulla}));
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    tmrShow.setSingleShot(true);
    connect(&tmrShow, &QTimer::timeout, this, &FrmConKvr::tmrShow_Timer);
    tmrShow.start(200);
}

void FrmConKvr::tmrShow_Timer() {
    tmrShow.stop();
    if (scanning_) return;
    scanning_ = true;
    auto result = std::make_shared<ScanResult>();
    auto goingOn = goingOn_;
    QPointer<QProgressBar> bar = prgFind;
    env_.link.run(
        [result, goingOn, bar](LinkSession& s) {
            PortScanner scanner(s.provaCon, s.clock);
            PortScanner::Callbacks callbacks;
            // Runs on the link's thread: the bar is only touched back on the window's thread.
            callbacks.start = [&s, bar](int maximum) {
                s.post([bar, maximum] {
                    if (!bar) return;
                    bar->setRange(0, maximum);
                    bar->setValue(0);
                });
            };
            callbacks.step = [&s] { s.step(); };
            callbacks.goingOn = [goingOn] { return goingOn->load(); };
            *result = scanner.scan(callbacks);
            return Status::ok();
        },
        this,
        [this, result](Status) {
            scanning_ = false;
            ended_ = true;
            trovato_ = *result;
            showResult();
        },
        [this] { prgFind->setValue(prgFind->value() + 1); });
}

void FrmConKvr::showResult() {
    // Never under an open question, which disabling the form would leave dead behind the
    // result: it is answered first (cmdAnnulla_Click comes back here).
    if (questionOpen(this)) {
        resultDeferred_ = true;
        return;
    }
    resultDeferred_ = false;
    if (!trovato_.found()) {
        unload();
        return;
    }
    setEnabled(false);
    objImpKvr = new FrmImpKvr(trovato_.port, trovato_.settings, trovato_.language, this);
    objImpKvr->setAttribute(Qt::WA_DeleteOnClose);
    connect(objImpKvr, &FrmImpKvr::Chiudi, this, &FrmConKvr::objImpKvr_Chiudi);
    objImpKvr->show();
    objImpKvr->move(frameGeometry().left(), frameGeometry().top());
    // Over this form, covering it (it is disabled meanwhile).
    objImpKvr->resize(width(), std::max(objImpKvr->height(), height()));
}

void FrmConKvr::cmdAnnulla_Click() {
    // A click that comes once the scan has ended (Escape pressed just before, its button
    // pressed after) has nothing to stop.
    if (ended_) return;
    const QPointer<FrmConKvr> self(this);
    const Answer risposta = env_.messages.show(
        this, L(u"Interrompere la procedura di rilevamento ?"), Icon::Question, Buttons::YesNo);
    if (!self) return;
    if (risposta == Answer::Yes) goingOn_->store(false);
    // The scan ended while the question was open: its result comes now that it is answered.
    if (resultDeferred_) showResult();
}

void FrmConKvr::objImpKvr_Chiudi() {
    setEnabled(true);
    unload();
}

void FrmConKvr::unload() {
    closing_ = true;
    close();
}

void FrmConKvr::closeEvent(QCloseEvent* event) {
    // Only the scan's own end closes the form, never the close box.
    if (!closing_) {
        event->ignore();
        return;
    }
    event->accept();
    emit Chiudi(mode_, trovato_);
    deleteLater();
}

void FrmConKvr::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;  // Escape would close the dialog
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

FrmImpKvr::FrmImpKvr(int ImpNumCom, const QString& ImpSettings, int ImpLingua, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmImpKvr"));
    setWindowTitle(L(u"Rilevato KVR220"));
    auto field = [this](const QString& text, const char* name) {
        auto* value = new QLabel(text, this);
        value->setObjectName(QString::fromLatin1(name));
        // Text, not a box: it can be selected and copied, and Tab reaches it for a screen
        // reader, which reads its caption with it (set below).
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setFocusPolicy(Qt::TabFocus);
        return value;
    };
    static const QString languages[] = {QString(), QStringLiteral("ITALIANO"),
                                        QStringLiteral("FRANCAIS"), QStringLiteral("ENGLISH")};
    txtCom = field(QString::number(ImpNumCom), "txtCom");
    txtBaud = field(ImpSettings.left(4), "txtBaud");
    txtLingua =
        field(ImpLingua >= 1 && ImpLingua <= 3 ? languages[ImpLingua] : QString(), "txtLingua");
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setFocus();
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::close);

    auto* form = new QFormLayout;
    for (const auto& [caption, value] : {std::pair{L(u"COM:"), txtCom},
                                         std::pair{L(u"Baudrate:"), txtBaud},
                                         std::pair{L(u"Lingua:"), txtLingua}}) {
        form->addRow(caption, value);
        value->setAccessibleName(caption + u' ' + value->text());
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdOk}));
}

void FrmImpKvr::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Chiudi();
}

}  // namespace kvr
