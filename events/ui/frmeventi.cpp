#include "events/ui/frmeventi.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/fileops.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/routines.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "base/ui/savefile.h"
#include "base/workfiles.h"
#include "events/resultgridmodel.h"
#include "events/searchresult.h"
#include "events/ui/backgroundjob.h"
#include "events/ui/eventwindow.h"
#include "events/ui/frmricercapr.h"
#include "events/ui/stampaeventi.h"
#include "events/userdirectory.h"

namespace kvr {

namespace {

constexpr int kVisibleRows = 15;
// The longest text each grid column holds, for its width: a number, a surname and a first name
// of the longest length the editor lets the operator type, a flag, a channel, a date, a time.
const QString kLongest[kResultColumns] = {
    QStringLiteral("00000"),      QString(16, u'W'),         QString(16, u'W'),
    QStringLiteral("X"),          QStringLiteral("D"),       QStringLiteral("X"),
    QStringLiteral("00/00/0000"), QStringLiteral("00:00:00")};

QString quando(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The save dialog of the export, the system's own.
QString saveDialog(QWidget* parent, const QStringList& filters, int* chosen) {
    return chooseFileToSave(parent, {}, {}, filters, chosen);
}

}  // namespace

FrmEventi::FrmEventi(Environment& env, QWidget* parent)
    : QWidget(parent),
      env_(env),
      users_(std::make_unique<UserDirectory>(env.paths, env.key)),
      resultFile_(newWorkFile(env.paths, WorkFileKind::SearchResult)),
      grid_(new ResultGridModel(this)),
      job_(new BackgroundJob(this)) {
    setObjectName(QStringLiteral("frmEventi"));
    setWindowTitle(L(u"Ricerca Eventi"));
    ComDial = saveDialog;
    buildCriteria();
    buildGrid();

    cmdRicerca = captionedButton(this, u"&RICERCA", "cmdRicerca");
    cmdStampa = captionedButton(this, u"STAM&PA", "cmdStampa");
    cmdToExcel = captionedButton(this, u"ESPORTA IN &EXCEL", "cmdToExcel");
    cmdChiudi = captionedButton(this, u"&CHIUDI", "cmdChiudi");
    connect(cmdRicerca, &QPushButton::clicked, this, &FrmEventi::cmdRicerca_Click);
    connect(cmdStampa, &QPushButton::clicked, this, &FrmEventi::cmdStampa_Click);
    connect(cmdToExcel, &QPushButton::clicked, this, &FrmEventi::cmdToExcel_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &FrmEventi::cmdChiudi_Click);
    // Return in a box of the criteria searches, as the default button says.
    cmdRicerca->setDefault(true);
    for (QLineEdit* box : {txtDataOrig, txtDataFine, txtOraIn, txtOraFine})
        connect(box, &QLineEdit::returnPressed, this, &FrmEventi::cmdRicerca_Click);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdRicerca, cmdStampa, cmdToExcel, cmdChiudi}) buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(FrameRic);
    top->addStretch();
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgrdDati, 1);

    if (Status s = users_->open(); !s)
        env_.messages.show(parent, damagedFileMessage(s.detail()), Icon::Critical);
    fillUserLists();
    if (Status s = resetResultFile(env_.paths, env_.key, resultFile_); !s)
        showFileNotWritten(env_.messages, parent, resultFile_, s.detail());

    const QString today = quando(env_.now().date());
    txtDataOrig->setText(today);
    txtDataFine->setText(today);
    txtOraIn->setText(QStringLiteral("06:00:00"));
    txtOraFine->setText(QStringLiteral("23:00:00"));
    cmbUtenti->setCurrentIndex(0);
    cmbCanali->setCurrentIndex(0);
}

FrmEventi::~FrmEventi() {
    release();
    dbgrdDati->setModel(nullptr);
}

void FrmEventi::release() {
    // A search still running stops (within a few milliseconds) and is waited for: it reads the
    // user directory and writes the result file.
    closed_ = true;
    job_->cancel();
    job_->wait();
    if (objRicercaPr_) objRicercaPr_->chiudi();
    grid_->setReader(nullptr);
    users_->close();
    (void)removeFile(resultFile_);
}

FrmEventi* FrmEventi::open(Environment& env, QMainWindow* main) {
    FrmEventi* frm = nullptr;
    for (FrmEventi* f : main->findChildren<FrmEventi*>())
        if (!f->closed_) frm = f;
    const bool isNew = !frm;
    if (isNew) frm = new FrmEventi(env, main);
    showEventWindow(main, frm, isNew);
    return frm;
}

void FrmEventi::buildCriteria() {
    FrameRic = new QGroupBox(L(u"Parametri di ricerca"), this);
    FrameRic->setObjectName(QStringLiteral("FrameRic"));
    const auto textBox = [this](const char* name, const QString& sample) {
        auto* box = new QLineEdit(FrameRic);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(sample + QStringLiteral("00")) +
                             12);
        return box;
    };
    txtDataOrig = textBox("txtDataOrig", QStringLiteral("00/00/0000"));
    txtDataFine = textBox("txtDataFine", QStringLiteral("00/00/0000"));
    txtOraIn = textBox("txtOraIn", QStringLiteral("00:00:00"));
    txtOraFine = textBox("txtOraFine", QStringLiteral("00:00:00"));

    const auto list = [this](const char* name, bool editable) {
        auto* box = new QComboBox(FrameRic);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(editable);
        if (editable) box->setInsertPolicy(QComboBox::NoInsert);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(16);
        return box;
    };
    dbcmbNumUte = list("dbcmbNumUte", true);
    dbcmbCognome = list("dbcmbCognome", true);
    dbcmbNome = list("dbcmbNome", true);
    cmbUtenti = list("cmbUtenti", false);
    cmbCanali = list("cmbCanali", false);
    for (QComboBox* box : {cmbUtenti, cmbCanali})
        box->addItems({L(u"Tutti"), L(u"Solo abilitati"), L(u"Solo disabilitati")});
    for (QComboBox* box : {dbcmbNumUte, dbcmbCognome, dbcmbNome}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { userBoxChanged(box); });
        connect(box, &QComboBox::editTextChanged, this, [this, box] { userBoxChanged(box); });
    }

    const auto label = [this](const char* name, QStringView key, QWidget* buddy) {
        auto* l = new QLabel(L(key), FrameRic);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        buddy->setAccessibleName(l->text());
        return l;
    };
    lblDataOrig = label("lblDataOrig", u"Dalla data:", txtDataOrig);
    lblDataFine = label("lblDataFine", u"alla data:", txtDataFine);
    lblOraPart = label("lblOraPart", u"Ora inizio:", txtOraIn);
    lblOraFine = label("lblOraFine", u"ora fine:", txtOraFine);
    lblNumUte = label("lblNumUte", u"Numero utente:", dbcmbNumUte);
    lblCognome = label("lblCognome", u"Cognome:", dbcmbCognome);
    lblNome = label("lblNome", u"Nome:", dbcmbNome);
    lblUtenti = label("lblUtenti", u"Utenti:", cmbUtenti);
    lblCanali = label("lblCanali", u"Canali:", cmbCanali);

    auto* grid = new QGridLayout(FrameRic);
    const QList<QList<QWidget*>> rows = {{lblDataOrig, txtDataOrig, lblDataFine, txtDataFine},
                                         {lblOraPart, txtOraIn, lblOraFine, txtOraFine},
                                         {lblNumUte, dbcmbNumUte, lblUtenti, cmbUtenti},
                                         {lblCognome, dbcmbCognome, lblCanali, cmbCanali},
                                         {lblNome, dbcmbNome}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) grid->addWidget(rows[r][c], r, c);
    grid->setColumnMinimumWidth(2, fontMetrics().averageCharWidth() * 2);
}

void FrmEventi::buildGrid() {
    dbgrdDati = new QTableView(this);
    dbgrdDati->setObjectName(QStringLiteral("dbgrdDati"));
    dbgrdDati->setAccessibleName(TogliAmpersand(windowTitle()));
    dbgrdDati->setModel(grid_);
    setUpEventGrid(dbgrdDati, QList<QString>(std::begin(kLongest), std::end(kLongest)), {},
                   kVisibleRows);
    dbgrdDati->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = dbgrdDati->horizontalHeader();
    header->setStretchLastSection(true);
    // A click on a heading sorts the grid by that column, a second click the other way, a third
    // back to the search's time order; the result file, and so the printout and the export,
    // keep the time order. The grid starts in that order.
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    dbgrdDati->setSortingEnabled(true);
    // The event that was current stays in sight in its new place.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] {
        if (dbgrdDati->currentIndex().isValid()) dbgrdDati->scrollTo(dbgrdDati->currentIndex());
    });
    connect(grid_, &ResultGridModel::readFailed, this, [this](const Status& s) {
        env_.messages.show(this, damagedFileMessage(s.detail()), Icon::Critical);
    });
}

void FrmEventi::fillUserLists() {
    syncing_ = true;
    const auto fill = [](QComboBox* box, const std::vector<UserDirectory::Entry>& entries) {
        box->clear();
        for (const UserDirectory::Entry& e : entries) box->addItem(e.text, e.numUte);
        box->setCurrentIndex(-1);
        box->clearEditText();
    };
    fill(dbcmbNumUte, users_->numeri());
    fill(dbcmbCognome, users_->cognomi());
    fill(dbcmbNome, users_->nomi());
    syncing_ = false;
}

// ---------------------------------------------------------------------------------------------
// The three user lists

std::optional<QString> FrmEventi::userOf(const QComboBox* box) const {
    const QString text = box->currentText();
    if (text.isEmpty()) return std::nullopt;
    // The entry chosen (of two users of one surname, the one picked), else the first entry of
    // that text, case not minded, as the lists sort.
    int i = box->currentIndex();
    if (i < 0 || box->itemText(i) != text) i = box->findText(text, Qt::MatchFixedString);
    if (i < 0) return std::nullopt;
    return box->itemData(i).toString();
}

void FrmEventi::userBoxChanged(QComboBox* box) {
    if (syncing_) return;
    const std::optional<QString> user = userOf(box);
    syncing_ = true;
    for (QComboBox* other : {dbcmbNumUte, dbcmbCognome, dbcmbNome}) {
        if (other == box) continue;
        // A user missing from a list (no surname, no first name) empties it rather than leave
        // another user's text there.
        const int row = user ? other->findData(*user) : -1;
        other->setCurrentIndex(row);
        if (row < 0) other->clearEditText();
    }
    syncing_ = false;
}

SearchCriteria FrmEventi::criteri() const {
    SearchCriteria c;
    c.dataOrig = txtDataOrig->text();
    c.dataFine = txtDataFine->text();
    c.oraIn = txtOraIn->text();
    c.oraFine = txtOraFine->text();
    c.utenti = FiltroAbilitazione(std::max(0, cmbUtenti->currentIndex()));
    c.canali = FiltroAbilitazione(std::max(0, cmbCanali->currentIndex()));
    // The lists show one user; the first that holds a text says which.
    if (!dbcmbNumUte->currentText().isEmpty()) {
        // A number typed is checked as typed.
        c.numUte = userOf(dbcmbNumUte).value_or(dbcmbNumUte->currentText());
    } else {
        for (const QComboBox* box : {dbcmbCognome, dbcmbNome}) {
            if (box->currentText().isEmpty()) continue;
            const std::optional<QString> user = userOf(box);
            c.numUte = user.value_or(QString());
            c.nominativoIgnoto = !user;
            break;
        }
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Search

bool FrmEventi::busy() const {
    return job_->running();
}

void FrmEventi::waitForJob() {
    job_->wait();
}

void FrmEventi::cmdRicerca_Click() {
    if (busy()) return;
    const SearchCriteria criteria = criteri();
    if (const std::optional<CriteriaProblem> problem = checkCriteria(criteria, *users_)) {
        QLineEdit* boxes[] = {txtDataOrig, txtDataFine, txtOraIn, txtOraFine};
        if (problem->field != CriteriaProblem::Utente) {
            QLineEdit* box = boxes[problem->field];
            box->setFocus();
            box->selectAll();
        }
        env_.messages.show(this, problem->message, Icon::Exclamation);
        return;
    }
    searched_ = criteria;
    // The grid lets go of the result file, which the search makes afresh.
    grid_->setReader(nullptr);
    showProgress(L(u"Ricerca in corso"), true);
    objRicercaPr_->lblGiorno->setText(L(u"Giorno: "));

    auto outcome = std::make_shared<SearchOutcome>();
    const SearchCallbacks callbacks{
        [this](const SearchProgress& p) {
            job_->publish([this, p] {
                if (!objRicercaPr_) return;
                objRicercaPr_->lblGiorno->setText(L(u"Giorno: ") + p.day);
                objRicercaPr_->prgBarRic->setRange(0, std::max(p.dayCount, 1));
                objRicercaPr_->prgBarRic->setValue(p.dayIndex);
            });
        },
        [this] { return job_->cancelled(); }};
    const AppPaths paths = env_.paths;
    const DbKey key = env_.key;
    const UserDirectory* users = users_.get();
    const QString resultFile = resultFile_;
    job_->start([=] { *outcome = runSearch(paths, key, criteria, *users, resultFile, callbacks); },
                [this, outcome] { searchDone(*outcome); });
}

void FrmEventi::objRicercaPr_Annulla() {
    job_->cancel();
}

void FrmEventi::searchDone(const SearchOutcome& outcome) {
    if (closed_) return;
    showResult();
    endJob();
    if (!outcome.status) {
        showFileNotWritten(env_.messages, this, resultFile_, outcome.status.detail());
    } else if (!outcome.unreadable.isEmpty()) {
        // The days that could be read are in the grid; these were skipped, left as they are.
        QStringList files;
        for (const QString& f : outcome.unreadable) files << QDir::toNativeSeparators(f);
        env_.messages.show(this, damagedFileMessage(files.join(QStringLiteral("\r\n"))),
                             Icon::Critical);
    }
    emit lavoroConcluso();
}

void FrmEventi::showResult() {
    Status s;
    auto reader = ResultReader::open(resultFile_, env_.key, &s);
    grid_->setReader(std::move(reader));
    if (!s) {
        env_.messages.show(this, damagedFileMessage(s.detail()), Icon::Critical);
        return;
    }
    if (grid_->hasRows()) {
        dbgrdDati->setCurrentIndex(grid_->index(0, 0));
        dbgrdDati->scrollToTop();
    }
}

void FrmEventi::showProgress(const QString& caption, bool cancellable) {
    // Not a child of this window, which is disabled while it is shown: a child of the main
    // window that holds this one, or a window of its own.
    objRicercaPr_ = new FrmRicercapr(isWindow() ? nullptr : window());
    objRicercaPr_->setWindowTitle(caption);
    objRicercaPr_->cmdAnnulla->setHidden(!cancellable);
    connect(objRicercaPr_, &FrmRicercapr::Annulla, this, &FrmEventi::objRicercaPr_Annulla);
    // Disabling moves the focus away; it comes back where it was when the job ends.
    focusBefore_ = focusWidget();
    setEnabled(false);
    objRicercaPr_->showOver(this);
}

void FrmEventi::endJob() {
    if (objRicercaPr_) objRicercaPr_->chiudi();
    objRicercaPr_ = nullptr;
    setEnabled(true);
    if (focusBefore_) focusBefore_->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Export

void FrmEventi::cmdToExcel_Click() {
    if (busy()) return;
    if (!grid_->hasRows()) {
        env_.messages.show(this, L(u"Nessun evento disponibile"), Icon::Information);
        return;
    }
    QString workbook = L(u"Cartella di lavoro Microsoft Excel (*.xls)");
    workbook.replace(QStringLiteral("(*.xls)"), QStringLiteral("(*.xlsx)"));
    const QStringList filters = {workbook, L(u"Valori separati da virgole (*.csv)")};
    int chosen = 0;
    QString path = ComDial(this, filters, &chosen);
    if (path.isEmpty()) return;
    // The name's own extension decides; a name without one takes the filter's.
    std::optional<FormatoEsportazione> format = formatOfName(path);
    if (!format) {
        format = chosen == 1 ? FormatoEsportazione::Csv : FormatoEsportazione::Xlsx;
        path +=
            *format == FormatoEsportazione::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    }
    // A result a workbook cannot hold is told now, not once every row has been written.
    if (!resultFits(*format)) return;
    if (!replaceConfirmed(env_.messages, this, path)) return;

    showProgress(*format == FormatoEsportazione::Xlsx ? L(u"Creazione file Excel")
                                                      : L(u"Esportazione in corso"),
                 false);
    objRicercaPr_->lblGiorno->setText(L(u"Record") + u':');
    const ExportCallbacks callbacks{
        [this](qint64 written, qint64 total) {
            job_->publish([this, written, total] {
                if (!objRicercaPr_) return;
                objRicercaPr_->setWindowTitle(L(u"Esportazione in corso"));
                objRicercaPr_->prgBarRic->setRange(0, int(std::max<qint64>(total, 1)));
                objRicercaPr_->prgBarRic->setValue(int(written));
                objRicercaPr_->lblGiorno->setText(
                    L(u"Record") + u':' + (written ? u' ' + QString::number(written) : QString()));
            });
        },
        [this] { return job_->cancelled(); }};
    const ExportTexts texts{L(u"Eventi"), resultHeadings()};
    const QString resultFile = resultFile_;
    const DbKey key = env_.key;
    const FormatoEsportazione f = *format;
    auto status = std::make_shared<Status>();
    job_->start([=] { *status = exportResult(resultFile, key, path, f, texts, callbacks); },
                [this, status] { exportDone(*status); });
}

bool FrmEventi::resultFits(FormatoEsportazione format) {
    Status s;
    const std::unique_ptr<ResultReader> reader = ResultReader::open(resultFile_, env_.key, &s);
    // A result that cannot be read is the export's to tell.
    if (!reader || rowsFit(format, reader->count())) return true;
    env_.messages.show(this, tooManyRowsMessage(reader->count()), Icon::Exclamation);
    return false;
}

void FrmEventi::exportDone(const Status& status) {
    if (closed_) return;
    endJob();
    // No message after an export that went well.
    if (!status && status.code() != Code::Cancelled) {
        if (status.code() == Code::File && !status.file().isEmpty())
            showFileNotWritten(env_.messages, this, status.file(), status.reason());
        else
            env_.messages.show(this, damagedFileMessage(status.detail()), Icon::Critical);
    }
    emit lavoroConcluso();
}

// ---------------------------------------------------------------------------------------------
// Printing and closing

void FrmEventi::cmdStampa_Click() {
    if (!busy()) printResult();
}

void FrmEventi::printResult() {
    // The window stays disabled while the report reads the result file, so that no new search
    // remakes the file under it.
    setEnabled(false);
    const QStringList criteria = searchCriteriaLines(searched_, *users_);
    printSearchResult(env_, this, resultFile_, criteria, [w = QPointer<FrmEventi>(this)](bool) {
        if (w) w->setEnabled(true);
    });
}

void FrmEventi::cmdChiudi_Click() {
    closeEventWindow(this);
}

void FrmEventi::closeEvent(QCloseEvent* event) {
    release();
    event->accept();
}

}  // namespace kvr
