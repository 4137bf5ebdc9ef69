#pragma once
// The user list editor: the registry's users in a grid, on a working copy of the registry.
// The operator finds a user by surname or name, types surnames, names and notes, and saves
// (the working copy replaces the registry) or discards. From here start the user update from
// the unit and the transmitter recognition, which shows whose transmitter the operator holds.
//
// A child window of the main window's MDI area; one at a time.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "base/ui/environment.h"
#include "db/database.h"
#include "registry/registro.h"
#include "registry/txrecognition.h"
#include "registry/usermodels.h"

class QMainWindow;

namespace kvr {

class CellTextDelegate;

class FrmLstUtenti : public QWidget {
    Q_OBJECT
  public:
    // Opens the working copy of the registry and fills the grid and the search lists. A
    // registry that cannot be opened is reported, and the window stays empty.
    explicit FrmLstUtenti(Environment& env, QWidget* parent = nullptr);
    ~FrmLstUtenti() override;

    // The menu action: brings up the open editor, or opens one in the main window's MDI area
    // (a separate window when there is none) at a third of the free width and height.
    static FrmLstUtenti* open(Environment& env, QMainWindow* main);
    // Closes the open editor of `main`, asking about unsaved changes as its close box does.
    // False when the operator chose to keep it open (the main window must then stay too).
    static bool closeOpen(QMainWindow* main);

    // The working copy; there is one only when hasWorkingCopy().
    bool hasWorkingCopy() const { return working_ != nullptr; }
    Database& workingCopy() { return working_->database(); }
    // Runs the grid's query and both search lists' queries again, after the table has been
    // rewritten behind the window's back (the user update). The grid stays on the same user
    // when that user is still there.
    void reloadData();
    // The working copy differs from the registry: closing asks before throwing it away.
    void setModified() { modified_ = true; }
    bool modified() const { return modified_; }

    QTableView* dbgrdDati;
    QGroupBox* FrameRicerca;
    QLabel *lblCognome, *lblNome, *lblMessage;
    QComboBox *dbcmbCognome, *dbcmbNome;
    QPushButton *cmdChiudi, *cmdSalva, *cmdScaTx, *cmdStampa, *cmdRicTx;
    // The transmitter recognition that RICONOSCIMENTO TX starts.
    TxRecognition& txRecognition() { return *recognition_; }

    // Grid columns, in order.
    using Colonna = UserGridModel::Colonna;
    // The longest surname, name or note the operator can type.
    static constexpr int kMaxTesto = 15;

  public slots:
    void cmdSalva_Click();
    void cmdChiudi_Click();
    void cmdScaTx_Click();
    void cmdRicTx_Click();
    // Prints the list as it is on screen (the working copy, a cell being typed included).
    void cmdStampa_Click();

  signals:
    // "AGGIORNA UTENTI" was pressed with the unit connected: the user update takes over.
    void userUpdateRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // What a search box shows: a user of its list, or a typed text that names none.
    struct BoxState {
        QString numUte;
        QString text;
    };
    // Where the window stands: the grid's user and column, and the search boxes.
    struct Position {
        QString user;
        int column = 0;
        BoxState surname, name;
    };
    Position position() const;
    // Puts the search boxes (and, with `grid`, the grid) back where `p` says.
    void restore(const Position& p, bool grid);

    Status openRecordsets();
    void closeRecordsets();
    // A typed cell reached the working copy.
    void cellWritten(const QString& field);
    void requeryLists(bool surnames, bool names);
    void surnamePicked(int index);
    void namePicked(int index);
    void textSearched(QComboBox* box, const QString& text);
    void showUser(QComboBox* other, const QString& numUte);
    void goToUser(const QString& numUte, int column);
    void goToColumn(int column);
    // Hands an open cell editor's text to the working copy before a save or a close.
    void commitEdit();
    // Saves; on failure says why and the window stays open on its working copy.
    bool save();
    void discard();
    void closeWindow();
    void showFileError(const Status& s);
    void showRecognisedUser(const QString& numUte);
    // With no user in the working copy, says where users come from; takes the hint back once
    // there are users.
    void updateEmptyHint();
    // In consultation, that the list cannot be changed; empty otherwise.
    QString consultationNote() const;

    Environment& env_;
    std::unique_ptr<WorkingRegistry> working_;
    // The grid's rows and the two search lists, on the working copy.
    std::unique_ptr<Recordset> rsData_, rsSurnames_, rsNames_;
    UserGridModel* grid_;
    SearchListModel *surnameList_, *nameList_;
    CellTextDelegate* delegate_;
    TxRecognition* recognition_;
    bool modified_ = false;
    bool closed_ = false;
    // The window's own buttons close it: the close-box question is not asked again.
    bool closeDecided_ = false;
    // One search box is being set to follow the other (or its list refilled): no search runs.
    bool syncing_ = false;
};

}  // namespace kvr
