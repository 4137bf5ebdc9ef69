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
// What comes before a line on the wire has no line end of its own more often than not: the
// console's "]" prompt, a stray space, BEL, XON/XOFF, an escape sequence, a backspace, line
// noise. So at each CR the reader looks for the event where it starts, the "dd/mm" that opens
// the line (the last place from which the rest is a valid event line), and drops what came
// before it. A run without CR is kept to its last kMaxLine characters: the memory stays
// bounded, and the line that ends a long run of noise is still whole. A CR that ends no valid
// line drops everything before it, so one bad line never spoils the next.
//
// Before a conversation takes the port, finishLine() lets a line being received end, so that
// the conversation never cuts it.

#include <QByteArray>
#include <QDate>
#include <functional>

#include "base/status.h"
#include "events/eventline.h"
#include "link/byteport.h"
#include "link/clock.h"
#include "link/console.h"

namespace kvr {

class LiveReader {
  public:
    static constexpr int kMaxLine = 512;
    // The silence after which a line being received is taken as one that will not end.
    static constexpr int kLineQuietMs = 500;

    struct Hooks {
        // Stores a row durably; its outcome is reported with the line.
        std::function<Status(const EventRow&)> store;
        // Called after each valid line, once the store has answered.
        std::function<void(const QByteArray& line, const EventRow& row, const Status& stored)>
            reported;
    };

    // `today` is the PC's date, from which each line's year is inferred (eventYear).
    LiveReader(QByteArray activatedWord, std::function<QDate()> today, ConsoleLimits limits = {});

    // The console's activated word changes with its language.
    void setActivatedWord(QByteArray word) { activated_ = std::move(word); }

    // Handles everything waiting on the port; returns how many bytes it read.
    qsizetype onData(BytePort& port, Clock& clock, const Hooks& hooks);

    // The port is about to be taken by a conversation. Reads what is waiting and, while the
    // reader holds what may be the beginning of an event line, waits for the rest: until
    // kLineQuietMs pass without a byte, and at most ConsoleLimits::listCharMs in all. What is
    // still held then can never end (the conversation takes what would follow) and is dropped.
    void finishLine(BytePort& port, Clock& clock, const Hooks& hooks);

    // Whether what the reader holds ends in what may be the beginning of an event line: a
    // "dd/mm" with "-" at its seventh place, as far as it has arrived.
    bool midLine() const;

    const QByteArray& buffer() const { return line_; }

  private:
    void endOfLine(const Hooks& hooks);

    QByteArray activated_;
    std::function<QDate()> today_;
    ConsoleLimits limits_;
    QByteArray line_;
};

}  // namespace kvr
