/*
 * Builds the modal four-button question about taking a name stored in the unit as a user's
 * surname, and returns the button pressed. Each button stores its code through risposta and then
 * accepts. Reject and closeEvent refuse every other way out while no answer is stored, so ask
 * reads a value from 1 to 4. The first show places the window, and piazzata_ then stops later
 * shows from moving it again.
 */
#include "registry/ui/frmagguste.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "registry/aggiornamento.h"

namespace kvr {

namespace {
// This is the message label's minimum width in twips, turned into pixels for this widget through
// twips().
constexpr int kMessageTwips = 4800;
}  // namespace

FrmAggUte::FrmAggUte(const QString& numUte, const QString& nome, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmAggUte"));
    setModal(true);
    setWindowTitle(L(u"Elaborazione Utenti"));
    // No close box: one of the four buttons answers.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));

    lblMessage = new QLabel(L(u"Aggiornare il cognome dell'utente ") + numUte +
                                L(u" con il nome (") + nome + L(u") memorizzato nell'KVR220 ?"),
                            this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    // Plain text stops a name that holds markup characters from being drawn as rich text.
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setMinimumWidth(twips(this, kMessageTwips));
    cmdSi = captionedButton(this, u"&SI", "cmdSi");
    cmdNo = captionedButton(this, u"&NO", "cmdNo");
    cmdSiATutti = captionedButton(this, u"SI &a tutti", "cmdSiATutti");
    cmdNoATutti = captionedButton(this, u"NO a &tutti", "cmdNoATutti");
    cmdSi->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(buttonRow({cmdSi, cmdNo, cmdSiATutti, cmdNoATutti}, true));
    // With a fixed size the dialog takes its layout's size hint, and the operator cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdSi, &QPushButton::clicked, this, [this] { risposta(RispSi); });
    connect(cmdNo, &QPushButton::clicked, this, [this] { risposta(RispNo); });
    connect(cmdSiATutti, &QPushButton::clicked, this, [this] { risposta(RispSiATutti); });
    connect(cmdNoATutti, &QPushButton::clicked, this, [this] { risposta(RispNoATutti); });
}

RispostaNome FrmAggUte::ask(const QString& numUte, const QString& nome, QWidget* parent) {
    FrmAggUte frm(numUte, nome, parent);
    frm.exec();
    // The window ends only through one of its four answers.
    return RispostaNome(frm.RitRisp());
}

void FrmAggUte::risposta(int value) {
    ritRisp_ = value;
    accept();
}

void FrmAggUte::reject() {
    // Escape is no answer.
}

void FrmAggUte::closeEvent(QCloseEvent* event) {
    // A close that comes before any answer is ignored; once risposta has run, accept has already
    // ended the dialog.
    if (ritRisp_ == 0) event->ignore();
}

void FrmAggUte::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (piazzata_) return;
    piazzata_ = true;
    // Centred across the screen, at a third of its free height.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QRect frame = frameGeometry();
        // Example: a free area of 1920×1040 at (0,0) with a frame of 600×200 puts the window at
        // (660, 280).
        move(area.left() + (area.width() - frame.width()) / 2,
             area.top() + (area.height() - frame.height()) / 3);
    }
}

}  // namespace kvr
