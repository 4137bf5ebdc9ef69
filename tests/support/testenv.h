#pragma once
// What a window test runs in: a fresh program folder prepared by the start routine, the
// in-process unit on the serial ports, an inline link on a virtual clock, scripted message
// boxes, printers as the test sets them (none at first), and a PC clock the test sets.
// Header-only: the window tests link the windows' library, which the core test support does not.

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

#include "operations/avvio.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/recordingdevice.h"
#include "base/ui/environment.h"
#include "base/ui/messages.h"
#include "db/database.h"
#include "events/eventstore.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "operations/unitsupervisor.h"
#include "sim/simport.h"
#include "support/support.h"

namespace kvr::test {

// The connection message in Italian, as a failed conversation with the unit ends.
inline const QString kConnection = QStringLiteral(
    "Problemi di collegamento con l'KVR220!\r\nVerificare che l'KVR220 sia acceso e "
    "correttamente collegato al PC");

class NoPrinters : public PrinterList {
  public:
    QStringList deviceNames() const override { return {}; }
    QString currentDeviceName() const override { return {}; }
};

// The installed printers and the system's default one, as a test sets them (none at first);
// the program's current printer is the default until it chooses another. What is printed on
// one of them is written down (RecordingDevice's lines on `page`) in `printed` once the
// document is ended or abandoned; with `refusal` set, every printer fails with it from the
// first page on.
class FakePrinters : public PrinterList {
  public:
    QStringList names;
    QString systemDefault;
    QString chosen;
    RecordingPage page;
    Status refusal;
    // Runs on the report's worker as a printer is opened (a test holds the report there).
    std::function<void()> whileOpening;
    mutable QStringList printed;
    mutable bool ended = false;
    mutable int documents = 0;
    // The printer the last document was opened on.
    mutable QString printedOn;

    QStringList deviceNames() const override { return names; }
    QString currentDeviceName() const override { return chosen.isEmpty() ? systemDefault : chosen; }
    QString defaultDeviceName() const override { return systemDefault; }
    void setCurrent(const QString& deviceName) override { chosen = deviceName; }
    std::unique_ptr<ReportDevice> openPrinter(const QString& deviceName,
                                              Status* status) const override {
        if (whileOpening) whileOpening();
        if (!names.contains(deviceName)) return PrinterList::openPrinter(deviceName, status);
        *status = Status::ok();
        printedOn = deviceName;
        auto d = std::make_unique<Document>(*this);
        if (!refusal) d->failFromPage(1, refusal);
        return d;
    }

  private:
    class Document : public RecordingDevice {
      public:
        explicit Document(const FakePrinters& p) : RecordingDevice(p.page), printers_(p) {}
        ~Document() override {
            printers_.printed = lines();
            printers_.ended = RecordingDevice::ended();
            ++printers_.documents;
        }

      private:
        const FakePrinters& printers_;
    };
};

// A settings file of a later run: the unit on port 1 at 9600 baud, Italian, check every 5
// minutes.
inline const QByteArray kSettingsPort1 =
    "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=5\r\nNUMEVOD=25\r\nPRN=-1\r\n";

struct TestEnv {
    // Without a settings file the folder is that of a first run; with one, the program-password
    // file says "no password" and the start is a later run when the file holds a COM line.
    explicit TestEnv(sim::SimConfig unitConfig = {}, const QByteArray& settingsFile = {})
        : unit(std::move(unitConfig)) {
        if (!settingsFile.isEmpty()) {
            dir.writeFile(u"\\Impost.stp", settingsFile);
            dir.writeFile(kPasswordFile, QByteArray(10, ' ') + "\r\n");
        }
        if (const Status s = Avvio(dir.paths(), kItaliano, Lingua(), stato); !s)
            qFatal("start routine failed: %s", qPrintable(s.detail()));
        link = UnitLink::inlined(conKvr, provaCon, clock);
        env =
            std::make_unique<Environment>(Environment{dir.paths(), stato.imp, stato.key(), *link,
                                                unitState, messages, printers, [this] { return now; }});
    }

    // Puts the unit on port `port`, with ports 1 to `port` present, for both port objects.
    void plugUnit(int port) {
        for (sim::SimPort* p : {&conKvr, &provaCon}) {
            for (int n = 1; n < port; ++n) p->setPresent(n, true);
            p->attach(port, &unit);
        }
    }

    // Makes every later write of a file fail: a folder takes its name ("\\Setup.tmp" for the
    // settings file, which is written through it). Tests may run as root, whom a read-only mode
    // does not stop.
    void makeUnwritable(QStringView relative) const {
        QFile::remove(dir.path(relative));
        QDir().mkpath(dir.path(relative));
    }

    // The unit's supervisor of a program without a main window (the windows under test run in
    // it): the unit connected, checked every CHECK minutes.
    UnitSupervisor& supervise() {
        if (!ownSupervisor) {
            ownSupervisor = std::make_unique<UnitSupervisor>(
                *link, unitState, std::make_shared<EventStore>(dir.paths(), stato.key()), stato.imp,
                [this] { return stato.imp.MinutiCheck; }, [this] { return now; },
                UnitSupervisor::Timing{});
            ownSupervisor->setConnected(true);
        }
        return *ownSupervisor;
    }

    // Rows of a day file, as "NumUte Ora" in the file's order by date and time.
    QStringList rowsOf(QStringView dayFile) const {
        Status s;
        auto db = Database::OpenDatabase(dir.path(dayFile), stato.key(), &s);
        if (!db) return {QStringLiteral("cannot open: ") + s.detail()};
        auto rs = db->OpenRecordset({QStringLiteral("SELECT * FROM Eventi ORDER BY Data, Ora")},
                                    RecordsetType::Snapshot, &s);
        QStringList rows;
        for (; rs && !rs->Eof(); rs->MoveNext())
            rows << rs->Field(u"NumUte") + u' ' + rs->Field(u"Ora");
        return rows;
    }

    QDateTime now{QDate(2026, 12, 5), QTime(9, 30)};
    TempProgramDir dir;
    ProgramState stato;
    VirtualClock clock;
    sim::SimUnit unit;
    sim::SimPort conKvr{clock};
    sim::SimPort provaCon{clock};
    std::unique_ptr<UnitLink> link;
    UnitState unitState;
    ScriptedMessages messages;
    FakePrinters printers;
    std::unique_ptr<Environment> env;
    std::unique_ptr<UnitSupervisor> ownSupervisor;
};

}  // namespace kvr::test
