#include "events/ui/frmeventiodierni.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QVBoxLayout>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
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

FrmEventiOdierni::FrmEventiOdierni(Environment& env, QWidget* parent)
    : QWidget(parent), env_(env), content_(env.paths, env.key) {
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

    cmdStampa = captionedButton(this, u"STAM&PA", "cmdStampa");
    connect(cmdStampa, &QPushButton::clicked, this, &FrmEventiOdierni::cmdStampa_Click);
    cmdChiudi = captionedButton(this, u"&CHIUDI", "cmdChiudi");
    connect(cmdChiudi, &QPushButton::clicked, this, &FrmEventiOdierni::cmdChiudi_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(flxgrdEventi, 1);
    layout->addLayout(buttonRow({cmdStampa, cmdChiudi}));

    tmrLoad.setSingleShot(true);
    tmrRefresh.setSingleShot(true);
    connect(&tmrLoad, &QTimer::timeout, this, &FrmEventiOdierni::tmrLoad_Timer);
    connect(&tmrRefresh, &QTimer::timeout, this, &FrmEventiOdierni::tmrRefresh_Timer);

    // The day of the PC date now: after midnight the window keeps showing this day.
    const QDate today = env_.now().date();
    const Status s = content_.open(dayKey(today.day(), today.month(), today.year()));
    if (!s) showError(parent);
    // Without a day file the grid keeps only its header and no timer runs.
    if (content_.hasDay()) tmrLoad.start(kLoadMs);
}

FrmEventiOdierni::~FrmEventiOdierni() {
    // The grid reads the content directly: it goes before the content does.
    flxgrdEventi->setModel(nullptr);
    delete grid_;
}

FrmEventiOdierni* FrmEventiOdierni::open(Environment& env, QMainWindow* main) {
    FrmEventiOdierni* frm = nullptr;
    for (FrmEventiOdierni* f : main->findChildren<FrmEventiOdierni*>())
        if (!f->closed_) frm = f;
    const bool isNew = !frm;
    if (isNew) frm = new FrmEventiOdierni(env, main);
    showEventWindow(main, frm, isNew);
    frm->setRowCount(env.imp.NumEvOd);
    return frm;
}

void FrmEventiOdierni::setRowCount(int n) {
    content_.setRowCount(n);
    if (!loaded_) return;  // the first fill gives the grid its rows
    grid_->setRows(content_.rowCount());
    fill();
}

void FrmEventiOdierni::tmrLoad_Timer() {
    tmrLoad.stop();
    if (closed_) return;
    loaded_ = true;
    grid_->setRows(content_.rowCount());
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
    if (content_.refresh(&s)) {
        grid_->refilled();
    } else if (!s && !errorShown_) {
        // A day file that stops being readable is said once; the refresh keeps trying.
        errorShown_ = true;
        showError(this);
    }
}

void FrmEventiOdierni::showError(QWidget* parent) {
    env_.messages.show(parent, damagedFileMessage(content_.failedFile()), Icon::Critical);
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
    (void)printerPresent(env_, this);
    if (content_.events().empty()) return resume();
    cmdStampa->setEnabled(false);
    stampaEventi(env_, this, L(u"Ultimi eventi"), lastEventsCriteriaLines(content_.events()),
                 content_.events(), [resume](bool) { resume(); });
}

void FrmEventiOdierni::closeEvent(QCloseEvent* event) {
    tmrLoad.stop();
    tmrRefresh.stop();
    closed_ = true;
    content_.close();
    event->accept();
}

}  // namespace kvr
