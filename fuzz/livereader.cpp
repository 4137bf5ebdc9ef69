// The live-line reader fed any byte stream in any pieces. It must store exactly the events
// whose complete line is in the stream (a reference below, written from the reader's rules),
// report each once, hold at most kMaxLine characters, and store nothing of a line that never
// ended.
//
// Input: the stream, then from its end the year and the plan of the pieces.

#include "events/livereader.h"

#include "support/eventref.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {
namespace {

const QByteArray kActivated = "Attivato";

// What the reader should store, by its rules: a CR ends a line, LF and NUL are no characters,
// a line keeps its last kMaxLine characters, eight backspaces (the password prompt) drop the
// line and what came with them in the same piece, and an ended line holds an event when one of
// its tails is an event line: the shortest such tail is the event.
QList<EventRow> expectedRows(const QList<QByteArray>& pieces, int year, int& prompts) {
    QList<EventRow> rows;
    QByteArray line;
    const auto lineEnds = [&] {
        for (qsizetype at = line.size() - 1; at >= 0; --at) {
            if (auto row = referenceEvent(line.mid(at), year, kActivated)) {
                rows << *row;
                break;
            }
        }
        line.clear();
    };
    for (const QByteArray& piece : pieces) {
        for (const char c : piece) {
            if (c == '\r') {
                lineEnds();
            } else if (c != '\n' && c != '\0') {
                line = (line + c).right(LiveReader::kMaxLine);
                if (line.endsWith(QByteArray(8, '\b'))) {
                    ++prompts;
                    line.clear();
                    break;
                }
            }
        }
    }
    return rows;
}

}  // namespace

void oneInput(FuzzedDataProvider& in) {
    const int year = in.ConsumeIntegralInRange<int>(1, 9999);
    const int maxPiece = in.ConsumeIntegralInRange<int>(1, 600);
    uint32_t seed = in.ConsumeIntegral<uint32_t>();
    const QByteArray stream = remainingBytes(in);

    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = 1 + qsizetype((seed >> 8) % uint32_t(maxPiece));
        pieces << stream.mid(at, n);
        at += n;
    }

    VirtualClock clock;
    // The console answers nothing: the stream is all the reader gets.
    test::ScriptedPort port(clock, [](const QByteArray&) { return QByteArray(); });
    port.open(1, QStringLiteral("9600,N,8,1"));
    LiveReader reader(kActivated, [year] { return QDate(year, 1, 1); });

    QList<EventRow> stored;
    int reported = 0;
    LiveReader::Hooks hooks;
    hooks.store = [&](const EventRow& row) {
        checkStoredRow(row);
        stored << row;
        return Status::ok();
    };
    hooks.reported = [&](const QByteArray& line, const EventRow& row, const Status& s) {
        ++reported;
        check(s.isOk() && !stored.isEmpty() && stored.last() == row,
              "each stored event is reported once, after its store", describe(row));
        check(parseEventLine(line, QString::number(year).rightJustified(4, u'0'), kActivated) ==
                  row,
              "the reported line is the stored event", QString::fromLatin1(line));
    };

    for (const QByteArray& piece : pieces) {
        port.arrive(piece);
        reader.onData(port, clock, hooks);
        check(reader.buffer().size() <= LiveReader::kMaxLine, "the reader holds a bounded line");
    }
    const qsizetype beforeFinish = stored.size();
    reader.finishLine(port, clock, hooks);
    check(stored.size() == beforeFinish, "a line that never ended is not stored");
    check(reader.buffer().isEmpty(), "a conversation starts with nothing held");

    int prompts = 0;
    const QList<EventRow> expected = expectedRows(pieces, year, prompts);
    trace(QStringLiteral("%1 pieces, %2 stored, %3 prompts").arg(pieces.size()).arg(stored.size()).arg(prompts));
    check(reported == stored.size(), "every stored event is reported");
    check(port.written().isEmpty() == (prompts == 0),
          "the console is taken back to the top exactly when its password prompt shows");
    if (stored != expected) {
        QStringList got, want;
        for (const EventRow& r : stored) got << describe(r);
        for (const EventRow& r : expected) want << describe(r);
        violated("the reader stores exactly the events whose line is in the stream",
                 QStringLiteral("stored:\n  ") + got.join(QStringLiteral("\n  ")) +
                     QStringLiteral("\nexpected:\n  ") + want.join(QStringLiteral("\n  ")));
    }
}

}  // namespace kvr::fuzz
