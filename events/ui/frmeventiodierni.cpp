#include "events/ui/frmeventiodierni.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QVBoxLayout>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/forms.h"
#include "base/ui/messaggi.h"
#include "base/ui/stampareport.h"
#include "events/eventline.h"
#include "events/ui/stampaeventi.h"
#include "events/todaygridmodel.h"
#include "events/ui/eventwindow.h"

namespace kvr {

namespace {

constexpr int kColumns = TodayGridModel::kColumns;
constexpr int kColumnWidths[kColumns] = {600, 800, 2500, 1800, 2500};  // twips
constexpr int kLoadMs = 500;
constexpr int kFirstRefreshMs = 2000;
constexpr int kRefreshMs = 1000;
// Rows the window is made tall enough for (the default NUMEVOD); more scroll.
constexpr int kVisibleRows = 25;

}  // namespace

FrmEventiOdierni::FrmEventiOdierni(Ambiente& env, QWidget* parent)
    : QWidget(parent), env_(env), content_(env.paths, env.chiave) {
    setObjectName(QStringLiteral("frmEventiOdierni"));
    setWindowTitle(L(u"Ultimi Eventi"));

    flxgrdEventi = new QTableView(this);
    flxgrdEventi->setObjectName(QStringLiteral("flxgrdEventi"));
    grid_ = new TodayGridModel(content_, this);
    flxgrdEventi->setModel(grid_);
    // A date and time cut short would hide the very thing the window is for.
    const QFontMetrics cell(flxgrdEventi->font());
    const QStringList longest = {
        QStringLiteral("0000"), QStringLiteral("0000"), QString(),
        QStringLiteral("00/00/0000 - 00:00:00"),
        std::max(L(u"CODICE DISABILITATO"), L(u"CANALE ") + u'D' + L(u" DISABILITATO"),
                 [&](const QString& a, const QString& b) {
                     return cell.horizontalAdvance(a) < cell.horizontalAdvance(b);
                 })};
    QList<int> minimum;
    for (int twipsWide : kColumnWidths) minimum << twips(this, twipsWide);
    setUpEventGrid(flxgrdEventi, longest, minimum, kVisibleRows);

    cmdStampa = pulsante(this, u"STAM&PA", "cmdStampa");
    connect(cmdStampa, &QPushButton::clicked, this, &FrmEventiOdierni::cmdStampa_Click);
    cmdChiudi = pulsante(this, u"&CHIUDI", "cmdChiudi");
    connect(cmdChiudi, &QPushButton::clicked, this, &FrmEventiOdierni::cmdChiudi_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(flxgrdEventi, 1);
    layout->addLayout(rigaPulsanti({cmdStampa, cmdChiudi}));

    tmrLoad.setSingleShot(true);
    tmrRefresh.setSingleShot(true);
    connect(&tmrLoad, &QTimer::timeout, this, &FrmEventiOdierni::tmrLoad_Timer);
    connect(&tmrRefresh, &QTimer::timeout, this, &FrmEventiOdierni::tmrRefresh_Timer);

    // The day of the PC date now: after midnight the window keeps showing this day.
    const QDate today = env_.adesso().date();
    const Status s = content_.apri(dayKey(today.day(), today.month(), today.year()));
    if (!s) showError(parent);
    // Without a day file the grid keeps only its header and no timer runs.
    if (content_.haGiorno()) tmrLoad.start(kLoadMs);
}

FrmEventiOdierni::~FrmEventiOdierni() {
    // The grid reads the content directly: it goes before the content does.
    flxgrdEventi->setModel(nullptr);
    delete grid_;
}

FrmEventiOdierni* FrmEventiOdierni::open(Ambiente& env, QMainWindow* main) {
    FrmEventiOdierni* frm = nullptr;
    for (FrmEventiOdierni* f : main->findChildren<FrmEventiOdierni*>())
        if (!f->closed_) frm = f;
    const bool isNew = !frm;
    if (isNew) frm = new FrmEventiOdierni(env, main);
    showEventWindow(main, frm, isNew);
    frm->setNumRighe(env.imp.NumEvOd);
    return frm;
}

void FrmEventiOdierni::setNumRighe(int n) {
    content_.setNumRighe(n);
    if (!loaded_) return;  // the first fill gives the grid its rows
    grid_->setRows(content_.numRighe());
    fill();
}

void FrmEventiOdierni::tmrLoad_Timer() {
    tmrLoad.stop();
    if (closed_) return;
    loaded_ = true;
    grid_->setRows(content_.numRighe());
    fill();
    if (!closed_) tmrRefresh.start(kFirstRefreshMs);
}

void FrmEventiOdierni::tmrRefresh_Timer() {
    tmrRefresh.stop();
    if (closed_) return;
    fill();
    if (!closed_) tmrRefresh.start(kRefreshMs);
}

void FrmEventiOdierni::fill() {
    Status s;
    if (content_.aggiorna(&s)) {
        grid_->refilled();
    } else if (!s && !errorShown_) {
        // A day file that stops being readable is said once; the refresh keeps trying.
        errorShown_ = true;
        showError(this);
    }
}

void FrmEventiOdierni::showError(QWidget* parent) {
    env_.messaggi.mostra(parent, damagedFileMessage(content_.fileInErrore()), Icona::Critica);
}

void FrmEventiOdierni::cmdChiudi_Click() {
    closeEventWindow(this);
}

void FrmEventiOdierni::cmdStampa_Click() {
    // The grid stays as it is while the command runs; the refresh starts again whatever the
    // outcome (not before the first fill, which starts it itself).
    tmrRefresh.stop();
    const auto resume = [this] {
        cmdStampa->setEnabled(true);
        if (loaded_ && !closed_) tmrRefresh.start(kRefreshMs);
    };
    (void)stampantePresente(env_, this);
    if (content_.eventi().empty()) return resume();
    cmdStampa->setEnabled(false);
    stampaEventi(env_, this, L(u"Ultimi eventi"), content_.eventi(), [resume](bool) { resume(); });
}

void FrmEventiOdierni::closeEvent(QCloseEvent* event) {
    tmrLoad.stop();
    tmrRefresh.stop();
    closed_ = true;
    content_.chiudi();
    event->accept();
}

}  // namespace kvr
