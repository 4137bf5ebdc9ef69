#pragma once
// The unit's live event lines. While no conversation runs, the unit prints each access event
// as a line as it happens; the reader assembles the lines from what arrives, stores each
// valid one at once and reports it.
//
//   unit: "12/05 - UTENTE #0007 CANALE \"B Attivato 14:23:45\r\n"   -> stored, reported
//   unit: "\r\nINTRODURRE PASSWORD: ........" + 8 BS                -> (the console woke up)
//   PC:   ESC                     unit: "\r\n]"                     -> back at the top
//   PC:   ESC
//
// A line may follow the console's "]" prompt directly; the "]" is not part of it.
// Every complete valid line is kept, however close behind the previous one. A line that is
// not an event is dropped at its CR, and a run of more than kMaxLine characters without CR is
// noise and dropped too, so one bad line never spoils the next.

#include <QByteArray>
#include <QDate>
#include <functional>

#include "events/eventline.h"
#include "link/byteport.h"
#include "link/clock.h"
#include "link/console.h"
#include "shell/status.h"

namespace kvr {

class LiveReader {
  public:
    static constexpr int kMaxLine = 512;

    struct Hooks {
        // Stores a row durably; its outcome is reported with the line.
        std::function<Status(const EventRow&)> store;
        // Called after each valid line, once the store has answered.
        std::function<void(const QByteArray& line, const EventRow& row, const Status& stored)>
            reported;
    };

    LiveReader(QByteArray activatedWord, std::function<QDate()> today, ConsoleLimits limits = {});

    // The console's activated word changes with its language.
    void setActivatedWord(QByteArray word) { activated_ = std::move(word); }

    // Handles everything waiting on the port.
    void onData(BytePort& port, Clock& clock, const Hooks& hooks);

    const QByteArray& buffer() const { return line_; }

  private:
    void endOfLine(const Hooks& hooks);

    QByteArray activated_;
    std::function<QDate()> today_;
    ConsoleLimits limits_;
    QByteArray line_;
};

}  // namespace kvr
