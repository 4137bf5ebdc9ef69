#pragma once
// What the today's-events window shows, without the window: the last events of one day file,
// one grid row each, with the users' names from a snapshot of the registry.
//
// The window refreshes once a second while the day file may hold tens of thousands of events,
// so neither an idle refresh nor a fill may cost in proportion to the day:
//  - rows are only ever appended to a day file, so its highest row id grows exactly when an
//    event is stored; an idle refresh asks for that one value (one index lookup) and stops;
//  - after growth only the last `rowCount` events in "Data, Ora" order are read, backwards
//    through the index on (Data, Ora), and turned round; the day is never read whole;
//  - the names come from a hash made once when the window opens (the snapshot never changes).

#include <QHash>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

#include "base/paths.h"
#include "db/database.h"
#include "events/eventline.h"
#include "events/eventreport.h"
#include "events/registrysnapshot.h"

namespace kvr {

// The five cells of one grid row: N°, Utente, Nominativo, Data - Ora, Informazione.
struct TodayRow {
    QString numero;        // the row number itself, 1, 2, 3 ...
    QString numUte;        // NumUte
    QString nominativo;    // Cognome + " " + Nome; a single space for an unknown user
    QString dataOra;       // Data + " - " + Ora
    QString informazione;  // "CODICE DISABILITATO" / "CANALE x" [+ " DISABILITATO"]

    bool operator==(const TodayRow&) const = default;
};

// The grid's words for an event: "CODICE DISABILITATO" for a disabled user code, otherwise
// "CANALE " and the channel, followed by " DISABILITATO" when the channel was not activated.
QString eventInformation(const QString& abUte, const QString& canale, const QString& abCh);

// One event in a line of the grid's words: "05/12/2026 - 09:31:05  0007  CANALE B DISABILITATO".
QString eventSummary(const EventRow& row);

class TodayEvents {
  public:
    TodayEvents(AppPaths paths, DbKey key);
    ~TodayEvents();  // close()
    TodayEvents(const TodayEvents&) = delete;
    TodayEvents& operator=(const TodayEvents&) = delete;

    // Copies the registry to the window's snapshot, then, when the day file of
    // `dayKey` (DD-MM-YYYY) exists, opens it and reads the users' names from the snapshot.
    // A missing day file is no error: hasDay() stays false and there is nothing to show. A
    // file that cannot be opened (damaged, made with another key) gives a Damaged or Io status
    // naming it in failedFile(); the file is only read, never changed. The names are read
    // even when the day file fails, and a registry that cannot be read leaves every name blank.
    Status open(const QString& dayKey);

    bool hasDay() const { return day_ != nullptr; }
    // The platform path of the day file chosen by open() (whether or not it exists).
    const QString& dayFile() const { return dayPath_; }
    // The file named by the last failure of open() or refresh().
    const QString& failedFile() const { return failedFile_; }

    // The number of event rows of the grid. A change makes the next refresh() fill again.
    void setRowCount(int n);
    int rowCount() const { return rowCount_; }

    // Fills the rows again when the day file has grown since the last fill. Returns whether
    // the rows were rewritten; a failed read leaves them as they were and sets `status`.
    bool refresh(Status* status = nullptr);

    // The rows in grid order: rows()[i] is grid row i + 1; at most rowCount() of them, and
    // fewer while the day holds fewer events (the grid rows after them stay empty).
    const std::vector<TodayRow>& rows() const { return rows_; }
    // The events of those rows, in the same order, with surname and first name apart: what
    // the report prints. Each is the very event of its row, also when a user has two events
    // in the same second.
    const std::vector<EventReportRow>& events() const { return events_; }

    // Closes the day file and the snapshot, and deletes the snapshot file. Idempotent.
    void close();

  private:
    TodayRow row(int numero, const EventReportRow& event) const;

    AppPaths paths_;
    DbKey key_;
    QString dayPath_;
    QString failedFile_;
    std::unique_ptr<Database> day_;
    RegistrySnapshot snapshot_;
    int rowCount_ = 0;
    // The day file's highest row id when the rows were last filled; 0 before the first fill.
    qint64 shown_ = 0;
    std::vector<TodayRow> rows_;
    std::vector<EventReportRow> events_;
};

}  // namespace kvr
