#include "operations/download.h"

#include <QFile>
#include <QSet>
#include <memory>

#include "base/lingua.h"
#include "base/routines.h"
#include "events/eventday.h"
#include "events/eventline.h"
#include "events/eventstore.h"
#include "link/unitlink.h"

namespace kvr {

namespace {

const QByteArray kListEvents("2");

// The day files the filing writes to, one at a time, each inside a transaction; the store opens
// them (today's is the one live events go to) and keeps a few open.
class Filing {
  public:
    Filing(EventStore& store, StoreResult& result) : store_(store), result_(result) {}
    ~Filing() { finish(); }
    Filing(const Filing&) = delete;
    Filing& operator=(const Filing&) = delete;

    // Stores `row` in the day file `key` unless that file already holds the event.
    void file(const QString& key, const EventRow& row) {
        if (broken_.contains(key)) {
            ++result_.failed;
            return;
        }
        if (key != key_ && !switchTo(key)) {
            ++result_.failed;
            return;
        }
        const std::optional<bool> present = day_->contains(row);
        if (!present) {
            abandon(day_->readStatus());
            ++result_.failed;
            return;
        }
        if (*present) {
            ++result_.duplicates;
            return;
        }
        if (const Status s = day_->append(row); !s) {
            abandon(s);
            ++result_.failed;
            return;
        }
        ++batch_;
        ++result_.stored;
    }

    // Commits what the open file holds.
    void finish() {
        if (!day_) return;
        if (const Status s = day_->commit(); !s) {
            abandon(s);
            return;
        }
        if (batch_ > 0) {
            filled_.insert(key_);
            result_.days = int(filled_.size());
        }
        close();
    }

    // The first failure, naming the file.
    const Status& status() const { return status_; }

  private:
    bool switchTo(const QString& key) {
        finish();
        Status s;
        day_ = store_.day(key, &s);
        if (day_) s = day_->begin();
        if (!day_ || !s) {
            fail(key, s);
            close();
            return false;
        }
        key_ = key;
        batch_ = 0;
        return true;
    }

    // The open file's transaction failed: none of its events of this batch stays, and the
    // file takes no more of them.
    void abandon(const Status& why) {
        // The transaction ends either way: a rollback that fails leaves nothing of it committed.
        (void)day_->database().Rollback();
        result_.stored -= batch_;
        result_.failed += batch_;
        fail(key_, why);
        // The file remembers the events it was given; the store opens it afresh at its next
        // use, so that it only knows what is really on disk.
        store_.forget(key_);
        close();
    }

    void fail(const QString& key, const Status& why) {
        broken_.insert(key);
        if (status_.isOk()) {
            status_ = why.isOk() ? Status::fileFailure(Code::File, dayFilePath(key)) : why;
        }
    }

    void close() {
        day_ = nullptr;
        key_.clear();
        batch_ = 0;
    }

    EventStore& store_;
    StoreResult& result_;
    QString key_;
    EventDay* day_ = nullptr;
    int batch_ = 0;
    QSet<QString> broken_;
    QSet<QString> filled_;  // the day files that took new events
    Status status_;
};

}  // namespace

DownloadTexts DownloadTexts::from(const BasLingua& lingua) {
    return {lingua(u"Trasferimento Evento: "), lingua(u"Elaborazione Evento: ")};
}

Status scaricaEventi(Console& console, const QByteArray& password, const QString& tempFilePath,
                     const DownloadTexts& texts, DownloadCounters& counters,
                     const std::function<void(const QString&)>& note) {
    return fetchListing(console, password, kListEvents, tempFilePath, kEventListing, counters,
                        [&](int events) {
                            if (note) note(texts.transferring + QString::number(events));
                        });
}

Status readCapture(const QString& tempFilePath, const QDate& today, const QByteArray& activated,
                    const std::function<void(const std::optional<ListedEvent>&)>& each) {
    QFile file(tempFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return Status::fileFailure(file.exists() ? Code::File : Code::NotFound, tempFilePath,
                                   file.errorString());
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();

    // The first line is the echo of "2"; the list ends at the first empty line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;
        // The year of each event as for a live line (eventYear): a day listed after today is
        // last year's, wherever it stands in the list.
        const auto row = parseDownloadedLine(line, today, activated);
        if (row)
            each(ListedEvent{dayKeyOf(*row), *row, line});
        else
            each(std::nullopt);
    }
    return Status::ok();
}

Status archiviaEventi(const QString& tempFilePath, EventStore& store, const QDate& today,
                      const QByteArray& activated, const DownloadTexts& texts,
                      const StoreProgress& progress, StoreResult* result) {
    StoreResult local;
    StoreResult& r = result ? *result : local;
    r = {};

    Filing filing(store, r);
    const Status read =
        readCapture(tempFilePath, today, activated, [&](const std::optional<ListedEvent>& e) {
            // Every event to the day file of its own date and that year, wherever it stands
            // in the list: a day listed late, or dated after today, still goes to its own file.
            if (e)
                filing.file(e->dayKey, e->row);
            else
                ++r.invalid;
            ++r.handled;
            if (progress) progress(r.handled, texts.processing + QString::number(r.handled));
        });
    if (!read) return read;
    filing.finish();
    return filing.status();
}

Status recuperaEventi(LinkSession& session, EventStore& store, const DownloadRequest& request,
                      DownloadOutcome& outcome, const DownloadHooks& hooks) {
    outcome = {};
    const QString tempFile = store.paths().path(kFileScarico);
    Console console(session.conKvr, session.clock, request.words, request.limits);
    console.setProgress(session.step);
    console.setStopCheck(session.stopRequested);
    if (Status s = scaricaEventi(console, request.password, tempFile, request.texts,
                                 outcome.counters, session.note);
        !s) {
        // Only the capture file fails as a file here; the unit's failures are its own.
        outcome.fileProblem = s.code() == Code::File;
        return s;
    }
    // A stop asked for after the list was complete still counts, until the filing begins:
    // a stopped download stores nothing.
    if (console.stopRequested()) return Status(Code::Cancelled, QStringLiteral("stopped"));

    if (hooks.storeBegins) hooks.storeBegins(outcome.counters.items);
    if (Status s = archiviaEventi(tempFile, store, request.today, request.words.activated,
                                  request.texts, hooks.storeProgress, &outcome.store);
        !s) {
        // The capture stays, so that nothing the unit listed is lost with it.
        outcome.fileProblem = true;
        return s;
    }
    QFile::remove(tempFile);
    // PC: ESC      unit: nothing (the console is at the top)
    (void)console.send(token::kEsc);
    return Status::ok();
}

}  // namespace kvr
