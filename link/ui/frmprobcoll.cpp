/*
 * Shows the unit as not connected and reports through OKRicoll how the window ended: true when
 * UnitState's collegatoChanged says the unit is back, false when the user closes it with OK,
 * Escape or the close box. Each of these paths goes through report(), whose done_ flag lets only
 * the first one emit.
 */
#include "link/ui/frmprobcoll.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/ui/forms.h"
#include "link/unitstate.h"

namespace kvr {

FrmProbColl::FrmProbColl(Environment& env, QWidget* parent) : QDialog(parent), env_(env) {
    setObjectName(QStringLiteral("frmProbColl"));
    setWindowTitle(QStringLiteral("KVR220"));
    Label1 = new QLabel(QStringLiteral("KVR220"), this);
    lblProb = new QLabel(L(u"NON COLLEGATO"), this);
    QFont big = font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    Label1->setFont(big);
    lblProb->setFont(big);
    lblProb->setStyleSheet(QStringLiteral("color: #b00000"));
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    connect(cmdOk, &QPushButton::clicked, this, &FrmProbColl::cmdOk_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignCenter);
    layout->addWidget(lblProb, 0, Qt::AlignCenter);
    layout->addLayout(buttonRow({cmdOk}, true));

    // The unit answers again.
    connect(&env_.unitState, &UnitState::collegatoChanged, this, [this](bool on) {
        // finish(true) emits before close(), so the closeEvent that follows finds done_ already
        // set and adds no false.
        if (on) finish(true);
    });
}

void FrmProbColl::cmdOk_Click() {
    finish(false);
}

void FrmProbColl::reject() {
    report(false);
    QDialog::reject();
}

void FrmProbColl::closeEvent(QCloseEvent* event) {
    report(false);  // the close box; nothing when the window already reported
    QDialog::closeEvent(event);
}

// finish() then close() reaches closeEvent, which calls report again; done_ stops the second emit.
void FrmProbColl::report(bool ricollegato) {
    if (done_) return;
    done_ = true;
    emit OKRicoll(ricollegato);
}

void FrmProbColl::finish(bool ricollegato) {
    report(ricollegato);
    close();
}

}  // namespace kvr
