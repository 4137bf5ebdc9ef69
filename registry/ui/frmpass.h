#pragma once
// The unit's password, asked before the user update. OK with an empty box does nothing; OK
// with text closes with Confermata and the text; ANNULLA, Escape and the close box close with
// Annullata. The caption is "Password" in every language.
//
// The window does not delete itself: its owner does, after Chiudi.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvr {

class FrmPass : public QDialog {
    Q_OBJECT
  public:
    explicit FrmPass(QWidget* parent = nullptr);

    enum Risultato { Confermata = 1, Annullata = 2 };

    QLabel* lblPass;
    QLineEdit* txtPass;
    QPushButton* cmdOk;
    QPushButton* cmdAnnulla;

  public slots:
    void cmdOk_Click();
    void cmdAnnulla_Click();
    // Every way of closing ends here; Chiudi is raised once.
    void done(int r) override;

  signals:
    // Confermata with the typed password, or Annullata with an empty text.
    void Chiudi(FrmPass::Risultato risultato, const QString& password);

  private:
    Risultato risultato_ = Annullata;
    bool chiusa_ = false;
};

}  // namespace kvr
