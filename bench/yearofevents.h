#pragma once
// What the benchmarks of the event search time against: a year of day files (365 files of 2,000
// events, 50 users, times through the day, a few disabled codes and channels) and the registry
// of their users, made through the program's own database layer; and the clocks they read.

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "base/paths.h"
#include "base/routines.h"
#include "db/database.h"
#include "db/preparedstatement.h"
#include "db/schema.h"
#include "events/eventline.h"
#include "must.h"

namespace kvr::bench {

constexpr int kDays = 365;
constexpr int kPerDay = 2000;
constexpr int kUsers = 50;

inline double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// A process's resident memory now ("VmRSS:"), or its peak ("VmHWM:") since the last
// resetPeak(), in MB: this process's, or that of process `pid`.
inline double residentMb(const char* field = "VmRSS:", qint64 pid = 0) {
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid)
                     : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ')[0].toDouble() / 1024;
    return 0;
}
inline void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

inline QString day(int index) {
    return QDate(2025, 1, 1).addDays(index).toString(QStringLiteral("dd/MM/yyyy"));
}

// `count` users in the registry, numbered from 0001, named "Cognome<n> Nome<n>".
inline void addUsers(const AppPaths& paths, const DbKey& key, int count) {
    Status s;
    auto registry = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
    must(s);
    must(registry->BeginTrans());
    for (int u = 1; u <= count; ++u)
        must(registry->Execute(
            {QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, Cognome, "
                            "Nome) VALUES (?, ' ', ?, ?)"),
             {QStringLiteral("%1").arg(u, 4, 10, QLatin1Char('0')),
              QStringLiteral("Cognome%1").arg(u), QStringLiteral("Nome%1").arg(u)}}));
    must(registry->CommitTrans());
}

// A year of day files and the registry of their users.
inline void makeFixture(const AppPaths& paths, const DbKey& key) {
    std::mt19937 random(20250101);
    Status s;
    addUsers(paths, key, kUsers);
    for (int d = 0; d < kDays; ++d) {
        const QString date = day(d);
        const QString file = dayFilePath(DataTrattini(date));
        must(createFromTemplate(paths, Template::Events, file, key));
        auto db = Database::OpenDatabase(paths.path(file), key, &s);
        must(s);
        must(db->BeginTrans());
        auto insert = PreparedStatement::prepare(
            *db,
            {QStringLiteral("INSERT INTO Eventi (NumUte, Data, Ora, AbUte, Canale, AbCh, DataOrd) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)")},
            &s);
        must(s);
        const QByteArray data = date.toUtf8();
        const QByteArray ordinal = DataOrdinabile(date).toUtf8();
        // Most events in working hours, some at night.
        std::vector<int> seconds(kPerDay);
        std::normal_distribution<double> workday(13 * 3600, 3.5 * 3600);
        for (int& second : seconds) second = std::clamp(int(workday(random)), 0, 86399);
        std::sort(seconds.begin(), seconds.end());
        for (int k = 0; k < kPerDay; ++k) {
            const QByteArray user =
                QByteArray::number(int(random() % kUsers) + 1).rightJustified(4, '0');
            const QByteArray ora =
                QTime(0, 0).addSecs(seconds[std::size_t(k)]).toString(u"HH:mm:ss").toUtf8();
            const bool disabled = random() % 100 < 3;
            const QByteArray channel(1, char('A' + random() % 4));
            const QByteArray abCh = random() % 100 < 8 ? "X" : " ";
            insert->bind(1, user);
            insert->bind(2, data);
            insert->bind(3, ora);
            insert->bind(4, disabled ? "X" : " ");
            insert->bind(5, disabled ? QByteArray() : channel);
            insert->bind(6, disabled ? QByteArray() : abCh);
            insert->bind(7, ordinal);
            must(insert->run());
        }
        insert.reset();
        must(db->CommitTrans());
    }
}

// The same, saying how long it took.
inline void makeFixtureTimed(const AppPaths& paths, const DbKey& key) {
    QElapsedTimer t;
    t.start();
    makeFixture(paths, key);
    std::printf("fixture: %d day files of %d events, %d users, made in %.1f s\n", kDays, kPerDay,
                kUsers, ms(t) / 1000);
}

}  // namespace kvr::bench
