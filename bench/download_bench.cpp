// Figures of the filing of a download: a capture of 4,000 events stored into day files, first
// into files that do not exist yet, then again into files that already hold every event (each
// one found as a duplicate), beside the time the same lines take on the wire at 9600 baud.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "events/eventstore.h"
#include "must.h"
#include "operations/download.h"

using namespace kvr;
using kvr::bench::must;

namespace {

constexpr int kEvents = 4000;
constexpr int kRounds = 5;
constexpr double kBitsPerChar = 10.0;  // start bit, 8 data bits, stop bit
constexpr double kBaud = 9600.0;
const QDate kToday(2026, 12, 5);
const DownloadTexts kTexts{QStringLiteral("Trasferimento Evento: "),
                           QStringLiteral("Elaborazione Evento: ")};

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// A capture as the unit prints it: the echo of "2", `kEvents` lines oldest first spread over
// `days` days up to today, the empty line that ends the list.
QByteArray capture(int days) {
    QByteArray text = "2\r\n";
    const int perDay = (kEvents + days - 1) / days;
    for (int i = 0; i < kEvents; ++i) {
        const QDate date = kToday.addDays(-(days - 1) + i / perDay);
        const int second = (i % perDay) * 7;
        const QByteArray line = QByteArray::number(i + 1).rightJustified(4, ' ') + ")   " +
                                date.toString(u"dd/MM").toLatin1() + " - UTENTE #" +
                                QByteArray::number(1 + i % 500).rightJustified(4, '0') +
                                " CANALE \"" + char('A' + i % 4) +
                                (i % 3 ? " Attivato " : " Non attivato ") +
                                QByteArray::number(second / 3600 % 24).rightJustified(2, '0') +
                                ':' + QByteArray::number(second / 60 % 60).rightJustified(2, '0') +
                                ':' + QByteArray::number(second % 60).rightJustified(2, '0');
        text += line + "\r\n";
    }
    return text + "\r\n";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double first = 0;  // into new files
    double again = 0;  // every event already there, the day files just opened
    double warm = 0;   // the same with today's file already open and known (a second download)
    int stored = 0;
    int duplicates = 0;
};

Figures storeRound(const DbKey& key, const QByteArray& text) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Archivi"));
    const AppPaths paths(dir.path());
    const QString file = paths.path(kFileScarico);
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    out.close();

    Figures f;
    StoreResult r;
    QElapsedTimer t;
    {
        // As at connection: the store has today's file open.
        EventStore store(paths, key);
        must(store.openDay(QStringLiteral("05-12-2026")));
        t.start();
        must(archiviaEventi(file, store, kToday, "Attivato", kTexts, {}, &r));
        f.first = ms(t);
        f.stored = r.stored;
        t.restart();
        must(archiviaEventi(file, store, kToday, "Attivato", kTexts, {}, &r));
        f.warm = ms(t);
    }
    {
        // A later run of the program: nothing of the day files is known yet.
        EventStore store(paths, key);
        must(store.openDay(QStringLiteral("05-12-2026")));
        t.restart();
        must(archiviaEventi(file, store, kToday, "Attivato", kTexts, {}, &r));
        f.again = ms(t);
        f.duplicates = r.duplicates;
    }
    return f;
}

}  // namespace

int main() {
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    std::printf("Filing a download of %d events (median of %d rounds)\n", kEvents, kRounds);
    for (int days : {1, 20}) {
        const QByteArray text = capture(days);
        const double wireMs = double(text.size()) * kBitsPerChar / kBaud * 1000.0;
        std::vector<double> first, again, warm;
        Figures last;
        for (int round = 0; round < kRounds; ++round) {
            last = storeRound(key, text);
            first.push_back(last.first);
            again.push_back(last.again);
            warm.push_back(last.warm);
        }
        std::printf(
            "\n%d events over %d day file%s: %lld bytes, %.0f ms on the wire at 9600 baud\n",
            kEvents, days, days == 1 ? "" : "s", static_cast<long long>(text.size()), wireMs);
        std::printf(
            "  into new files (%d stored)                  %8.2f ms  %6.3f %% of the wire\n",
            last.stored, median(first), 100.0 * median(first) / wireMs);
        std::printf("  again, files just opened (%d duplicates)  %8.2f ms  %6.3f %% of the wire\n",
                    last.duplicates, median(again), 100.0 * median(again) / wireMs);
        std::printf(
            "  again, second download of the same run      %8.2f ms  %6.3f %% of the wire\n",
            median(warm), 100.0 * median(warm) / wireMs);
    }
    return 0;
}
