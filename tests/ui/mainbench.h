#pragma once
// The main window over a test environment, shared by the main-window tests.

#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "app/ui/frmpassprog.h"
#include "app/ui/mdiform1.h"
#include "link/ui/frmconkvr.h"
#include "operations/unitsupervisor.h"
#include "support/testenv.h"

namespace kvr::test {

struct MainBench : TestEnv {
    using TestEnv::TestEnv;

    MDIForm1& window() {
        if (!main) main = std::make_unique<MDIForm1>(*env, stato);
        return *main;
    }
    QString panel(int i) { return window().pannello[i - 1]->text(); }
    int tabsSentOn(const sim::SimPort& port, int comPort) const {
        int n = 0;
        for (const auto& s : port.sent())
            if (s.comPort == comPort && s.bytes == "\t") ++n;
        return n;
    }
    // Runs the scan of the open detection form to its end and confirms what it found.
    void endScan() {
        QVERIFY(window().objConKvr);
        window().objConKvr->tmrShow_Timer();
        if (window().objConKvr && window().objConKvr->objImpKvr)
            window().objConKvr->objImpKvr->cmdOk->click();
    }
    // Runs a first-run scan to its end and confirms what it found.
    void runScan() {
        window().tmrShow_Timer();
        endScan();
    }
    // Types `password` into the open program-password prompt and confirms it.
    void givePassword(const QString& password) {
        QVERIFY(window().password().prompt);
        window().password().prompt->findChild<QLineEdit*>(QStringLiteral("txtPass"))->setText(password);
        window().password().prompt->cmdOk_Click();
    }
    // The unit prints a live event `afterMs` from now; the link's idle reader then runs.
    void liveEvent(const char* user, char channel, QTime time, int afterMs = 1000) {
        unit.scheduleLiveEvent(
            {now.date().day(), now.date().month(), time, QString::fromLatin1(user), channel, true},
            clock.nowMs() + afterMs);
        clock.advance(afterMs + 10);
        link->pumpIdle();
    }

    std::unique_ptr<MDIForm1> main;
};

inline sim::SimConfig unitIn(int language, int speed = 9600) {
    sim::SimConfig c;
    c.language = language;
    c.speed = speed;
    return c;
}

}  // namespace kvr::test
