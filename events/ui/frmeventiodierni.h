#pragma once
// The last events of the day: a grid of the newest events of the day file, kept up to date
// once a second while events arrive. A child window of the main window's MDI area; it never
// blocks the main window.

#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include "base/ui/environment.h"
#include "events/todayevents.h"

class QMainWindow;

namespace kvr {

class TodayGridModel;

class FrmEventiOdierni : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int NumRighe READ NumRighe WRITE setRowCount)
  public:
    // Takes the registry snapshot and opens the day file of the PC date; `parent` (the main
    // window) is where a failure to open is reported.
    explicit FrmEventiOdierni(Environment& env, QWidget* parent = nullptr);
    ~FrmEventiOdierni() override;

    // The menu action: brings up the open window, or opens one in the main window's MDI area
    // (a separate window when there is none), placed 100 twips from the top and centred, then
    // gives it NUMEVOD rows.
    static FrmEventiOdierni* open(Environment& env, QMainWindow* main);

    // Event rows of the grid; set by the opener once the window is shown.
    int NumRighe() const { return content_.rowCount(); }
    void setRowCount(int n);

    QTableView* flxgrdEventi;
    QPushButton *cmdChiudi, *cmdStampa;
    QTimer tmrLoad, tmrRefresh;

    const TodayEvents& content() const { return content_; }

  public slots:
    void tmrLoad_Timer();
    void tmrRefresh_Timer();
    void cmdChiudi_Click();
    // Prints the events of the grid; the refresh waits meanwhile.
    void cmdStampa_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void fill();
    void showError(QWidget* parent);

    Environment& env_;
    TodayEvents content_;
    TodayGridModel* grid_;
    bool loaded_ = false;  // the first fill has run
    bool closed_ = false;
    bool errorShown_ = false;
};

}  // namespace kvr
