#include "events/ui/frmeventiodierni.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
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
    QFont bold = flxgrdEventi->horizontalHeader()->font();
    bold.setBold(true);
    flxgrdEventi->horizontalHeader()->setFont(bold);
    flxgrdEventi->setModel(grid_);
    flxgrdEventi->verticalHeader()->hide();
    flxgrdEventi->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    flxgrdEventi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    flxgrdEventi->setSelectionMode(QAbstractItemView::SingleSelection);
    flxgrdEventi->setWordWrap(false);
    flxgrdEventi->horizontalHeader()->setHighlightSections(false);
    // Each column is at least its width in twips, and wider when the screen's font needs more
    // room for the header or the longest text the column can hold: a date and time cut short
    // would hide the very thing the window is for.
    const QFontMetrics cell(flxgrdEventi->font());
    const QFontMetrics headerFont(bold);
    const QString longest[kColumns] = {
        QStringLiteral("0000"), QStringLiteral("0000"), QString(),
        QStringLiteral("00/00/0000 - 00:00:00"),
        std::max(L(u"CODICE DISABILITATO"), L(u"CANALE ") + u'D' + L(u" DISABILITATO"),
                 [&](const QString& a, const QString& b) {
                     return cell.horizontalAdvance(a) < cell.horizontalAdvance(b);
                 })};
    const int margin = 2 * cell.horizontalAdvance(u' ') + 4;
    int width = 0;
    for (int c = 0; c < kColumns; ++c) {
        const int w = std::max({twips(this, kColumnWidths[c]),
                                headerFont.horizontalAdvance(TodayGridModel::header(c)) + margin,
                                cell.horizontalAdvance(longest[c]) + margin});
        flxgrdEventi->setColumnWidth(c, w);
        width += w;
    }
    const int frame = 2 * flxgrdEventi->frameWidth();
    flxgrdEventi->setMinimumWidth(width + frame +
                                  flxgrdEventi->verticalScrollBar()->sizeHint().width());
    flxgrdEventi->setMinimumHeight(flxgrdEventi->horizontalHeader()->sizeHint().height() + frame +
                                   kVisibleRows *
                                       flxgrdEventi->verticalHeader()->defaultSectionSize());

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
    auto* area = main->findChild<QMdiArea*>(QStringLiteral("mdiArea"));
    if (frm) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frm->parentWidget())) {
            sub->showNormal();
            if (area) area->setActiveSubWindow(sub);
        } else {
            frm->showNormal();
            frm->raise();
            frm->activateWindow();
        }
    } else {
        frm = new FrmEventiOdierni(env, main);
        const int top = twips(main, 100);
        if (area) {
            QMdiSubWindow* sub = area->addSubWindow(frm);
            sub->resize(sub->sizeHint());
            sub->move(std::max(0, (main->width() - sub->width()) / 2), top);
            sub->show();
        } else {
            frm->setWindowFlag(Qt::Window);
            frm->setAttribute(Qt::WA_DeleteOnClose);
            frm->resize(frm->sizeHint());
            const QRect r = main->frameGeometry();
            frm->move(r.left() + std::max(0, (r.width() - frm->frameGeometry().width()) / 2),
                      r.top() + top);
            frm->show();
        }
    }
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
    // Inside the MDI area the frame around the window is what closes.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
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
