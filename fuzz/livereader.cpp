// The live-line reader fed any byte stream in any pieces. It must store exactly the events
// whose complete line it read (a reference below, written from the reader's rules), report
// each once and hold at most kMaxLine characters. At some piece a conversation wants the port:
// the pieces after it come a few hundred milliseconds apart, and the reader lets a line being
// received end when its next piece comes within kLineQuietMs.
//
// Input: the stream, then from its end the year, the plan of the pieces and where the
// conversation comes.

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
QList<EventRow> expectedRows(const QList<QByteArray>& pieces, const QDate& pcDate,
                             int& prompts) {
    QList<EventRow> rows;
    QByteArray line;
    const auto lineEnds = [&] {
        for (qsizetype at = line.size() - 1; at >= 0; --at) {
            if (auto row = referenceEvent(line.mid(at), pcDate, kActivated)) {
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
    const int conversationAt = in.ConsumeIntegral<uint8_t>();
    uint32_t seed = in.ConsumeIntegral<uint32_t>();
    const QByteArray stream = remainingBytes(in);

    QList<QByteArray> pieces;
    QList<int> pausesMs;  // before each piece that comes once the conversation waits
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = 1 + qsizetype((seed >> 8) % uint32_t(maxPiece));
        pieces << stream.mid(at, n);
        pausesMs << 1 + int((seed >> 16) % 800u);
        at += n;
    }
    const qsizetype split = std::min<qsizetype>(conversationAt, pieces.size());

    VirtualClock clock;
    // The console answers nothing: the stream is all the reader gets.
    test::ScriptedPort port(clock, [](const QByteArray&) { return QByteArray(); });
    port.open(1, QStringLiteral("9600,N,8,1"));
    // New Year's Day: lines of most of the year are last year's.
    const QDate pcDate(year, 1, 1);
    LiveReader reader(kActivated, [pcDate] { return pcDate; });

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
        check(parseEventLine(line, pcDate, kActivated) == row,
              "the reported line is the stored event", QString::fromLatin1(line));
    };

    for (qsizetype i = 0; i < split; ++i) {
        port.arrive(pieces[i]);
        reader.onData(port, clock, hooks);
        check(reader.buffer().size() <= LiveReader::kMaxLine, "the reader holds a bounded line");
    }
    int due = 0;
    for (qsizetype i = split; i < pieces.size(); ++i) port.arrive(pieces[i], due += pausesMs[i]);
    const bool midLine = reader.midLine();
    const qsizetype escapes = port.written().size();
    reader.finishLine(port, clock, hooks);
    check(reader.buffer().isEmpty(), "a conversation starts with nothing held");

    // The pieces the reader took before the conversation: all but what is still on the way.
    clock.advance(1'000'000);
    qsizetype left = port.read().size();
    qsizetype taken = pieces.size();
    while (taken > split && left >= pieces[taken - 1].size()) left -= pieces[--taken].size();
    check(left == 0, "the reader takes whole pieces");
    if (midLine && split < pieces.size() && pausesMs[split] < LiveReader::kLineQuietMs)
        check(taken > split, "a line being received is let end before a conversation");
    // A password prompt while the reader waits is left with what came meanwhile.
    if (port.written().size() > escapes) return;

    int prompts = 0;
    const QList<EventRow> expected = expectedRows(pieces.mid(0, taken), pcDate, prompts);
    trace(QStringLiteral("%1 pieces, %2 read before the conversation, %3 taken, %4 stored, "
                         "%5 prompts")
              .arg(pieces.size())
              .arg(split)
              .arg(taken)
              .arg(stored.size())
              .arg(prompts));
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
