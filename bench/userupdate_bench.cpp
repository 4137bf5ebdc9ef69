// Figures of the user update's rebuild: a capture of 4,000 users read and written over table
// Utenti of a working copy that already knows them all (surnames, names and notes kept), once
// with no names stored in the unit (no question), once with a name for every user and "yes to
// all" on the first question; beside the time the same capture takes on the wire at 9600 baud.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "db/database.h"
#include "db/schema.h"
#include "must.h"
#include "registry/aggiornamento.h"
#include "registry/registro.h"

using namespace kvr;
using kvr::bench::must;

namespace {

constexpr int kUsers = 4000;
constexpr int kRounds = 5;
constexpr double kBitsPerChar = 10.0;  // start bit, 8 data bits, stop bit
constexpr double kBaud = 9600.0;
const UserUpdateTexts kTexts{QStringLiteral("Trasferimento Utente: "),
                             QStringLiteral("Elaborazione Utente: "), 'S', 'A'};

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QByteArray number(int i) {
    return QByteArray::number(i).rightJustified(4, '0');
}

// The unit's list as the capture holds it.
QByteArray capture(bool names) {
    QByteArray text =
        "1\r\n UTENTE  A    B    C    D        STATO   NOME\r\n"
        " ----    -    -    -    -        -       ----------------\r\n";
    for (int i = 1; i <= kUsers; ++i) {
        QByteArray line = ' ' + number(i);
        for (int ch = 0; ch < 4; ++ch) line += QByteArray(4, ' ') + ((i >> ch) & 1 ? 'S' : 'N');
        line += QByteArray(8, ' ') + (i % 9 ? 'A' : 'D');
        if (names) line += QByteArray(7, ' ') + "UTENTE " + number(i);
        text += line + "\r\n";
    }
    return text + "\r\n\r\n\r\nLISTE\r\n1 - LISTA UTENTI\r\n2 - LISTA EVENTI\r\n";
}

struct Round {
    double read = 0;     // reading the capture alone
    double rebuild = 0;  // reading and rebuilding, as the update does
    RebuildResult result;
};

Round round(const DbKey& key, const QByteArray& text) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Archivi"));
    const AppPaths paths(dir.path());
    must(createFromTemplate(paths, Template::Registry, kAnagrafico, key));
    Status s;
    {
        // The registry knows every user, with texts typed on the PC.
        auto db = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
        must(db->BeginTrans());
        for (int i = 1; i <= kUsers; ++i) {
            const QString n = QString::fromLatin1(number(i));
            must(db->Execute(
                {QStringLiteral("INSERT INTO Utenti VALUES (?, ' ', 'X', ' ', ' ', ' ', "
                                "?, ?, ?)"),
                 {n, QStringLiteral("Cognome ") + n, QStringLiteral("Nome ") + n,
                  QStringLiteral("nota ") + n}}));
        }
        must(db->CommitTrans());
    }
    auto registro = WorkingRegistry::open(paths, key, &s);
    const QString file = paths.path(kFileCodTx);
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    out.close();

    Round r;
    QElapsedTimer t;
    t.start();
    UserList list;
    must(readUserList(file, kTexts.yes, kTexts.enabled, list));
    r.read = ms(t);
    t.restart();
    const Status done = rebuildFromCapture(
        registro->database(), file, kTexts,
        [](const QString&, const QString&) { return RispSiATutti; }, {}, &r.result);
    r.rebuild = ms(t);
    if (!done) std::printf("  failed: %s\n", qPrintable(done.detail()));
    return r;
}

}  // namespace

int main() {
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    std::printf("Rebuilding Utenti from a capture of %d users (median of %d rounds)\n", kUsers,
                kRounds);
    for (bool names : {false, true}) {
        const QByteArray text = capture(names);
        const double wireMs = double(text.size()) * kBitsPerChar / kBaud * 1000.0;
        std::vector<double> read, rebuild;
        Round last;
        for (int i = 0; i < kRounds; ++i) {
            last = round(key, text);
            read.push_back(last.read);
            rebuild.push_back(last.rebuild);
        }
        std::printf("\n%s: %lld bytes, %.0f ms on the wire at 9600 baud\n",
                    names ? "a name stored for every user, yes to all on the first question"
                          : "no names stored, no question",
                    static_cast<long long>(text.size()), wireMs);
        const QByteArray rebuilt = QStringLiteral("reading and rebuilding (%1 rows, %2 asked)")
                                       .arg(last.result.users)
                                       .arg(last.result.asked)
                                       .toLatin1();
        std::printf("  %-44s %8.2f ms\n", "reading the capture", median(read));
        std::printf("  %-44s %8.2f ms  %6.3f %% of the wire\n", rebuilt.constData(),
                    median(rebuild), 100.0 * median(rebuild) / wireMs);
    }
    return 0;
}
