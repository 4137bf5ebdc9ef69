/*
 * Asks for a count N and prints the last N events of the current day. The constructor builds the
 * label, field and label sentence with OK and CHIUDI, opens the LastEvents content once and fixes
 * the window's size. txtNumEv_Change strips what is not a digit as it is typed. cmdOk_Click reads
 * N, fetches the rows for the PC date's day key through content_.last and hands them to
 * stampaEventi. Every way of closing (CHIUDI, Esc, the close box) ends in closeEvent, which closes
 * the content before the window deletes itself.
 */
#include "events/ui/frmprnlastev.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/routines.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "base/ui/stampareport.h"
#include "events/eventline.h"
#include "events/ui/stampaeventi.h"

namespace kvr {

FrmPrnLastEv::FrmPrnLastEv(Environment& env, QWidget* parent)
    : QDialog(parent), env_(env), content_(env.paths, env.key) {
    setObjectName(QStringLiteral("frmPrnLastEv"));
    // Each close ends in deletion, so closeEvent is the last point at which content_ is used.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(L(u"Stampa degli ultimi eventi"));

    txtNumEv = new QLineEdit(this);
    txtNumEv->setObjectName(QStringLiteral("txtNumEv"));
    txtNumEv->setInputMethodHints(Qt::ImhDigitsOnly);
    // Seven digits plus a margin for the frame; the box grows no wider than the numbers it holds.
    txtNumEv->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    lblPrnLast = new QLabel(L(u"Stampa degli ultimi"), this);
    lblPrnLast->setObjectName(QStringLiteral("lblPrnLast"));
    lblPrnLast->setBuddy(txtNumEv);
    lblPrnEv = new QLabel(L(u"eventi"), this);
    lblPrnEv->setObjectName(QStringLiteral("lblPrnEv"));
    // The field reads as the sentence it stands in.
    txtNumEv->setAccessibleName(lblPrnLast->text() + QStringLiteral(" N ") + lblPrnEv->text());
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdAnnulla = captionedButton(this, u"&CHIUDI", "cmdAnnulla");
    connect(txtNumEv, &QLineEdit::textChanged, this, &FrmPrnLastEv::txtNumEv_Change);
    connect(cmdOk, &QPushButton::clicked, this, &FrmPrnLastEv::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmPrnLastEv::cmdAnnulla_Click);

    auto* sentence = new QHBoxLayout;
    sentence->addWidget(lblPrnLast);
    sentence->addWidget(txtNumEv);
    sentence->addWidget(lblPrnEv);
    sentence->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sentence);
    layout->addLayout(buttonRow({cmdOk, cmdAnnulla}));

    // The names are read once from the snapshot; without them the events still print.
    if (const Status s = content_.open(); !s)
        qWarning("Registry snapshot not read: %s", qPrintable(s.detail()));
    txtNumEv->clear();
    adjustSize();
    // Wide enough for its title beside the title bar's buttons.
    setFixedSize(std::max(width(), fontMetrics().horizontalAdvance(windowTitle()) + 160),
                 height());
    if (parent) placeOver(this, parent, 3);
}

FrmPrnLastEv::~FrmPrnLastEv() = default;

// The key is taken from the PC date at each OK, not at construction, so a window left open past
// midnight prints the new day.
QString FrmPrnLastEv::giorno() const {
    const QDate today = env_.now().date();
    return dayKey(today.day(), today.month(), today.year());
}

void FrmPrnLastEv::txtNumEv_Change() {
    const QString text = txtNumEv->text();
    const QString digits = SoloCifre(text);
    // This return also ends the round trip: setText below fires textChanged again, and the second
    // call finds only digits.
    if (digits == text) return;
    // The cursor stays after the digits it followed.
    const int cursor = int(SoloCifre(text.left(txtNumEv->cursorPosition())).size());
    txtNumEv->setText(digits);
    txtNumEv->setCursorPosition(cursor);
}

void FrmPrnLastEv::cmdOk_Click() {
    const int n = lastEventsCount(txtNumEv->text());
    if (n == 0) {
        // An empty box, or only zeros: say what to type, and leave the box ready for it.
        txtNumEv->clear();
        env_.messages.show(this, L(u"Scrivere quanti degli ultimi eventi di oggi stampare (un numero maggiore di 0)."),
                           Icon::Exclamation);
        txtNumEv->setFocus();
        return;
    }
    // Checked before the rows are read, so a printer message comes first; its answer only decides
    // the empty-result message below.
    const bool printer = printerPresent(env_, this);
    Status s;
    std::vector<EventReportRow> rows = content_.last(giorno(), n, &s);
    if (!s) {
        // A failure that names no file is reported by its detail instead.
        env_.messages.show(this, damagedFileMessage(s.file().isEmpty() ? s.detail() : s.file()),
                             Icon::Critical);
        return;
    }
    if (rows.empty()) {
        // Without a printer the command has already ended with its message.
        if (printer)
            env_.messages.show(this, L(u"Nessun evento registrato"), Icon::Information);
        return;
    }
    // OK stays disabled until the report calls back, so a second press cannot start a second
    // report; the callback's printed flag is not used.
    cmdOk->setEnabled(false);
    const QStringList criteria = lastEventsCriteriaLines(rows);
    // The criteria are built from rows before rows is moved into the report; in the other order
    // they would be read from a moved-from vector.
    stampaEventi(env_, this, L(u"Ultimi eventi"), criteria, std::move(rows),
                 [this](bool) { cmdOk->setEnabled(true); });
}

void FrmPrnLastEv::cmdAnnulla_Click() {
    close();
}

// Esc goes through close() rather than QDialog's reject, so closeEvent and the deletion on close
// run as they do for CHIUDI.
void FrmPrnLastEv::reject() {
    close();
}

void FrmPrnLastEv::closeEvent(QCloseEvent* event) {
    content_.close();
    event->accept();
}

}  // namespace kvr
