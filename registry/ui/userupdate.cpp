#include "registry/ui/userupdate.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <atomic>
#include <memory>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/forms.h"
#include "base/ui/environment.h"
#include "base/ui/messages.h"
#include "link/ui/conversationoutcome.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "registry/ui/frmagguste.h"
#include "registry/ui/frmpass.h"
#include "registry/ui/frmscatx.h"

namespace kvr {

namespace {

constexpr int kPassMs = 500;
// The processing counter is painted every this many users; the rebuild is short.
constexpr int kPaintEvery = 50;

// A window's frame on the screen, for a window and for a child of an MDI area alike.
QRect frameOnScreen(const QWidget* w) {
    if (w->isWindow() || !w->parentWidget()) return w->frameGeometry();
    const QRect r = w->frameGeometry();
    return QRect(w->parentWidget()->mapToGlobal(r.topLeft()), r.size());
}

}  // namespace

UserUpdate::UserUpdate(QWidget& editor, Environment& env,
                               std::function<Database*()> workingCopy,
                               std::function<void()> rebuilt)
    : QObject(&editor),
      editor_(&editor),
      env_(env),
      workingCopy_(std::move(workingCopy)),
      rebuilt_(std::move(rebuilt)) {
    setObjectName(QStringLiteral("aggiornaUtenti"));
    askName = [this](const QString& numUte, const QString& nome) {
        return FrmAggUte::ask(numUte, nome, owner());
    };
    tmrPass.setInterval(kPassMs);
    connect(&tmrPass, &QTimer::timeout, this, &UserUpdate::tmrPass_Timer);
}

UserUpdate::~UserUpdate() {
    // The windows may belong to no window at all (an editor of its own): they go with this.
    delete frmPass;
    delete frmScaTx;
}

QWidget* UserUpdate::operationFrame() const {
    if (!editor_) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(editor_->parentWidget())) return sub;
    return editor_;
}

QWidget* UserUpdate::owner() const {
    // Not the editor: a window that belongs to a disabled window is disabled with it.
    QWidget* frame = operationFrame();
    if (!frame) return nullptr;
    return frame->isWindow() ? frame->parentWidget() : frame->window();
}

void UserUpdate::place(QWidget* w) const {
    // Centred across the editor, its top at a third of the height left free below the
    // editor's top.
    const QWidget* frame = operationFrame();
    if (!frame) return;
    const QRect over = frameOnScreen(frame);
    const QRect mine = w->frameGeometry();
    w->move(over.left() + (over.width() - mine.width()) / 2,
            over.top() + (over.height() - mine.height()) / 3);
}

void UserUpdate::start() {
    if (!editor_ || running_ || tmrPass.isActive()) return;
    if (toFront(frmPass)) return;
    frmPass = new FrmPass(owner());
    connect(frmPass, &FrmPass::Chiudi, this, &UserUpdate::frmPass_Chiudi);
    frmPass->show();
    place(frmPass);
    operationFrame()->setEnabled(false);
}

void UserUpdate::frmPass_Chiudi(FrmPass::Risultato result, const QString& password) {
    if (QWidget* frame = operationFrame()) frame->setEnabled(true);
    if (frmPass) frmPass->deleteLater();
    if (result != FrmPass::Confermata || !editor_) return;
    password_ = password;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    frmScaTx = new FrmScaTx(owner());
    connect(frmScaTx, &FrmScaTx::annulla, this, [stop = stop_] { stop->store(true); });
    frmScaTx->show();
    place(frmScaTx);
    tmrPass.start();
}

bool UserUpdate::stopAsked() const {
    return stop_ && stop_->load();
}

void UserUpdate::tmrPass_Timer() {
    tmrPass.stop();
    run();
}

void UserUpdate::run() {
    if (!editor_ || !workingCopy_()) {
        finish(Status(Code::Cancelled), false);
        return;
    }
    if (!stop_) stop_ = std::make_shared<std::atomic<bool>>(false);
    if (stopAsked()) {
        // Stopped before a word was sent to the unit.
        password_.clear();
        finish(Status(Code::Cancelled), false);
        return;
    }
    // The operation frame: the editor cannot be used or closed (the presence check waits for
    // the link by itself).
    running_ = true;
    operationFrame()->setEnabled(false);

    // Everything the link's thread needs is read here; the password leaves this object.
    UserDownloadRequest request;
    request.password = password_.toLatin1();
    password_.clear();
    request.tempFilePath = env_.paths.path(kFileCodTx);
    request.words = ConsoleWords::from(Lingua());
    request.texts = UserUpdateTexts::from(Lingua());
    auto counters = std::make_shared<UserCaptureCounters>();

    env_.link.run(
        [this, request, counters, stop = stop_](LinkSession& s) {
            s.stopRequested = [stop] { return stop->load(); };
            // The captions change on the windows' thread, and only while this object exists;
            // the counters are complete when the capture is.
            return recuperaUtenti(s, request, *counters, [this, counters] {
                if (frmScaTx) frmScaTx->elaborazione(counters->items);
            });
        },
        this, [this, counters](Status status) { transferred(status, counters->items); }, {},
        [this](const QString& text) {
            if (frmScaTx) frmScaTx->trasferimento(text);
        });
}

void UserUpdate::transferred(const Status& status, int users) {
    Database* db = editor_ ? workingCopy_() : nullptr;
    if (!status || !db) {
        // Only the capture file fails as a file here; the unit's failures are its own.
        finish(status, status.code() == Code::File);
        return;
    }
    if (stopAsked()) {
        // The list came whole, but the operator had asked to stop: nothing changes. The
        // dialogue left the console at "]".
        finish(Status(Code::Cancelled), false);
        return;
    }
    if (frmScaTx) frmScaTx->elaborazione(users);
    const UserUpdateTexts texts = UserUpdateTexts::from(Lingua());
    const Status rebuilt = rebuildFromCapture(
        *db, env_.paths.path(kFileCodTx), texts, askName,
        [this](int n, const QString& text) {
            if (!frmScaTx) return;
            frmScaTx->elaborato(n, text);
            if (n % kPaintEvery == 1)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        &result_);
    // The dialogue left the console at "]"; one more ESC makes sure it stays there.
    // PC: ESC      unit: nothing (the console is at the top)
    env_.link.run([](LinkSession& s) { return s.conKvr.write(token::kEsc); }, this, {});
    // A capture that is no whole user list is the unit's (or the line's) doing; anything
    // else that failed here is a file of the PC.
    finish(rebuilt, !rebuilt && rebuilt.code() != Code::Protocol);
}

void UserUpdate::finish(const Status& status, bool fileProblem) {
    running_ = false;
    if (QWidget* frame = operationFrame()) frame->setEnabled(true);
    if (frmScaTx) {
        frmScaTx->termina();
        frmScaTx->deleteLater();
    }
    if (status && editor_) {
        rebuilt_();
    }

    QWidget* over = editor_ ? static_cast<QWidget*>(editor_) : owner();
    const QString unchanged = L(u"L'anagrafica non è stata modificata.");
    if (status) {
        // What the rebuild did; the registry file changes only when the operator saves.
        env_.messages.show(
            over,
            L("Utenti letti dal KVR220: %1 (nuovi: %2, tolti: %3).\r\nLe modifiche diventano definitive con SALVA.")
                .arg(result_.users)
                .arg(result_.added)
                .arg(result_.removed),
            Icon::Information);
    } else if (status.code() == Code::Cancelled && stopAsked()) {
        env_.messages.show(over,
                           L(u"Trasferimento annullato.") + QStringLiteral("\r\n") + unchanged,
                           Icon::Information);
    } else if (fileProblem) {
        // The unit did its part; a file of the PC did not: say which one.
        env_.messages.show(over, damagedFileMessage(status.file()), Icon::Critical);
    } else if (status.code() == Code::Protocol) {
        // The unit answered, but what it listed is no whole user list.
        env_.messages.show(
            over,
            L("Lista utenti non valida!\r\nLa lista ricevuta dal KVR220 è incompleta o danneggiata: l'anagrafica non è stata modificata."),
            Icon::Critical);
    } else {
        // Refused: "Password errata!"; silence: the connection message, and what it left.
        reportConversationOutcome(env_, over, status, unchanged);
    }
    emit finished(status);
}

}  // namespace kvr
