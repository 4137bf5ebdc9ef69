#pragma once
// The event search: a range of days, a time window that applies to every day, optionally one
// user (chosen by number, surname or first name: the three lists always show the same user),
// and the filters on the users' and the channels' enabled flags. The events found, completed
// with the users' names, fill the result file and the grid, which reads the rows as they are
// scrolled into view. The result is printed or exported to a workbook or a CSV file.
//
// The search and the export run on a thread of their own with a progress window over this one;
// meanwhile this window is disabled, and ANNULLA stops a search, which keeps what it found.
// A child window of the main window's MDI area; one at a time.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "base/ui/environment.h"
#include "events/eventexport.h"
#include "events/eventsearch.h"
#include "events/ui/frmricercapr.h"

class QMainWindow;

namespace kvr {

class BackgroundJob;
class ResultGridModel;
class UserDirectory;

class FrmEventi : public QWidget {
    Q_OBJECT
  public:
    // Takes the registry snapshot, makes the window's result file and sets the initial values.
    explicit FrmEventi(Environment& env, QWidget* parent = nullptr);
    ~FrmEventi() override;

    // The menu action: brings up the open window, or opens one in the main window's MDI area,
    // 100 twips from the top and centred.
    static FrmEventi* open(Environment& env, QMainWindow* main);

    QGroupBox* FrameRic;
    QLabel *lblDataOrig, *lblDataFine, *lblOraPart, *lblOraFine, *lblNumUte, *lblCognome, *lblNome,
        *lblUtenti, *lblCanali;
    QLineEdit *txtDataOrig, *txtDataFine, *txtOraIn, *txtOraFine;
    QComboBox *dbcmbNumUte, *dbcmbCognome, *dbcmbNome, *cmbUtenti, *cmbCanali;
    QPushButton *cmdRicerca, *cmdStampa, *cmdToExcel, *cmdChiudi;
    QTableView* dbgrdDati;

    // The export's save dialog: the path chosen (empty when cancelled) among `filters`, and the
    // index of the filter chosen. A test puts its own answer here.
    std::function<QString(QWidget* parent, const QStringList& filters, int* chosen)> ComDial;

    // A search or an export runs.
    bool busy() const;
    // The progress window, while a search or an export runs.
    FrmRicercapr* progressWindow() const { return objRicercaPr_; }
    // Waits for the search or export that runs to end (its ending included).
    void waitForJob();

    const ResultGridModel& gridModel() const { return *grid_; }
    const UserDirectory& users() const { return *users_; }
    // The platform path of the window's result file.
    const QString& resultFile() const { return resultFile_; }
    // The criteria as the boxes hold them.
    SearchCriteria criteri() const;

  public slots:
    void cmdRicerca_Click();
    void cmdStampa_Click();
    void cmdToExcel_Click();
    void cmdChiudi_Click();
    void objRicercaPr_Annulla();

  signals:
    // A search or an export has ended and the window is enabled again.
    void lavoroConcluso();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildCriteria();
    void buildGrid();
    void fillUserLists();
    // The user a list's text names (its entry, or an entry of the same text); nothing when none.
    std::optional<QString> userOf(const QComboBox* box) const;
    // A list was chosen from or typed into: the other two show the same user, or nothing.
    void userBoxChanged(QComboBox* box);
    void showProgress(const QString& caption, bool cancellable);
    void endJob();
    void searchDone(const SearchOutcome& outcome);
    // Whether the result fits a file of `format`; when not, says so and what to do instead.
    bool resultFits(FormatoEsportazione format);
    void exportDone(const Status& status);
    void showResult();
    // Stops a job that runs, closes the progress window, and removes the result file and the
    // registry snapshot. Once the window is closing.
    void release();
    // Prints the result; the report comes with the printing of events.
    void printResult();

    Environment& env_;
    std::unique_ptr<UserDirectory> users_;
    // The window's result file, a work file of its own (base/workfiles.h).
    const QString resultFile_;
    // The criteria of the search that filled the result file, printed with it.
    SearchCriteria searched_;
    ResultGridModel* grid_;
    BackgroundJob* job_;
    QPointer<FrmRicercapr> objRicercaPr_;
    QPointer<QWidget> focusBefore_;
    bool syncing_ = false;
    bool closed_ = false;
};

}  // namespace kvr
