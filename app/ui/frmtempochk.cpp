/*
 * Builds the check-settings dialog: a tick box that enables a minutes box, filled from
 * env_.imp.MinutiCheck. OK validates the input with checkMinutesAtOk and reports the result. Every
 * way the window ends goes through riporta or closeEvent, and the shared riportato_ flag makes
 * ModificaMin fire exactly once.
 */
#include "app/ui/frmtempochk.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/usersettings.h"
#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"

namespace kvr {

FrmTempochk::FrmTempochk(Environment& env, QWidget* main, int statusBarHeight)
    : OverMainDialog(main, "frmTempochk", centredOver(statusBarHeight)),
      env_(env) {
    setWindowTitle(L(u"Impostazioni di controllo per KVR220"));
    chkAutomatico = new QCheckBox(L(u"Controllo automatico KVR220"), this);
    chkAutomatico->setObjectName(QStringLiteral("chkAutomatico"));
    lblCheck = new QLabel(L(u"Controllo KVR220 ogni"), this);
    lblCheck->setObjectName(QStringLiteral("lblCheck"));
    txtMinuti = new QLineEdit(this);
    txtMinuti->setObjectName(QStringLiteral("txtMinuti"));
    // The box is as wide as five digits, plus 12 pixels for its frame.
    txtMinuti->setFixedWidth(txtMinuti->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                             12);
    lblCheck->setBuddy(txtMinuti);
    lblMinuti = new QLabel(L(u"minuti."), this);
    lblMinuti->setObjectName(QStringLiteral("lblMinuti"));
    keepDigitsUpTo(txtMinuti, kMaxMinutiCheck);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");

    auto* minutes = new QHBoxLayout;
    // The 20-pixel indent sets the minutes row under the tick box it depends on.
    minutes->addSpacing(20);
    minutes->addWidget(lblCheck);
    minutes->addWidget(txtMinuti);
    minutes->addWidget(lblMinuti);
    minutes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkAutomatico);
    layout->addLayout(minutes);
    layout->addLayout(buttonRow({cmdOk, cmdAnnulla}));
    // The window takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A stored value below 1 leaves the box unticked and empty.
    if (env_.imp.MinutiCheck >= 1) {
        chkAutomatico->setChecked(true);
        txtMinuti->setText(QString::number(env_.imp.MinutiCheck));
    }
    // This is called directly because setChecked above runs before the toggled connection exists,
    // and an unticked box emits nothing at all. Without this call the minutes row would start
    // enabled whatever the setting.
    chkAutomatico_Click();
    connect(chkAutomatico, &QCheckBox::toggled, this, &FrmTempochk::chkAutomatico_Click);
    connect(cmdOk, &QPushButton::clicked, this, &FrmTempochk::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmTempochk::cmdAnnulla_Click);
}

void FrmTempochk::chkAutomatico_Click() {
    const bool on = chkAutomatico->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblCheck), static_cast<QWidget*>(txtMinuti),
                       static_cast<QWidget*>(lblMinuti)})
        w->setEnabled(on);
}

void FrmTempochk::cmdOk_Click() {
    const std::optional<int> minuti =
        checkMinutesAtOk(chkAutomatico->isChecked(), txtMinuti->text());
    // An empty optional means the input was refused.
    if (!minuti) {
        env_.messages.show(this, L(u"I minuti devono essere compresi tra 1 e 1440"),
                             Icon::None);
        txtMinuti->setFocus();
        txtMinuti->selectAll();
        return;
    }
    riporta(*minuti);
}

void FrmTempochk::cmdAnnulla_Click() {
    riporta(-1);
}

void FrmTempochk::riporta(int minuti) {
    // riporta's own close() runs closeEvent, which sees the flag and emits nothing more.
    if (riportato_) return;
    riportato_ = true;
    // A receiver of ModificaMin may destroy the window, so close() is called only if it still
    // exists.
    const QPointer<FrmTempochk> self(this);
    emit ModificaMin(minuti);
    if (self) close();
}

void FrmTempochk::closeEvent(QCloseEvent* event) {
    // The close box (or Escape, or the main window closing) is a cancel.
    if (!riportato_) {
        // The flag is set before the emit, so a receiver that closes the window again does not
        // cause a second report.
        riportato_ = true;
        emit ModificaMin(-1);
    }
    OverMainDialog::closeEvent(event);
}

}  // namespace kvr
