#include "operations/ui/frmreclast.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "events/eventline.h"
#include "link/unitlink.h"
#include "operations/download.h"
#include "shell/lingua.h"
#include "shell/ui/ambiente.h"
#include "shell/ui/forms.h"
#include "shell/ui/messaggi.h"

namespace kvr {

namespace {
constexpr int kPasswordLength = 8;
constexpr int kDialogueSteps = 8;
constexpr int kTopTwips = 300;
}  // namespace

FrmRecLast::FrmRecLast(Ambiente& env, std::shared_ptr<EventStore> store, QTimer* presenceCheck,
                       QWidget* parent)
    : QDialog(parent), env_(env), store_(std::move(store)), presenceCheck_(presenceCheck) {
    setObjectName(QStringLiteral("frmRecLast"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(L(u"Recupero ultimi eventi dell'KVR"));

    lblPassword = new QLabel(L(u"Password:"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setMaxLength(kPasswordLength);
    // The password goes to the unit as typed keys, one byte each.
    txtPassword->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{0020}-\\x{00FF}]*")), txtPassword));
    lblPassword->setBuddy(txtPassword);
    cmdOk = pulsante(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setEnabled(env_.stato.Collegato);
    cmdChiudi = pulsante(this, u"&CHIUDI", "cmdChiudi");
    prgbarSca = new QProgressBar(this);
    prgbarSca->setObjectName(QStringLiteral("prgbarSca"));
    prgbarSca->setRange(0, kDialogueSteps);
    prgbarSca->setValue(0);
    prgbarSca->setTextVisible(false);
    lblTrasfEv = new QLabel(this);
    lblTrasfEv->setObjectName(QStringLiteral("lblTrasfEv"));
    lblTrasfEv->setMinimumWidth(twips(this, 3000));

    auto* campi = new QGridLayout;
    campi->addWidget(lblPassword, 0, 0);
    campi->addWidget(txtPassword, 0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campi);
    layout->addWidget(prgbarSca);
    layout->addWidget(lblTrasfEv);
    layout->addLayout(rigaPulsanti({cmdOk, cmdChiudi}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &FrmRecLast::cmdOk_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &FrmRecLast::cmdChiudi_Click);
    txtPassword->setFocus();
}

void FrmRecLast::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Top at 300 twips, left at a third of the width the main window leaves free.
    if (const QWidget* main = parentWidget()) {
        const QRect r = main->frameGeometry();
        move(r.left() + (r.width() - frameGeometry().width()) / 3,
             r.top() + twips(this, kTopTwips));
    }
}

void FrmRecLast::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FrmRecLast::cmdChiudi_Click() {
    close();
}

void FrmRecLast::cmdOk_Click() {
    if (busy_ || txtPassword->text().isEmpty()) return;

    // The operation frame: the window cannot be used or closed, the presence check does not
    // talk to the unit, the bar counts the dialogue's steps.
    busy_ = true;
    setEnabled(false);
    checkWasRunning_ = presenceCheck_ && presenceCheck_->isActive();
    if (presenceCheck_) presenceCheck_->stop();
    prgbarSca->setRange(0, kDialogueSteps);
    prgbarSca->setValue(0);
    lblTrasfEv->clear();

    // Everything the link's thread needs is read here, on the windows' thread.
    DownloadRequest request;
    request.password = txtPassword->text().toLatin1();
    request.today = env_.adesso().date();
    request.words = ConsoleWords::from(Lingua());
    request.texts = DownloadTexts::from(Lingua());
    auto outcome = std::make_shared<DownloadOutcome>();

    env_.link.run(
        [this, store = store_, request, outcome](LinkSession& s) {
            DownloadHooks hooks;
            // These run on the windows' thread, and only while this window exists.
            hooks.storeBegins = [this, &s](int events) {
                s.post([this, events] {
                    prgbarSca->setRange(0, std::max(events, 1));
                    prgbarSca->setValue(0);
                });
            };
            hooks.storeProgress = [this, &s](int handled, const QString& text) {
                s.post([this, handled, text] {
                    // A list longer than the counter's range still shows its progress.
                    if (handled > prgbarSca->maximum()) prgbarSca->setMaximum(handled);
                    prgbarSca->setValue(handled);
                    lblTrasfEv->setText(text);
                });
            };
            return recuperaEventi(s, *store, request, *outcome, hooks);
        },
        this, [this, outcome](Status status) { finished(status, *outcome); },
        [this] { prgbarSca->setValue(std::min(prgbarSca->value() + 1, prgbarSca->maximum())); },
        [this](const QString& text) { lblTrasfEv->setText(text); });
}

void FrmRecLast::finished(const Status& status, const DownloadOutcome& outcome) {
    busy_ = false;
    setEnabled(true);
    if (checkWasRunning_ && presenceCheck_) presenceCheck_->start();

    if (status) {
        prgbarSca->setValue(0);
        lblTrasfEv->clear();
        txtPassword->clear();
        env_.messaggi.mostra(this, L(u"Eventi recuperati!"), Icona::Informazione);
        close();
        return;
    }
    if (outcome.fileProblem) {
        // The unit answered, but a file did not take the events: say which one. The capture
        // file stays; a new download stores what is missing and nothing twice.
        const QString message = L("File mancante o danneggiato!\r\nRieseguire l'installazione!");
        env_.messaggi.mostra(this,
                             message.section(QStringLiteral("\r\n"), 0, 0) +
                                 QStringLiteral("\r\n") +
                                 status.detail().section(QStringLiteral(": "), 0, 0),
                             Icona::Critica);
    } else {
        mostraEsitoOperazione(env_.messaggi, this, status);
    }
    if (status.code() == Code::Refused) {
        txtPassword->selectAll();
        txtPassword->setFocus();
    }
}

}  // namespace kvr
