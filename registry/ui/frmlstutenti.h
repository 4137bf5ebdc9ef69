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

#include "db/database.h"
#include "registry/registro.h"
#include "registry/txrecognition.h"
#include "base/ui/ambiente.h"

class QMainWindow;

namespace kvr {

class GrigliaUtenti;
class ListaRicerca;
class DelegatoTesto;

class FrmLstUtenti : public QWidget {
    Q_OBJECT
  public:
    // Opens the working copy of the registry and fills the grid and the search lists. A
    // registry that cannot be opened is reported, and the window stays empty.
    explicit FrmLstUtenti(Ambiente& env, QWidget* parent = nullptr);
    ~FrmLstUtenti() override;

    // The menu action: brings up the open editor, or opens one in the main window's MDI area
    // (a separate window when there is none) at a third of the free width and height.
    static FrmLstUtenti* apri(Ambiente& env, QMainWindow* main);
    // Closes the open editor of `main`, asking about unsaved changes as its close box does.
    // False when the operator chose to keep it open (the main window must then stay too).
    static bool chiudiAperto(QMainWindow* main);

    // The working copy; there is one only when haRegistro().
    bool haRegistro() const { return registro_ != nullptr; }
    Database& registro() { return registro_->database(); }
    // Runs the grid's query and both search lists' queries again, after the table has been
    // rewritten behind the window's back (the user update). The grid stays on the same user
    // when that user is still there.
    void ricaricaDati();
    // The working copy differs from the registry: closing asks before throwing it away.
    void setModificato() { modificato_ = true; }
    bool modificato() const { return modificato_; }

    QTableView* dbgrdDati;
    QGroupBox* FrameRicerca;
    QLabel *lblCognome, *lblNome, *lblMessage;
    QComboBox *dbcmbCognome, *dbcmbNome;
    QPushButton *cmdChiudi, *cmdSalva, *cmdScaTx, *cmdStampa, *cmdRicTx;
    // The transmitter recognition that RICONOSCIMENTO TX starts.
    TxRecognition& txRecognition() { return *recognition_; }

    // Grid columns, in order.
    enum Colonna { NumUte, ChA, ChB, ChC, ChD, Cognome, Nome, Note, UteAb, NumColonne };
    // The longest surname, name or note the operator can type.
    static constexpr int kMaxTesto = 15;

  public slots:
    void cmdSalva_Click();
    void cmdChiudi_Click();
    void cmdScaTx_Click();
    void cmdRicTx_Click();

  signals:
    // "AGGIORNA UTENTI" was pressed with the unit connected: the user update takes over.
    void aggiornaUtentiRichiesto();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class GrigliaUtenti;

    // What a search box shows: a user of its list, or a typed text that names none.
    struct Casella {
        QString numUte;
        QString testo;
    };
    // Where the window stands: the grid's user and column, and the search boxes.
    struct Posizione {
        QString utente;
        int colonna = 0;
        Casella cognome, nome;
    };
    Posizione posizione() const;
    void ripristina(const Posizione& p, bool griglia);

    Status apriRecordset();
    void chiudiRecordset();
    // Writes a typed cell (field `campo` of grid row `row`) to the working copy; false (and the
    // cell keeps its text) on failure.
    bool scriviCella(int row, int campo, const QString& text);
    void rileggiListe(bool cognomi, bool nomi);
    void cognomeScelto(int index);
    void nomeScelto(int index);
    void testoCercato(QComboBox* box, const QString& text);
    void mostraUtente(QComboBox* other, const QString& numUte);
    void vaiAUtente(const QString& numUte, int column);
    void vaiAColonna(int column);
    // Hands an open cell editor's text to the working copy before a save or a close.
    void confermaModifica();
    // Saves; on failure says why and the window stays open on its working copy.
    bool salva();
    void scarta();
    void chiudiFinestra();
    void mostraErroreFile(const Status& s);
    void showRecognisedUser(const QString& numUte);

    Ambiente& env_;
    std::unique_ptr<RegistroLavoro> registro_;
    // The grid's rows and the two search lists, on the working copy.
    std::unique_ptr<Recordset> rsDati_, rsCognome_, rsNome_;
    GrigliaUtenti* griglia_;
    ListaRicerca *listaCognome_, *listaNome_;
    DelegatoTesto* delegato_;
    TxRecognition* recognition_;
    bool modificato_ = false;
    bool chiuso_ = false;
    // The window's own buttons close it: the close-box question is not asked again.
    bool chiusuraDecisa_ = false;
    // One search box is being set to follow the other (or its list refilled): no search runs.
    bool sincronizza_ = false;
};

}  // namespace kvr
