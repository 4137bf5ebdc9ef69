#include "registry/ui/frmlstutenti.h"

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
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "base/ui/stampareport.h"
#include "db/usertable.h"
#include "link/unitstate.h"
#include "registry/ui/userupdate.h"
#include "registry/ui/celltextdelegate.h"
#include "registry/userlistreport.h"

namespace kvr {

namespace {

using Colonna = FrmLstUtenti::Colonna;
constexpr int kColumns = UserGridModel::NumColonne;

// Widths the columns have at least, in twips; wider when the screen's font needs it.
constexpr int kColumnWidths[kColumns] = {1300, 600, 600, 600, 600, 2200, 2200, 2500, 1200};
constexpr int kVisibleRows = 16;

}  // namespace

FrmLstUtenti::FrmLstUtenti(Environment& env, QWidget* parent) : QWidget(parent), env_(env) {
    setObjectName(QStringLiteral("frmLstUtenti"));
    setWindowTitle(L(u"Lista Utenti"));

    dbgrdDati = new QTableView(this);
    dbgrdDati->setObjectName(QStringLiteral("dbgrdDati"));
    grid_ = new UserGridModel(this);
    connect(grid_, &UserGridModel::cellWritten, this, &FrmLstUtenti::cellWritten);
    connect(grid_, &UserGridModel::writeFailed, this, &FrmLstUtenti::showFileError);
    QFont bold = dbgrdDati->horizontalHeader()->font();
    bold.setBold(true);
    dbgrdDati->horizontalHeader()->setFont(bold);
    dbgrdDati->setModel(grid_);
    delegate_ = new CellTextDelegate(
        kMaxTesto, [this](const QString& m) { lblMessage->setText(m); }, this);
    dbgrdDati->setItemDelegate(delegate_);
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
    const QFontMetrics cell(dbgrdDati->font());
    const QFontMetrics headerFont(bold);
    const int margin = 2 * cell.horizontalAdvance(u' ') + 6;
    int width = 0;
    for (int c = 0; c < kColumns; ++c) {
        // A surname, name or note of the longest length the operator can type.
        const int content = UserGridModel::editable(c) ? cell.averageCharWidth() * (kMaxTesto + 1)
                            : c == Colonna::NumUte ? cell.horizontalAdvance(QStringLiteral("0000"))
                                                   : cell.horizontalAdvance(u'X');
        const int w = std::max({twips(this, kColumnWidths[c]),
                                headerFont.horizontalAdvance(UserGridModel::header(c)) + margin,
                                content + margin});
        dbgrdDati->setColumnWidth(c, w);
        width += w;
    }
    const int frame = 2 * dbgrdDati->frameWidth();
    dbgrdDati->setMinimumWidth(width + frame + dbgrdDati->verticalScrollBar()->sizeHint().width());
    dbgrdDati->setMinimumHeight(dbgrdDati->horizontalHeader()->sizeHint().height() + frame +
                                kVisibleRows * dbgrdDati->verticalHeader()->defaultSectionSize());
    // A move in the grid ends the message of the last cell; in consultation, the note that the
    // list cannot be changed stays.
    connect(dbgrdDati->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { lblMessage->setText(consultationNote()); });

    // The search frame: each box lists one column and yields the user number of its entry.
    FrameRicerca = new QGroupBox(L(u"Ricerca"), this);
    FrameRicerca->setObjectName(QStringLiteral("FrameRicerca"));
    surnameList_ = new SearchListModel(UserField::Cognome, this);
    nameList_ = new SearchListModel(UserField::Nome, this);
    auto makeBox = [this](const char* name, SearchListModel* list) {
        auto* box = new QComboBox(FrameRicerca);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // Sized for a full-length text, not by measuring every entry of a long list.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kMaxTesto + 2);
        box->setModel(list);
        return box;
    };
    dbcmbCognome = makeBox("dbcmbCognome", surnameList_);
    dbcmbNome = makeBox("dbcmbNome", nameList_);
    lblCognome = new QLabel(L(u"Cognome:"), FrameRicerca);
    lblCognome->setObjectName(QStringLiteral("lblCognome"));
    lblCognome->setBuddy(dbcmbCognome);
    lblNome = new QLabel(L(u"Nome:"), FrameRicerca);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    lblNome->setBuddy(dbcmbNome);
    auto* search = new QGridLayout(FrameRicerca);
    search->addWidget(lblCognome, 0, 0);
    search->addWidget(dbcmbCognome, 0, 1);
    search->addWidget(lblNome, 1, 0);
    search->addWidget(dbcmbNome, 1, 1);
    connect(dbcmbCognome, &QComboBox::currentIndexChanged, this, &FrmLstUtenti::surnamePicked);
    connect(dbcmbNome, &QComboBox::currentIndexChanged, this, &FrmLstUtenti::namePicked);
    connect(dbcmbCognome, &QComboBox::editTextChanged, this,
            [this](const QString& text) { textSearched(dbcmbCognome, text); });
    connect(dbcmbNome, &QComboBox::editTextChanged, this,
            [this](const QString& text) { textSearched(dbcmbNome, text); });

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setFont(bold);
    QPalette red = lblMessage->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0, 0));
    lblMessage->setPalette(red);
    lblMessage->setMinimumWidth(headerFont.horizontalAdvance(L(u"MAX 15 car.!")) + margin);
    // A longer notice wraps in the space between the search frame and the buttons instead of
    // widening the window.
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignCenter);

    cmdChiudi = captionedButton(this, u"&ANNULLA", "cmdChiudi");
    cmdSalva = captionedButton(this, u"&SALVA", "cmdSalva");
    cmdScaTx = captionedButton(this, u"AGGIORNA &UTENTI", "cmdScaTx");
    cmdStampa = captionedButton(this, u"STAM&PA", "cmdStampa");
    cmdRicTx = captionedButton(this, u"  &RICONOSCIMENTO                   TX", "cmdRicTx");
    // The caption's run of spaces is where it breaks into two lines on a narrow button.
    static const QRegularExpression lineBreak(QStringLiteral(" {3,}"));
    cmdRicTx->setText(cmdRicTx->text().trimmed().replace(lineBreak, QStringLiteral("\n")));
    cmdRicTx->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(cmdChiudi, &QPushButton::clicked, this, &FrmLstUtenti::cmdChiudi_Click);
    connect(cmdSalva, &QPushButton::clicked, this, &FrmLstUtenti::cmdSalva_Click);
    connect(cmdScaTx, &QPushButton::clicked, this, &FrmLstUtenti::cmdScaTx_Click);
    connect(cmdRicTx, &QPushButton::clicked, this, &FrmLstUtenti::cmdRicTx_Click);
    connect(cmdStampa, &QPushButton::clicked, this, &FrmLstUtenti::cmdStampa_Click);

    auto* buttons = new QGridLayout;
    buttons->addWidget(cmdRicTx, 0, 0, 2, 1);
    buttons->addWidget(cmdScaTx, 0, 1);
    buttons->addWidget(cmdStampa, 1, 1);
    buttons->addWidget(cmdSalva, 0, 2);
    buttons->addWidget(cmdChiudi, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FrameRicerca);
    bottom->addWidget(lblMessage, 1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgrdDati, 1);
    layout->addLayout(bottom);

    recognition_ = new TxRecognition(env_.unitState, this);
    connect(recognition_, &TxRecognition::recognised, this, &FrmLstUtenti::showRecognisedUser);
    connect(recognition_, &TxRecognition::countdown, this, [this](int seconds) {
        lblMessage->setText(L(u"Azionare ora il trasmettitore (%1 s)").arg(seconds));
    });
    connect(recognition_, &TxRecognition::gaveUp, this, [this] {
        lblMessage->setText(L(u"Nessun evento ricevuto dal KVR220."));
        cmdRicTx->setEnabled(true);
    });

    Status s;
    working_ = WorkingRegistry::open(env_.paths, env_.key, &s);
    if (working_) s = openRecordsets();
    if (!s) showFileError(s);
    updateEmptyHint();
    syncing_ = true;
    dbcmbCognome->setCurrentIndex(-1);
    dbcmbNome->setCurrentIndex(-1);
    syncing_ = false;

    if (!env_.unitState.Collegato()) {
        cmdScaTx->setEnabled(false);
        cmdRicTx->setEnabled(false);
    }
    // Without a working copy there is nothing for the update to rewrite.
    if (!working_) cmdScaTx->setEnabled(false);
    if (env_.paths.consultation()) {
        // A folder opened for consultation: the list is searched and printed, never changed.
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + L(u"Sola consultazione"));
        dbgrdDati->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (QPushButton* b : {cmdSalva, cmdScaTx, cmdRicTx}) b->setEnabled(false);
        lblMessage->setText(consultationNote());
    }
    auto* update = new UserUpdate(
        *this, env_, [this] { return working_ ? &working_->database() : nullptr; },
        [this] {
            reloadData();
            setModified();
        });
    connect(this, &FrmLstUtenti::userUpdateRequested, update, &UserUpdate::start);
}

FrmLstUtenti::~FrmLstUtenti() {
    recognition_->cancel();
    // The models read the record sets directly: they let go of them first.
    closeRecordsets();
}

FrmLstUtenti* FrmLstUtenti::open(Environment& env, QMainWindow* main) {
    for (FrmLstUtenti* open : main->findChildren<FrmLstUtenti*>()) {
        if (open->closed_) continue;  // closed, waiting to be deleted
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
        const int freeHeight = r.height() - (bar ? bar->height() : 0);
        frm->move(r.left() + std::max(0, (r.width() - frm->frameGeometry().width()) / 3),
                  r.top() + std::max(0, (freeHeight - frm->frameGeometry().height()) / 3));
        frm->show();
    }
    return frm;
}

bool FrmLstUtenti::closeOpen(QMainWindow* main) {
    for (FrmLstUtenti* open : main->findChildren<FrmLstUtenti*>()) {
        if (open->closed_) continue;
        auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget());
        if (!(sub ? sub->close() : open->close())) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Record sets

Status FrmLstUtenti::openRecordsets() {
    Database& db = working_->database();
    Status s;
    rsData_ = db.OpenRecordset(usersQuery(UserOrder::Number), RecordsetType::Dynaset, &s);
    if (s)
        rsSurnames_ = db.OpenRecordset(usersQuery(UserOrder::Surname), RecordsetType::Snapshot, &s);
    if (s) rsNames_ = db.OpenRecordset(usersQuery(UserOrder::Name), RecordsetType::Snapshot, &s);
    grid_->setRecordset(rsData_.get());
    syncing_ = true;
    surnameList_->setRecordset(rsSurnames_.get());
    nameList_->setRecordset(rsNames_.get());
    syncing_ = false;
    return s;
}

void FrmLstUtenti::closeRecordsets() {
    grid_->setRecordset(nullptr);
    syncing_ = true;
    surnameList_->setRecordset(nullptr);
    nameList_->setRecordset(nullptr);
    syncing_ = false;
    rsData_.reset();
    rsSurnames_.reset();
    rsNames_.reset();
}

FrmLstUtenti::Position FrmLstUtenti::position() const {
    Position p;
    const QModelIndex current = dbgrdDati->currentIndex();
    if (current.isValid()) {
        p.user = grid_->index(current.row(), Colonna::NumUte).data().toString();
        p.column = current.column();
    }
    const auto stateOf = [](const QComboBox* box) -> BoxState {
        const int i = box->currentIndex();
        if (i >= 0 && box->currentText() == box->itemText(i))
            return {box->itemData(i, Qt::UserRole).toString(), {}};
        return {{}, box->currentText()};
    };
    p.surname = stateOf(dbcmbCognome);
    p.name = stateOf(dbcmbNome);
    return p;
}

void FrmLstUtenti::restore(const Position& p, bool grid) {
    // The boxes stay on the user they showed; a user who left a list empties its box.
    const auto restoreBox = [](QComboBox* box, SearchListModel* list, const BoxState& c) {
        box->setCurrentIndex(c.numUte.isEmpty() ? -1 : list->rowOf(c.numUte));
        if (c.numUte.isEmpty()) box->setEditText(c.text);
    };
    syncing_ = true;
    restoreBox(dbcmbCognome, surnameList_, p.surname);
    restoreBox(dbcmbNome, nameList_, p.name);
    syncing_ = false;
    if (grid && !p.user.isEmpty()) goToUser(p.user, p.column);
}

void FrmLstUtenti::reloadData() {
    if (!working_) return;
    const Position p = position();
    Status s;
    grid_->setRecordset(rsData_.get(), [&] {
        if (rsData_) s = rsData_->Requery();
    });
    requeryLists(true, true);
    restore(p, true);
    if (!s) showFileError(s);
    updateEmptyHint();
}

QString FrmLstUtenti::consultationNote() const {
    return env_.paths.consultation()
               ? L(u"Sola consultazione: la lista utenti non può essere modificata.")
               : QString();
}

void FrmLstUtenti::updateEmptyHint() {
    // A registry of a first start holds nobody: the users come from the unit.
    const QString hint = L(u"Nessun utente in anagrafica: AGGIORNA UTENTI li legge dal KVR220.");
    if (working_ && grid_->rowCount() == 0)
        lblMessage->setText(hint);
    else if (lblMessage->text() == hint)
        lblMessage->clear();
}

void FrmLstUtenti::requeryLists(bool surnames, bool names) {
    // The lists are only read; a failure to read the working copy is told by the grid's reads
    // and writes, which the operator acts on.
    syncing_ = true;
    if (surnames) {
        surnameList_->setRecordset(rsSurnames_.get(), [this] {
            if (rsSurnames_) (void)rsSurnames_->Requery();
        });
    }
    if (names) {
        nameList_->setRecordset(rsNames_.get(), [this] {
            if (rsNames_) (void)rsNames_->Requery();
        });
    }
    syncing_ = false;
}

void FrmLstUtenti::cellWritten(const QString& field) {
    modified_ = true;
    // The search list of the edited field follows the edit (a new surname is found, a cleared
    // one is gone); a note is in neither list.
    const bool surnames =
        field.compare(userFieldName(UserField::Cognome), Qt::CaseInsensitive) == 0;
    const bool names = field.compare(userFieldName(UserField::Nome), Qt::CaseInsensitive) == 0;
    if (surnames || names) {
        const Position p = position();
        requeryLists(surnames, names);
        restore(p, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Search

void FrmLstUtenti::surnamePicked(int index) {
    if (syncing_ || index < 0 || !rsData_ || rsData_->RecordCount() == 0) return;
    const QString numUte = dbcmbCognome->itemData(index, Qt::UserRole).toString();
    showUser(dbcmbNome, numUte);
}

void FrmLstUtenti::namePicked(int index) {
    if (syncing_ || index < 0 || !rsData_ || rsData_->RecordCount() == 0) return;
    const QString numUte = dbcmbNome->itemData(index, Qt::UserRole).toString();
    showUser(dbcmbCognome, numUte);
}

void FrmLstUtenti::textSearched(QComboBox* box, const QString& text) {
    // A text picked from the list is handled as the pick; a typed one that names an entry
    // (compared as the list sorts, without regard to case) counts as picking that entry.
    if (syncing_ || text.isEmpty()) return;
    const int current = box->currentIndex();
    if (current >= 0 && box->itemText(current) == text) return;
    const int found = box->findText(text, Qt::MatchFixedString);
    if (found < 0) return;
    if (box == dbcmbCognome)
        surnamePicked(found);
    else
        namePicked(found);
}

void FrmLstUtenti::showUser(QComboBox* other, const QString& numUte) {
    // The other box shows the same user; a user missing from its list (no surname, or no
    // name) empties it rather than leave another user's text there.
    SearchListModel* list = other == dbcmbCognome ? surnameList_ : nameList_;
    syncing_ = true;
    const int row = list->rowOf(numUte);
    other->setCurrentIndex(row);
    if (row < 0) other->clearEditText();
    syncing_ = false;
    const QModelIndex current = dbgrdDati->currentIndex();
    goToUser(numUte, current.isValid() ? current.column() : int(Colonna::NumUte));
}

void FrmLstUtenti::goToUser(const QString& numUte, int column) {
    // The number is a value to find among the rows, never part of a query.
    if (!rsData_ || !rsData_->FindFirst(userNumber(numUte))) return;
    const QModelIndex index = grid_->index(rsData_->AbsolutePosition(), column);
    dbgrdDati->setCurrentIndex(index);
    dbgrdDati->scrollTo(index);
}

void FrmLstUtenti::goToColumn(int column) {
    const QModelIndex current = dbgrdDati->currentIndex();
    if (!current.isValid()) return;
    const QModelIndex index = grid_->index(current.row(), column);
    dbgrdDati->setCurrentIndex(index);
    dbgrdDati->scrollTo(index);
}

// ---------------------------------------------------------------------------------------------
// Saving and closing

void FrmLstUtenti::commitEdit() {
    delegate_->commitOpenEditor();
}

void FrmLstUtenti::showFileError(const Status& s) {
    // The file and the system's reason: the operator learns that nothing was written, and what
    // to fix.
    env_.messages.show(this, damagedFileMessage(s.detail()), Icon::Critical);
}

bool FrmLstUtenti::save() {
    commitEdit();
    if (!working_) return true;
    // Another program (a second copy of this one, kvr220-cli users pull) has replaced the
    // registry since this window took its copy: replacing it again loses what that one wrote.
    if (working_->registryChanged() &&
        env_.messages.show(
            this,
            L("L'anagrafica è stata modificata da un altro programma dopo l'apertura di questa finestra.\r\nSalvando, quelle modifiche andranno perse.\r\nSostituirla comunque ?"),
            Icon::Exclamation, Buttons::YesNo) != Answer::Yes)
        return false;
    const Position p = position();
    // The record sets belong to the database that the save closes.
    closeRecordsets();
    const Status s = working_->salva();
    if (s) {
        working_.reset();
        return true;
    }
    // The registry is as it was and the working copy is open again: the window goes on
    // working on it, where it was. (If even that failed, the window is left without rows.)
    if (!working_->aperto()) {
        working_.reset();
        showFileError(s);
        return false;
    }
    // The save's failure is the one to tell.
    (void)openRecordsets();
    restore(p, true);
    showFileError(s);
    return false;
}

void FrmLstUtenti::discard() {
    closeRecordsets();
    if (working_) working_->scarta();
    working_.reset();
}

void FrmLstUtenti::closeWindow() {
    closeDecided_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmLstUtenti::cmdSalva_Click() {
    // Saved also when nothing changed: the registry and its backup are written again.
    if (save()) closeWindow();
}

void FrmLstUtenti::cmdChiudi_Click() {
    commitEdit();
    if (modified_ &&
        env_.messages.show(
            this, L("Attenzione: tutti i cambiamenti verranno annullati!\r\nContinuare ?"),
            Icon::Question, Buttons::YesNo) != Answer::Yes)
        return;
    discard();
    closeWindow();
}

void FrmLstUtenti::closeEvent(QCloseEvent* event) {
    if (!closeDecided_) {
        // The close box, or the main window closing.
        commitEdit();
        if (modified_) {
            switch (env_.messages.show(this, L(u"Salvare i cambiamenti alla lista utenti ?"),
                                         Icon::Question, Buttons::YesNoCancel)) {
                case Answer::Yes:
                    if (!save()) {
                        event->ignore();
                        return;
                    }
                    break;
                case Answer::No:
                    discard();
                    break;
                default:
                    event->ignore();
                    return;
            }
        } else {
            discard();
        }
    }
    recognition_->cancel();
    closed_ = true;
    event->accept();
}

void FrmLstUtenti::cmdStampa_Click() {
    commitEdit();
    (void)printerPresent(env_, this);
    if (!working_) return;
    Status s;
    std::vector<UserRow> rows = readUsers(working_->database(), UserOrder::Number, &s);
    if (!s) return showFileError(s);
    if (rows.empty()) return;
    const UserReportTexts texts = UserReportTexts::current();
    const int count = int(rows.size());
    cmdStampa->setEnabled(false);
    printReport(
        env_, this, texts.title, count,
        [texts, rows = std::move(rows)](ReportDevice& d, ReportControl& control) {
            return layUserReport(d, texts, rows, control);
        },
        [this](bool) { cmdStampa->setEnabled(true); });
}

// ---------------------------------------------------------------------------------------------
// The user update and the transmitter recognition

void FrmLstUtenti::cmdScaTx_Click() {
    if (!env_.unitState.Collegato()) {
        env_.messages.show(this, L("Non c'è nessun KVR220 collegato!\r\nImpossibile continuare!"),
                             Icon::Critical);
        return;
    }
    if (!working_) return;
    commitEdit();
    emit userUpdateRequested();
}

void FrmLstUtenti::cmdRicTx_Click() {
    // Only an event stored after the press counts.
    cmdRicTx->setEnabled(false);
    recognition_->start();
}

void FrmLstUtenti::showRecognisedUser(const QString& numUte) {
    lblMessage->clear();
    if (rsData_ && rsData_->FindFirst(userNumber(numUte))) {
        goToUser(numUte, Colonna::NumUte);
    } else {
        env_.messages.show(
            this,
            L(u"Il numero utente ") + numUte +
                L(" non è ancora presente in anagrafica!\r\nSi consiglia di eseguire un 'AGGIORNAMENTO UTENTI'"),
            Icon::Information);
        goToColumn(Colonna::NumUte);
    }
    cmdRicTx->setEnabled(true);
}

}  // namespace kvr
