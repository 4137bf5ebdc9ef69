#pragma once
// The user update of the user list editor, from its "AGGIORNA UTENTI" button to the rebuilt
// grid:
//   1. the unit's password (FrmPass over the editor; the editor disabled meanwhile);
//   2. half a second later the dialogue with the unit on the link's thread, the progress
//      window counting the users the unit lists (the editor disabled; the presence check
//      waits while the link is busy, the rebuild below included); until the list is complete
//      the progress window's ANNULLA (or Escape, or its close box) stops the update: the
//      console is taken back to its top and the registry is left as it was;
//   3. the rebuild of Utenti in the editor's working copy on this thread, with a question for
//      each name stored in the unit (FrmAggUte), the progress window counting;
//   4. the editor enabled again, the progress window closed, the grid and the search lists
//      read again and the editor marked as modified, and a message that counts the users
//      read, new and removed: the rebuilt table reaches the registry when the operator saves.
// Every end, good or bad, gives back the editor and closes the progress window. A refused
// password says "Password errata!"; a unit that stops answering says the connection message
// and that the registry was not changed; a stop says so too; a capture that is no whole user
// list says so. Each leaves the registry as it was (the capture stays in
// "\Archivi\CodTx.tmp" until the next update replaces it).
// After the rebuild one more ESC goes to the unit, as at the end of every operation.
//
// The editor makes one of these; it lives as long as the editor. It knows the editor only as a
// window, with its working copy and what to do once the table was rebuilt.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "base/status.h"
#include "registry/aggiornamento.h"
#include "registry/ui/frmpass.h"

namespace kvr {

struct Environment;
class Database;
class FrmAggUte;
class FrmPass;
class FrmScaTx;

class UserUpdate : public QObject {
    Q_OBJECT
  public:
    // `workingCopy` gives the editor's working copy (null when it has none); `rebuilt` runs
    // after the table was rebuilt in it (the editor reads it again and counts as modified).
    UserUpdate(QWidget& editor, Environment& env, std::function<Database*()> workingCopy,
                   std::function<void()> rebuilt);
    // Closes its windows.
    ~UserUpdate() override;

    // The question about a name stored in the unit; FrmAggUte unless replaced.
    ChiediNome askName;

    // From the password's confirmation to the start of the dialogue.
    QTimer tmrPass;
    QPointer<FrmPass> frmPass;
    QPointer<FrmScaTx> frmScaTx;

    // The dialogue or the rebuild is running.
    bool running() const { return running_; }
    // What the last rebuild did.
    const RebuildResult& result() const { return result_; }

  public slots:
    // The editor's "AGGIORNA UTENTI" with the unit connected: ask for its password.
    void start();
    void frmPass_Chiudi(FrmPass::Risultato result, const QString& password);
    void tmrPass_Timer();

  signals:
    // The update ended (Ok, or why not); the frame is restored and any message shown.
    void finished(const Status& status);

  private:
    void run();
    // The dialogue ended; `users` is the number of users the unit listed.
    void transferred(const Status& status, int users);
    // The operator asked to stop (the progress window's ANNULLA).
    bool stopAsked() const;
    // `fileProblem`: a file of the PC failed, not the unit.
    void finish(const Status& status, bool fileProblem);
    // The window that is disabled: the editor's MDI frame, or the editor itself.
    QWidget* operationFrame() const;
    // The window the small windows belong to: the one that holds the editor.
    QWidget* owner() const;
    void place(QWidget* w) const;

    QPointer<QWidget> editor_;
    Environment& env_;
    std::function<Database*()> workingCopy_;
    std::function<void()> rebuilt_;
    QString password_;
    // The stop request of the running update, shared with its job on the link's thread.
    std::shared_ptr<std::atomic<bool>> stop_;
    bool running_ = false;
    RebuildResult result_;
};

}  // namespace kvr
