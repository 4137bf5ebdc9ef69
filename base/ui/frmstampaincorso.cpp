/*
 * Shows a progress notice over a window while a report runs, and closes it only once the report
 * has ended and three seconds have passed. The constructor shows the notice and starts a
 * single-shot timer. finito and the timer tick each set their own flag, and each closes the notice
 * only if the other's flag is already set, so whichever comes second closes it.
 */
#include "base/ui/frmstampaincorso.h"

#include <QVBoxLayout>
#include <algorithm>

#include "base/lingua.h"
#include "base/ui/forms.h"

namespace kvr {

namespace {
// The minimum time on screen, in milliseconds.
constexpr int kMinimumMs = 3000;
}  // namespace

FrmStampaInCorso::FrmStampaInCorso(QWidget* over, int rows)
    : QWidget(over, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmStampaInCorso"));
    // Closing deletes the notice, so a caller must not use its pointer after finito or the tick
    // has closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(L(u"Stampa in corso"));
    lblStampa = new QLabel(L(u"Stampa in corso").toUpper(), this);
    lblStampa->setObjectName(QStringLiteral("lblStampa"));
    lblStampa->setAlignment(Qt::AlignCenter);
    QFont bold = lblStampa->font();
    bold.setBold(true);
    lblStampa->setFont(bold);
    prgStampa = new QProgressBar(this);
    prgStampa->setObjectName(QStringLiteral("prgStampa"));
    // The maximum is at least 1, so zero rows still give a usable range: the bar runs 0..1 and
    // finito fills it.
    prgStampa->setRange(0, std::max(rows, 1));
    prgStampa->setValue(0);
    prgStampa->setAccessibleName(L(u"Stampa in corso"));
    lblStampa->setBuddy(prgStampa);
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmStampaInCorso::cmdAnnulla_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStampa);
    layout->addWidget(prgStampa);
    layout->addLayout(buttonRow({cmdAnnulla}, true));
    setMinimumWidth(fontMetrics().horizontalAdvance(lblStampa->text()) * 2);

    tmrStampa.setSingleShot(true);
    connect(&tmrStampa, &QTimer::timeout, this, &FrmStampaInCorso::tmrStampa_Timer);
    adjustSize();
    if (over) {
        // In screen coordinates: `over` may be a window inside the main window's area.
        const QPoint origin = over->mapToGlobal(QPoint(0, 0));
        // Example: over a 600×400 window, a 200×90 notice sits 200 to the right of its origin and
        // 103 below it (310/3 in integer division).
        move(origin.x() + (over->width() - width()) / 2,
             origin.y() + (over->height() - height()) / 3);
    }
    show();
    tmrStampa.start(kMinimumMs);
}

void FrmStampaInCorso::finito(bool now) {
    reportEnded_ = true;
    cmdAnnulla->setEnabled(false);
    prgStampa->setValue(prgStampa->maximum());
    // When `now` is false and the timer has not ticked, the notice stays open; the tick later sees
    // reportEnded_ and closes it.
    if (now || minimumShown_) close();
}

void FrmStampaInCorso::tmrStampa_Timer() {
    tmrStampa.stop();
    minimumShown_ = true;
    if (reportEnded_) close();
}

void FrmStampaInCorso::cmdAnnulla_Click() {
    cmdAnnulla->setEnabled(false);
    emit annulla();
}

}  // namespace kvr
