#include "events/ui/frmeventiodierni.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "events/eventline.h"
#include "base/lingua.h"
#include "base/ui/forms.h"
#include "base/ui/messaggi.h"

namespace kvr {

namespace {

constexpr int kColonne = 5;
constexpr const char16_t* kIntestazioni[kColonne] = {u"N°", u"Utente", u"Nominativo", u"Data - Ora",
                                                     u"Informazione"};
constexpr int kLarghezze[kColonne] = {600, 800, 2500, 1800, 2500};  // twips
constexpr int kLoadMs = 500;
constexpr int kFirstRefreshMs = 2000;
constexpr int kRefreshMs = 1000;
// Rows the window is made tall enough for (the default NUMEVOD); more scroll.
constexpr int kRigheVisibili = 25;

Qt::Alignment allineamento(int column) {
    return (column == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

// The grid's rows, read straight from the window's content: the grid holds no copy, so a fill
// costs what the content's fill costs, and a repaint touches only the visible rows.
class GrigliaEventiOdierni : public QAbstractTableModel {
  public:
    GrigliaEventiOdierni(const TodayEvents& contenuto, QObject* parent)
        : QAbstractTableModel(parent), contenuto_(contenuto) {}

    // The grid gets its event rows when the first fill is due (and again if the count changes).
    void setRighe(int n) {
        if (n == righe_) return;
        beginResetModel();
        righe_ = n;
        endResetModel();
    }
    // The content was filled again: every row is repainted from it.
    void riscritta() {
        if (righe_ > 0) emit dataChanged(index(0, 0), index(righe_ - 1, kColonne - 1));
    }
    void setFontIntestazione(const QFont& font) { bold_ = font; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : righe_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColonne;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(allineamento(index.column()));
        if (role != Qt::DisplayRole) return {};
        const auto& righe = contenuto_.righe();
        if (std::size_t(index.row()) >= righe.size()) return {};  // after the last event
        const TodayRow& r = righe[std::size_t(index.row())];
        switch (index.column()) {
            case 0:
                return r.numero;
            case 1:
                return r.numUte;
            case 2:
                return r.nominativo;
            case 3:
                return r.dataOra;
            default:
                return r.informazione;
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= kColonne) return {};
        switch (role) {
            case Qt::DisplayRole:
                return L(QStringView(kIntestazioni[section]));
            case Qt::FontRole:
                return bold_;
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(allineamento(section));
            default:
                return {};
        }
    }

  private:
    const TodayEvents& contenuto_;
    int righe_ = 0;
    QFont bold_;
};

FrmEventiOdierni::FrmEventiOdierni(Ambiente& env, QWidget* parent)
    : QWidget(parent), env_(env), model_(env.paths, env.chiave) {
    setObjectName(QStringLiteral("frmEventiOdierni"));
    setWindowTitle(L(u"Ultimi Eventi"));

    flxgrdEventi = new QTableView(this);
    flxgrdEventi->setObjectName(QStringLiteral("flxgrdEventi"));
    griglia_ = new GrigliaEventiOdierni(model_, this);
    QFont bold = flxgrdEventi->horizontalHeader()->font();
    bold.setBold(true);
    griglia_->setFontIntestazione(bold);
    flxgrdEventi->setModel(griglia_);
    flxgrdEventi->verticalHeader()->hide();
    flxgrdEventi->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    flxgrdEventi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    flxgrdEventi->setSelectionMode(QAbstractItemView::SingleSelection);
    flxgrdEventi->setWordWrap(false);
    flxgrdEventi->horizontalHeader()->setHighlightSections(false);
    // Each column is at least its width in twips, and wider when the screen's font needs more
    // room for the header or the longest text the column can hold: a date and time cut short
    // would hide the very thing the window is for.
    const QFontMetrics cella(flxgrdEventi->font());
    const QFontMetrics intestazione(bold);
    const QString piuLungo[kColonne] = {
        QStringLiteral("0000"), QStringLiteral("0000"), QString(),
        QStringLiteral("00/00/0000 - 00:00:00"),
        std::max(L(u"CODICE DISABILITATO"), L(u"CANALE ") + u'D' + L(u" DISABILITATO"),
                 [&](const QString& a, const QString& b) {
                     return cella.horizontalAdvance(a) < cella.horizontalAdvance(b);
                 })};
    const int margine = 2 * cella.horizontalAdvance(u' ') + 4;
    int larghezza = 0;
    for (int c = 0; c < kColonne; ++c) {
        const int w =
            std::max({twips(this, kLarghezze[c]),
                      intestazione.horizontalAdvance(L(QStringView(kIntestazioni[c]))) + margine,
                      cella.horizontalAdvance(piuLungo[c]) + margine});
        flxgrdEventi->setColumnWidth(c, w);
        larghezza += w;
    }
    const int bordo = 2 * flxgrdEventi->frameWidth();
    flxgrdEventi->setMinimumWidth(larghezza + bordo +
                                  flxgrdEventi->verticalScrollBar()->sizeHint().width());
    flxgrdEventi->setMinimumHeight(flxgrdEventi->horizontalHeader()->sizeHint().height() + bordo +
                                   kRigheVisibili *
                                       flxgrdEventi->verticalHeader()->defaultSectionSize());

    cmdStampa = pulsante(this, u"STAM&PA", "cmdStampa");
    cmdStampa->setEnabled(false);  // the report of the grid is not there yet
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
    const QDate oggi = env_.adesso().date();
    const Status s = model_.apri(dayKey(oggi.day(), oggi.month(), oggi.year()));
    if (!s) mostraErrore(parent);
    // Without a day file the grid keeps only its header and no timer runs.
    if (model_.haGiorno()) tmrLoad.start(kLoadMs);
}

FrmEventiOdierni::~FrmEventiOdierni() {
    // The grid reads the content directly: it goes before the content does.
    flxgrdEventi->setModel(nullptr);
    delete griglia_;
}

FrmEventiOdierni* FrmEventiOdierni::apri(Ambiente& env, QMainWindow* main) {
    FrmEventiOdierni* frm = nullptr;
    for (FrmEventiOdierni* f : main->findChildren<FrmEventiOdierni*>())
        if (!f->chiuso_) frm = f;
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
    model_.setNumRighe(n);
    if (!caricato_) return;  // the first fill gives the grid its rows
    griglia_->setRighe(model_.numRighe());
    riempi();
}

void FrmEventiOdierni::tmrLoad_Timer() {
    tmrLoad.stop();
    if (chiuso_) return;
    caricato_ = true;
    griglia_->setRighe(model_.numRighe());
    riempi();
    if (!chiuso_) tmrRefresh.start(kFirstRefreshMs);
}

void FrmEventiOdierni::tmrRefresh_Timer() {
    tmrRefresh.stop();
    if (chiuso_) return;
    riempi();
    if (!chiuso_) tmrRefresh.start(kRefreshMs);
}

void FrmEventiOdierni::riempi() {
    Status s;
    if (model_.aggiorna(&s)) {
        griglia_->riscritta();
    } else if (!s && !erroreMostrato_) {
        // A day file that stops being readable is said once; the refresh keeps trying.
        erroreMostrato_ = true;
        mostraErrore(this);
    }
}

void FrmEventiOdierni::mostraErrore(QWidget* parent) {
    // The first line of the table's "missing or damaged file" message, and the file.
    const QString riga = L("File mancante o danneggiato!\r\nRieseguire l'installazione!")
                             .section(QStringLiteral("\r\n"), 0, 0);
    env_.messaggi.mostra(parent, riga + QStringLiteral("\r\n") + model_.fileInErrore(),
                         Icona::Critica);
}

void FrmEventiOdierni::cmdChiudi_Click() {
    // Inside the MDI area the frame around the window is what closes.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmEventiOdierni::closeEvent(QCloseEvent* event) {
    tmrLoad.stop();
    tmrRefresh.stop();
    chiuso_ = true;
    model_.chiudi();
    event->accept();
}

}  // namespace kvr
