#include "registry/ui/frmlstutenti.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "registry/ui/aggiornautenti.h"
#include "base/lingua.h"
#include "base/ui/forms.h"
#include "base/ui/messaggi.h"
#include "link/unitstate.h"

namespace kvr {

namespace {

using Colonna = FrmLstUtenti::Colonna;
constexpr int kColonne = FrmLstUtenti::NumColonne;

// The field shown in each grid column, in column order.
constexpr const char16_t* kCampi[kColonne] = {u"NumUte",  u"ChA",  u"ChB",  u"ChC",  u"ChD",
                                              u"Cognome", u"Nome", u"Note", u"UteAb"};
// Widths the columns have at least, in twips; wider when the screen's font needs it.
constexpr int kLarghezze[kColonne] = {1300, 600, 600, 600, 600, 2200, 2200, 2500, 1200};
constexpr int kRigheVisibili = 16;

const QString kQueryDati = QStringLiteral("SELECT * FROM Utenti ORDER BY NumUte");
// Users with the same surname (or name) keep the order of their numbers.
const QString kQueryCognomi =
    QStringLiteral("SELECT * FROM Utenti WHERE Cognome<>'' ORDER BY Cognome, NumUte");
const QString kQueryNomi =
    QStringLiteral("SELECT * FROM Utenti WHERE Nome<>'' ORDER BY Nome, NumUte");

bool editabile(int column) {
    return column == Colonna::Cognome || column == Colonna::Nome || column == Colonna::Note;
}

QString intestazione(int column) {
    switch (column) {
        case Colonna::NumUte:
            return L(u"Numero Utente");
        case Colonna::ChA:
        case Colonna::ChB:
        case Colonna::ChC:
        case Colonna::ChD:
            // The table's "ChA".."ChD" in capitals.
            return L(QStringView(kCampi[column])).toUpper();
        case Colonna::Cognome:
            return L(u"Cognome Utente");
        case Colonna::Nome:
            return L(u"Nome Utente");
        case Colonna::Note:
            return L(u"Informazioni Aggiuntive");
        default:
            return L(u"Disabilitato");
    }
}

Qt::Alignment allineamento(int column) {
    return (editabile(column) || column == Colonna::NumUte ? Qt::AlignLeft : Qt::AlignHCenter) |
           Qt::AlignVCenter;
}

}  // namespace

// The grid's rows, read straight from the grid's record set: no copy, and a repaint reads only
// the rows on screen. Surname, name and note are typed into; the window writes them through.
class GrigliaUtenti : public QAbstractTableModel {
  public:
    GrigliaUtenti(FrmLstUtenti& finestra, QObject* parent)
        : QAbstractTableModel(parent), finestra_(finestra) {}

    // Shows `rs` (nullptr: no rows) after `cambia` has run on it.
    void imposta(Recordset* rs, const std::function<void()>& cambia = {}) {
        beginResetModel();
        rs_ = rs;
        if (cambia) cambia();
        for (int c = 0; c < kColonne; ++c) campo_[c] = rs_ ? rs_->FieldIndex(kCampi[c]) : -1;
        endResetModel();
    }
    void setFontIntestazione(const QFont& font) { bold_ = font; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !rs_ ? 0 : rs_->RecordCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColonne;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !rs_) return {};
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(allineamento(index.column()));
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const int campo = campo_[index.column()];
        if (campo < 0 || index.row() >= rs_->RecordCount()) return {};
        return rs_->value(index.row(), campo);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && editabile(index.column())) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid() || !editabile(index.column())) return false;
        if (!finestra_.scriviCella(index.row(), campo_[index.column()], value.toString()))
            return false;
        emit dataChanged(index, index);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= kColonne) return {};
        switch (role) {
            case Qt::DisplayRole:
                return intestazione(section);
            case Qt::FontRole:
                return bold_;
            default:
                return {};
        }
    }

  private:
    FrmLstUtenti& finestra_;
    Recordset* rs_ = nullptr;
    int campo_[kColonne] = {};
    QFont bold_;
};

// A search box's list: one column of its record set, with the user number as the value of
// each entry (Qt::UserRole).
class ListaRicerca : public QAbstractListModel {
  public:
    ListaRicerca(QStringView campo, QObject* parent) : QAbstractListModel(parent), campo_(campo) {}

    void imposta(Recordset* rs, const std::function<void()>& cambia = {}) {
        beginResetModel();
        rs_ = rs;
        if (cambia) cambia();
        testo_ = rs_ ? rs_->FieldIndex(campo_) : -1;
        numero_ = rs_ ? rs_->FieldIndex(u"NumUte") : -1;
        endResetModel();
    }
    // The entry of user `numUte`, -1 when the user is not in the list.
    int riga(const QString& numUte) {
        if (!rs_ || !rs_->FindFirst({{QStringLiteral("NumUte"), numUte}})) return -1;
        return rs_->AbsolutePosition();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !rs_ ? 0 : rs_->RecordCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !rs_ || index.row() >= rs_->RecordCount()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return testo_ < 0 ? QString() : rs_->value(index.row(), testo_);
        if (role == Qt::UserRole) return numero_ < 0 ? QString() : rs_->value(index.row(), numero_);
        return {};
    }

  private:
    QStringView campo_;
    Recordset* rs_ = nullptr;
    int testo_ = -1, numero_ = -1;
};

// The cell editor of surname, name and note: a 16th character typed (or pasted) is cut off and
// the limit is shown until the next key or the next change of the text.
class DelegatoTesto : public QStyledItemDelegate {
  public:
    DelegatoTesto(std::function<void(const QString&)> messaggio, QObject* parent)
        : QStyledItemDelegate(parent), messaggio_(std::move(messaggio)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (editabile(index.column())) {
            connect(editor, &QLineEdit::textEdited, editor, [this, editor](const QString& text) {
                if (text.size() <= FrmLstUtenti::kMaxTesto) {
                    messaggio_({});
                    return;
                }
                editor->setText(text.left(FrmLstUtenti::kMaxTesto));
                messaggio_(L(u"MAX 15 car.!"));
            });
        }
        aperto_ = editor;
        return editor;
    }

    // Any key typed into the editor clears the message; the text it makes may show it again.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && object == aperto_) messaggio_({});
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (editor == aperto_) aperto_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // The editor open in the grid, if any.
    QLineEdit* aperto() const { return aperto_; }

  private:
    std::function<void(const QString&)> messaggio_;
    mutable QPointer<QLineEdit> aperto_;
};

// ---------------------------------------------------------------------------------------------

FrmLstUtenti::FrmLstUtenti(Ambiente& env, QWidget* parent) : QWidget(parent), env_(env) {
    setObjectName(QStringLiteral("frmLstUtenti"));
    setWindowTitle(L(u"Lista Utenti"));

    dbgrdDati = new QTableView(this);
    dbgrdDati->setObjectName(QStringLiteral("dbgrdDati"));
    griglia_ = new GrigliaUtenti(*this, this);
    QFont bold = dbgrdDati->horizontalHeader()->font();
    bold.setBold(true);
    griglia_->setFontIntestazione(bold);
    dbgrdDati->setModel(griglia_);
    delegato_ = new DelegatoTesto([this](const QString& m) { lblMessage->setText(m); }, this);
    dbgrdDati->setItemDelegate(delegato_);
    dbgrdDati->verticalHeader()->hide();
    dbgrdDati->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbgrdDati->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    dbgrdDati->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdDati->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdDati->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    dbgrdDati->setWordWrap(false);
    dbgrdDati->horizontalHeader()->setHighlightSections(false);
    dbgrdDati->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics cella(dbgrdDati->font());
    const QFontMetrics testata(bold);
    const int margine = 2 * cella.horizontalAdvance(u' ') + 6;
    int larghezza = 0;
    for (int c = 0; c < kColonne; ++c) {
        // A surname, name or note of the longest length the operator can type.
        const int contenuto = editabile(c) ? cella.averageCharWidth() * (kMaxTesto + 1)
                              : c == Colonna::NumUte
                                  ? cella.horizontalAdvance(QStringLiteral("0000"))
                                  : cella.horizontalAdvance(u'X');
        const int w =
            std::max({twips(this, kLarghezze[c]),
                      testata.horizontalAdvance(intestazione(c)) + margine, contenuto + margine});
        dbgrdDati->setColumnWidth(c, w);
        larghezza += w;
    }
    const int bordo = 2 * dbgrdDati->frameWidth();
    dbgrdDati->setMinimumWidth(larghezza + bordo +
                               dbgrdDati->verticalScrollBar()->sizeHint().width());
    dbgrdDati->setMinimumHeight(dbgrdDati->horizontalHeader()->sizeHint().height() + bordo +
                                kRigheVisibili * dbgrdDati->verticalHeader()->defaultSectionSize());
    connect(dbgrdDati->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { lblMessage->clear(); });

    // The search frame: each box lists one column and yields the user number of its entry.
    FrameRicerca = new QGroupBox(L(u"Ricerca"), this);
    FrameRicerca->setObjectName(QStringLiteral("FrameRicerca"));
    listaCognome_ = new ListaRicerca(u"Cognome", this);
    listaNome_ = new ListaRicerca(u"Nome", this);
    auto casella = [this](const char* name, ListaRicerca* lista) {
        auto* box = new QComboBox(FrameRicerca);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // Sized for a full-length text, not by measuring every entry of a long list.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kMaxTesto + 2);
        box->setModel(lista);
        return box;
    };
    dbcmbCognome = casella("dbcmbCognome", listaCognome_);
    dbcmbNome = casella("dbcmbNome", listaNome_);
    lblCognome = new QLabel(L(u"Cognome:"), FrameRicerca);
    lblCognome->setObjectName(QStringLiteral("lblCognome"));
    lblCognome->setBuddy(dbcmbCognome);
    lblNome = new QLabel(L(u"Nome:"), FrameRicerca);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    lblNome->setBuddy(dbcmbNome);
    auto* ricerca = new QGridLayout(FrameRicerca);
    ricerca->addWidget(lblCognome, 0, 0);
    ricerca->addWidget(dbcmbCognome, 0, 1);
    ricerca->addWidget(lblNome, 1, 0);
    ricerca->addWidget(dbcmbNome, 1, 1);
    connect(dbcmbCognome, &QComboBox::currentIndexChanged, this, &FrmLstUtenti::cognomeScelto);
    connect(dbcmbNome, &QComboBox::currentIndexChanged, this, &FrmLstUtenti::nomeScelto);
    connect(dbcmbCognome, &QComboBox::editTextChanged, this,
            [this](const QString& text) { testoCercato(dbcmbCognome, text); });
    connect(dbcmbNome, &QComboBox::editTextChanged, this,
            [this](const QString& text) { testoCercato(dbcmbNome, text); });

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setFont(bold);
    QPalette rosso = lblMessage->palette();
    rosso.setColor(QPalette::WindowText, QColor(0xB0, 0, 0));
    lblMessage->setPalette(rosso);
    lblMessage->setMinimumWidth(testata.horizontalAdvance(L(u"MAX 15 car.!")) + margine);

    cmdChiudi = pulsante(this, u"&ANNULLA", "cmdChiudi");
    cmdSalva = pulsante(this, u"&SALVA", "cmdSalva");
    cmdScaTx = pulsante(this, u"AGGIORNA &UTENTI", "cmdScaTx");
    cmdStampa = pulsante(this, u"STAM&PA", "cmdStampa");
    cmdStampa->setEnabled(false);  // the printed list is not there yet
    cmdRicTx = pulsante(this, u"  &RICONOSCIMENTO                   TX", "cmdRicTx");
    // The caption's run of spaces is where it breaks into two lines on a narrow button.
    static const QRegularExpression aCapo(QStringLiteral(" {3,}"));
    cmdRicTx->setText(cmdRicTx->text().trimmed().replace(aCapo, QStringLiteral("\n")));
    cmdRicTx->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(cmdChiudi, &QPushButton::clicked, this, &FrmLstUtenti::cmdChiudi_Click);
    connect(cmdSalva, &QPushButton::clicked, this, &FrmLstUtenti::cmdSalva_Click);
    connect(cmdScaTx, &QPushButton::clicked, this, &FrmLstUtenti::cmdScaTx_Click);
    connect(cmdRicTx, &QPushButton::clicked, this, &FrmLstUtenti::cmdRicTx_Click);

    auto* pulsanti = new QGridLayout;
    pulsanti->addWidget(cmdRicTx, 0, 0, 2, 1);
    pulsanti->addWidget(cmdScaTx, 0, 1);
    pulsanti->addWidget(cmdStampa, 1, 1);
    pulsanti->addWidget(cmdSalva, 0, 2);
    pulsanti->addWidget(cmdChiudi, 1, 2);
    auto* sotto = new QHBoxLayout;
    sotto->addWidget(FrameRicerca);
    sotto->addWidget(lblMessage, 1, Qt::AlignCenter);
    sotto->addLayout(pulsanti);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgrdDati, 1);
    layout->addLayout(sotto);

    recognition_ = new TxRecognition(env_.unita, this);
    connect(recognition_, &TxRecognition::recognised, this, &FrmLstUtenti::showRecognisedUser);
    connect(recognition_, &TxRecognition::gaveUp, this, [this] { cmdRicTx->setEnabled(true); });

    Status s;
    registro_ = RegistroLavoro::apri(env_.paths, env_.chiave, &s);
    if (registro_) s = apriRecordset();
    if (!s) mostraErroreFile(s);
    sincronizza_ = true;
    dbcmbCognome->setCurrentIndex(-1);
    dbcmbNome->setCurrentIndex(-1);
    sincronizza_ = false;

    if (!env_.unita.Collegato()) {
        cmdScaTx->setEnabled(false);
        cmdRicTx->setEnabled(false);
    }
    // Without a working copy there is nothing for the update to rewrite.
    if (!registro_) cmdScaTx->setEnabled(false);
    new AggiornaUtenti(*this, env_);  // answers aggiornaUtentiRichiesto
}

FrmLstUtenti::~FrmLstUtenti() {
    recognition_->cancel();
    // The models read the record sets directly: they let go of them first.
    chiudiRecordset();
}

FrmLstUtenti* FrmLstUtenti::apri(Ambiente& env, QMainWindow* main) {
    for (FrmLstUtenti* open : main->findChildren<FrmLstUtenti*>()) {
        if (open->chiuso_) continue;  // closed, waiting to be deleted
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            sub->showNormal();
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        } else {
            open->showNormal();
            open->raise();
            open->activateWindow();
        }
        return open;
    }
    auto* frm = new FrmLstUtenti(env, main);
    if (auto* area = main->findChild<QMdiArea*>(QStringLiteral("mdiArea"))) {
        // The area ends where the status bars begin: its size is the free space.
        QMdiSubWindow* sub = area->addSubWindow(frm);
        sub->resize(sub->sizeHint());
        sub->move(std::max(0, (area->width() - sub->width()) / 3),
                  std::max(0, (area->height() - sub->height()) / 3));
        sub->show();
    } else {
        frm->setWindowFlag(Qt::Window);
        frm->setAttribute(Qt::WA_DeleteOnClose);
        frm->resize(frm->sizeHint());
        const QRect r = main->frameGeometry();
        const QStatusBar* bar = main->findChild<QStatusBar*>();
        const int libera = r.height() - (bar ? bar->height() : 0);
        frm->move(r.left() + std::max(0, (r.width() - frm->frameGeometry().width()) / 3),
                  r.top() + std::max(0, (libera - frm->frameGeometry().height()) / 3));
        frm->show();
    }
    return frm;
}

bool FrmLstUtenti::chiudiAperto(QMainWindow* main) {
    for (FrmLstUtenti* open : main->findChildren<FrmLstUtenti*>()) {
        if (open->chiuso_) continue;
        auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget());
        if (!(sub ? sub->close() : open->close())) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Record sets

Status FrmLstUtenti::apriRecordset() {
    Database& db = registro_->database();
    Status s;
    rsDati_ = db.OpenRecordset({kQueryDati}, RecordsetType::Dynaset, &s);
    if (s) rsCognome_ = db.OpenRecordset({kQueryCognomi}, RecordsetType::Snapshot, &s);
    if (s) rsNome_ = db.OpenRecordset({kQueryNomi}, RecordsetType::Snapshot, &s);
    griglia_->imposta(rsDati_.get());
    sincronizza_ = true;
    listaCognome_->imposta(rsCognome_.get());
    listaNome_->imposta(rsNome_.get());
    sincronizza_ = false;
    return s;
}

void FrmLstUtenti::chiudiRecordset() {
    griglia_->imposta(nullptr);
    sincronizza_ = true;
    listaCognome_->imposta(nullptr);
    listaNome_->imposta(nullptr);
    sincronizza_ = false;
    rsDati_.reset();
    rsCognome_.reset();
    rsNome_.reset();
}

FrmLstUtenti::Posizione FrmLstUtenti::posizione() const {
    Posizione p;
    const QModelIndex corrente = dbgrdDati->currentIndex();
    if (corrente.isValid()) {
        p.utente = griglia_->index(corrente.row(), Colonna::NumUte).data().toString();
        p.colonna = corrente.column();
    }
    const auto casella = [](const QComboBox* box) -> Casella {
        const int i = box->currentIndex();
        if (i >= 0 && box->currentText() == box->itemText(i))
            return {box->itemData(i, Qt::UserRole).toString(), {}};
        return {{}, box->currentText()};
    };
    p.cognome = casella(dbcmbCognome);
    p.nome = casella(dbcmbNome);
    return p;
}

void FrmLstUtenti::ripristina(const Posizione& p, bool griglia) {
    // The boxes stay on the user they showed; a user who left a list empties its box.
    const auto casella = [](QComboBox* box, ListaRicerca* lista, const Casella& c) {
        box->setCurrentIndex(c.numUte.isEmpty() ? -1 : lista->riga(c.numUte));
        if (c.numUte.isEmpty()) box->setEditText(c.testo);
    };
    sincronizza_ = true;
    casella(dbcmbCognome, listaCognome_, p.cognome);
    casella(dbcmbNome, listaNome_, p.nome);
    sincronizza_ = false;
    if (griglia && !p.utente.isEmpty()) vaiAUtente(p.utente, p.colonna);
}

void FrmLstUtenti::ricaricaDati() {
    if (!registro_) return;
    const Posizione p = posizione();
    Status s;
    griglia_->imposta(rsDati_.get(), [&] {
        if (rsDati_) s = rsDati_->Requery();
    });
    rileggiListe(true, true);
    ripristina(p, true);
    if (!s) mostraErroreFile(s);
}

void FrmLstUtenti::rileggiListe(bool cognomi, bool nomi) {
    sincronizza_ = true;
    if (cognomi) {
        listaCognome_->imposta(rsCognome_.get(), [this] {
            if (rsCognome_) rsCognome_->Requery();
        });
    }
    if (nomi) {
        listaNome_->imposta(rsNome_.get(), [this] {
            if (rsNome_) rsNome_->Requery();
        });
    }
    sincronizza_ = false;
}

bool FrmLstUtenti::scriviCella(int row, int campo, const QString& text) {
    if (!rsDati_ || campo < 0 || row < 0 || row >= rsDati_->RecordCount()) return false;
    if (rsDati_->value(row, campo) == text) return true;
    rsDati_->setAbsolutePosition(row);
    Status s = rsDati_->Edit();
    if (s) {
        rsDati_->SetField(rsDati_->FieldNames()[campo], text);
        s = rsDati_->Update();
    }
    if (!s) {
        rsDati_->CancelUpdate();
        mostraErroreFile(s);
        return false;
    }
    modificato_ = true;
    // The search list of the edited field follows the edit (a new surname is found, a cleared
    // one is gone); a note is in neither list.
    const QString& nome = rsDati_->FieldNames()[campo];
    const bool cognomi = nome.compare(u"Cognome", Qt::CaseInsensitive) == 0;
    const bool nomi = nome.compare(u"Nome", Qt::CaseInsensitive) == 0;
    if (cognomi || nomi) {
        const Posizione p = posizione();
        rileggiListe(cognomi, nomi);
        ripristina(p, false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Search

void FrmLstUtenti::cognomeScelto(int index) {
    if (sincronizza_ || index < 0 || !rsDati_ || rsDati_->RecordCount() == 0) return;
    const QString numUte = dbcmbCognome->itemData(index, Qt::UserRole).toString();
    mostraUtente(dbcmbNome, numUte);
}

void FrmLstUtenti::nomeScelto(int index) {
    if (sincronizza_ || index < 0 || !rsDati_ || rsDati_->RecordCount() == 0) return;
    const QString numUte = dbcmbNome->itemData(index, Qt::UserRole).toString();
    mostraUtente(dbcmbCognome, numUte);
}

void FrmLstUtenti::testoCercato(QComboBox* box, const QString& text) {
    // A text picked from the list is handled as the pick; a typed one that names an entry
    // (compared as the list sorts, without regard to case) counts as picking that entry.
    if (sincronizza_ || text.isEmpty()) return;
    const int corrente = box->currentIndex();
    if (corrente >= 0 && box->itemText(corrente) == text) return;
    const int trovato = box->findText(text, Qt::MatchFixedString);
    if (trovato < 0) return;
    if (box == dbcmbCognome)
        cognomeScelto(trovato);
    else
        nomeScelto(trovato);
}

void FrmLstUtenti::mostraUtente(QComboBox* other, const QString& numUte) {
    // The other box shows the same user; a user missing from its list (no surname, or no
    // name) empties it rather than leave another user's text there.
    ListaRicerca* lista = other == dbcmbCognome ? listaCognome_ : listaNome_;
    sincronizza_ = true;
    const int riga = lista->riga(numUte);
    other->setCurrentIndex(riga);
    if (riga < 0) other->clearEditText();
    sincronizza_ = false;
    const QModelIndex corrente = dbgrdDati->currentIndex();
    vaiAUtente(numUte, corrente.isValid() ? corrente.column() : int(Colonna::NumUte));
}

void FrmLstUtenti::vaiAUtente(const QString& numUte, int column) {
    // The number is a value to find among the rows, never part of a query.
    if (!rsDati_ || !rsDati_->FindFirst({{QStringLiteral("NumUte"), numUte}})) return;
    const QModelIndex index = griglia_->index(rsDati_->AbsolutePosition(), column);
    dbgrdDati->setCurrentIndex(index);
    dbgrdDati->scrollTo(index);
}

void FrmLstUtenti::vaiAColonna(int column) {
    const QModelIndex corrente = dbgrdDati->currentIndex();
    if (!corrente.isValid()) return;
    const QModelIndex index = griglia_->index(corrente.row(), column);
    dbgrdDati->setCurrentIndex(index);
    dbgrdDati->scrollTo(index);
}

// ---------------------------------------------------------------------------------------------
// Saving and closing

void FrmLstUtenti::confermaModifica() {
    if (QLineEdit* editor = delegato_->aperto()) {
        emit delegato_->commitData(editor);
        emit delegato_->closeEditor(editor);
    }
}

void FrmLstUtenti::mostraErroreFile(const Status& s) {
    // The first line of the table's "missing or damaged file" message, then the file and the
    // system's reason: the operator learns that nothing was written, and what to fix.
    const QString riga = L("File mancante o danneggiato!\r\nRieseguire l'installazione!")
                             .section(QStringLiteral("\r\n"), 0, 0);
    env_.messaggi.mostra(this, riga + QStringLiteral("\r\n") + s.detail(), Icona::Critica);
}

bool FrmLstUtenti::salva() {
    confermaModifica();
    if (!registro_) return true;
    const Posizione p = posizione();
    // The record sets belong to the database that the save closes.
    chiudiRecordset();
    const Status s = registro_->salva();
    if (s) {
        registro_.reset();
        return true;
    }
    // The registry is as it was and the working copy is open again: the window goes on
    // working on it, where it was. (If even that failed, the window is left without rows.)
    if (!registro_->aperto()) {
        registro_.reset();
        mostraErroreFile(s);
        return false;
    }
    apriRecordset();
    ripristina(p, true);
    mostraErroreFile(s);
    return false;
}

void FrmLstUtenti::scarta() {
    chiudiRecordset();
    if (registro_) registro_->scarta();
    registro_.reset();
}

void FrmLstUtenti::chiudiFinestra() {
    chiusuraDecisa_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmLstUtenti::cmdSalva_Click() {
    // Saved also when nothing changed: the registry and its backup are written again.
    if (salva()) chiudiFinestra();
}

void FrmLstUtenti::cmdChiudi_Click() {
    confermaModifica();
    if (modificato_ &&
        env_.messaggi.mostra(
            this, L("Attenzione: tutti i cambiamenti verranno annullati!\r\nContinuare ?"),
            Icona::Domanda, Pulsanti::SiNo) != Risposta::Si)
        return;
    scarta();
    chiudiFinestra();
}

void FrmLstUtenti::closeEvent(QCloseEvent* event) {
    if (!chiusuraDecisa_) {
        // The close box, or the main window closing.
        confermaModifica();
        if (modificato_) {
            switch (env_.messaggi.mostra(this, L(u"Salvare i cambiamenti alla lista utenti ?"),
                                         Icona::Domanda, Pulsanti::SiNoAnnulla)) {
                case Risposta::Si:
                    if (!salva()) {
                        event->ignore();
                        return;
                    }
                    break;
                case Risposta::No:
                    scarta();
                    break;
                default:
                    event->ignore();
                    return;
            }
        } else {
            scarta();
        }
    }
    recognition_->cancel();
    chiuso_ = true;
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// The user update and the transmitter recognition

void FrmLstUtenti::cmdScaTx_Click() {
    if (!env_.unita.Collegato()) {
        env_.messaggi.mostra(this, L("Non c'è nessun KVR220 collegato!\r\nImpossibile continuare!"),
                             Icona::Critica);
        return;
    }
    if (!registro_) return;
    confermaModifica();
    emit aggiornaUtentiRichiesto();
}

void FrmLstUtenti::cmdRicTx_Click() {
    // Only an event stored after the press counts.
    cmdRicTx->setEnabled(false);
    recognition_->start();
}

void FrmLstUtenti::showRecognisedUser(const QString& numUte) {
    if (rsDati_ && rsDati_->FindFirst({{QStringLiteral("NumUte"), numUte}})) {
        vaiAUtente(numUte, Colonna::NumUte);
    } else {
        env_.messaggi.mostra(
            this,
            L(u"Il numero utente ") + numUte +
                L(" non è ancora presente in anagrafica!\r\nSi consiglia di eseguire un 'AGGIORNAMENTO UTENTI'"),
            Icona::Informazione);
        vaiAColonna(Colonna::NumUte);
    }
    cmdRicTx->setEnabled(true);
}

}  // namespace kvr
