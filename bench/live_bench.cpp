// Live events back to back: how long from a line's CR to its row being committed on disk, and
// whether the reader keeps up with the line rate at 9600 baud (a 50-character line every
// 52 ms).

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "events/eventstore.h"
#include "events/livereader.h"
#include "lineport.h"
#include "figures.h"
#include "must.h"

using namespace kvr;
using kvr::bench::LinePort;
using kvr::bench::must;
using kvr::bench::percentile;


int main() {
    constexpr int kLines = 500;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Archivi"));
    // The store's open day and the reader's fixed date are both 12 May 2026, matching the "12/05"
    // on every line.
    EventStore store(AppPaths(dir.path()), DbKey::forPassphrase(DbKey::defaultPassphrase()));
    must(store.openDay(dayKey(12, 5, 2026)));
    LiveReader reader("Attivato", [] { return QDate(2026, 5, 12); });
    SteadyClock clock;

    LinePort port;
    std::vector<double> latencies;
    QElapsedTimer sinceCr;
    LiveReader::Hooks hooks;
    hooks.store = [&](const EventRow& row) { return store.append(row); };
    hooks.reported = [&](const QByteArray&, const EventRow&, const Status&) {
        latencies.push_back(sinceCr.nsecsElapsed() / 1e6);
    };
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kLines; ++i) {
        // i = 725 gives "10:12:05". User numbers repeat every 500 lines.
        const QByteArray time = QByteArray::number(10 + i / 3600 % 10) + ":" +
                                QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ":" +
                                QByteArray::number(i % 60).rightJustified(2, '0');
        // Each line is queued alone and read at once, so the port always hands the reader exactly
        // one line.
        port.lines.append("12/05 - UTENTE #" + QByteArray::number(i % 500).rightJustified(4, '0') +
                          " CANALE \"B Attivato " + time + "\r\n");
        sinceCr.start();
        reader.onData(port, clock, hooks);
    }
    // Includes building the lines as well as reading and storing them.
    const double totalMs = total.nsecsElapsed() / 1e6;
    // 50 characters × 10 bits ÷ 9600 baud is about 52.08 ms.
    const double wireMs = 52.0;  // 50 characters at 9600 baud, 10 bits each
    // The count is the reader's reports, one latency per report.
    std::printf("%zu lines stored, %.1f ms in all\n", latencies.size(), totalMs);
    std::printf("CR to committed row: median %.2f ms, 99th %.2f ms, max %.2f ms (goal: 50 ms)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1));
    std::printf("line rate at 9600 baud: one every %.0f ms; the reader needs %.2f ms a line\n",
                wireMs, totalMs / kLines);
    return 0;
}
