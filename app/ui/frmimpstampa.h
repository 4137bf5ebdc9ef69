#pragma once
// Where the program prints: one of the system's printers (in the system's order) or, last in
// the list, "File PDF", which saves every report as a PDF file the operator names. OK writes
// the choice to the settings file (a printer's index and name; for the PDF file, index -1 and
// its own name) and makes it current; ANNULLA, Escape and the close box change nothing. With no
// printer installed the window says so and selects the PDF file; when the settings name a
// printer that is no longer installed it says that too and selects the one the program prints
// to now.

#include "app/ui/overmain.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kvr {

struct Environment;

class FrmImpStampa : public OverMainDialog {
    Q_OBJECT
  public:
    // Over `main`, at a third of its free width and a quarter of its free height.
    FrmImpStampa(Environment& env, QWidget* main);

    QLabel* lblSelStampa;
    QComboBox* cmbStampanti;
    // Says that the settings' printer is no longer installed, or that no printer is; hidden
    // otherwise.
    QLabel* lblSostituita;
    QPushButton* cmdOk;
    QPushButton* cmdAnnulla;

  public slots:
    // A settings file that cannot be written is named; the printer in use stays, and so does
    // the window.
    void cmdOk_Click();
    void cmdAnnulla_Click();

  private:
    // The PDF file's place in the list: after the printers.
    int pdfIndex() const;

    Environment& env_;
};

}  // namespace kvr
