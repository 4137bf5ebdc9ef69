// The user update from the unit: its user list, any bytes in any pieces, captured and then
// rebuilt into the registry's working copy as the window does it. A list cut short, or with a
// damaged user row, changes nothing; a whole one leaves exactly its users (a reference below,
// from the rules of the list), the names typed on the PC kept unless the operator took the
// unit's.
//
// Input: the bytes the unit prints after "1", then from its end the operator's answers and the
// plan of the pieces.

#include <QFile>

#include "db/database.h"
#include "db/schema.h"
#include "registry/aggiornamento.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {
namespace {

struct Row {
    QString numUte, uteAb, ch, cognome, nome, note;
    bool operator==(const Row&) const = default;
};

// What the registry holds before each update: two users with names typed on the PC.
const QList<Row> kBefore = {{"0001", " ", "X X ", "ROSSI", "MARIO", "badge 1"},
                            {"0003", "X", "    ", "BIANCHI", "ANNA", ""}};

struct Registry {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    Registry() {
        const QString path = dir.filePath(QStringLiteral("Anatmp.kvr"));
        Status s = createFromSchema(path, Template::Registry, fuzzKey());
        if (s) db = Database::OpenDatabase(path, fuzzKey(), &s);
        check(bool(db), "the registry can be made", s.detail());
    }
    void reset() {
        check(db->Execute({QStringLiteral("DELETE FROM Utenti")}).isOk(), "the registry empties");
        for (const Row& r : kBefore)
            check(db->Execute({QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, ChA, ChB, ChC, "
                                              "ChD, Cognome, Nome, Note) VALUES (?, ?, ?, ?, ?, "
                                              "?, ?, ?, ?)"),
                               {r.numUte, r.uteAb, r.ch.mid(0, 1), r.ch.mid(1, 1), r.ch.mid(2, 1),
                                r.ch.mid(3, 1), r.cognome, r.nome, r.note}})
                      .isOk(),
                  "the registry takes its users");
    }
    QList<Row> rows() {
        Status s;
        auto rs = db->OpenRecordset({QStringLiteral("SELECT * FROM Utenti ORDER BY NumUte")},
                                    RecordsetType::Snapshot, &s);
        check(bool(rs), "the registry can be read", s.detail());
        QList<Row> rows;
        for (; !rs->Eof(); rs->MoveNext())
            rows.append({rs->Field(u"NumUte"), rs->Field(u"UteAb"),
                         rs->Field(u"ChA") + rs->Field(u"ChB") + rs->Field(u"ChC") +
                             rs->Field(u"ChD"),
                         rs->Field(u"Cognome"), rs->Field(u"Nome"), rs->Field(u"Note")});
        return rows;
    }
};

// The registry after a whole list, by the rules: the users are the rows between the rule
// (" ----") and the first empty line; a row starts, after its spaces, with four digits and then
// a space or nothing; a row shorter than its state letter (33rd character of the trimmed row)
// spoils the whole list, other lines are skipped; a number listed again counts once. Rights
// at 9, 14, 19, 24 ("S"), state at 33 ("A" enabled), the unit's name from 41.
std::optional<QList<Row>> expectedRegistry(const QList<QByteArray>& lines, uint32_t answers) {
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].startsWith(" ----")) ++i;
    QMap<QString, Row> rows;
    bool allYes = false, allNo = false;
    int asked = 0;
    for (++i; i < lines.size(); ++i) {
        const QByteArray t = lines[i].trimmed();
        if (lines[i].isEmpty()) return rows.values();
        const bool digits = t.size() >= 4 && std::all_of(t.begin(), t.begin() + 4, [](char c) {
                                return c >= '0' && c <= '9';
                            });
        if (!digits || (t.size() > 4 && t[4] != ' ')) continue;
        if (t.size() < 33) return std::nullopt;
        const QString number = QString::fromLatin1(t.left(4));
        if (rows.contains(number)) continue;
        Row row{number, t[32] == 'A' ? " " : "X", {}, {}, {}, {}};
        for (const int at : {8, 13, 18, 23}) row.ch += t[at] == 'S' ? u'X' : u' ';
        const auto known = std::find_if(kBefore.cbegin(), kBefore.cend(),
                                        [&](const Row& r) { return r.numUte == number; });
        if (known != kBefore.cend()) {
            row.cognome = known->cognome;
            row.nome = known->nome;
            row.note = known->note;
        }
        const QString name = QString::fromLatin1(t.mid(40)).trimmed();
        bool take = allYes;
        if (!name.isEmpty() && !allYes && !allNo) {
            const int answer = int((answers >> (2 * (asked++ % 16))) & 3) + 1;
            take = answer == RispSi;
            allYes = answer == RispSiATutti;
            allNo = answer == RispNoATutti;
            take = take || allYes;
        }
        if (take && !name.isEmpty()) {
            row.cognome = name;
            row.nome.clear();
        }
        rows.insert(number, row);
    }
    return std::nullopt;
}

QString describe(const QList<Row>& rows) {
    QStringList out;
    for (const Row& r : rows)
        out << QStringList{r.numUte, r.uteAb, r.ch, r.cognome, r.nome, r.note}.join(u'|');
    return out.join(u'\n');
}

}  // namespace

void oneInput(FuzzedDataProvider& in) {
    static Registry registry;
    registry.reset();
    const uint32_t answers = in.ConsumeIntegral<uint32_t>();
    ListingUnit unit("1", in);
    const QByteArray& bytes = unit.listing();

    const QString capture = registry.dir.filePath(QStringLiteral("CodTx.tmp"));
    QFile::remove(capture);
    UserDownloadRequest request{kPassword, capture, kItalian, {"T ", "E ", 'S', 'A'}};
    UserCaptureCounters counters;
    const Status dialogue = recuperaUtenti(unit.session(), request, counters);

    Status rebuilt(Code::Cancelled);
    int questions = 0;
    if (dialogue) {
        uint32_t left = answers;
        rebuilt = rebuildFromCapture(*registry.db, capture, request.texts,
                                    [&](const QString&, const QString&) {
                                        const int answer = int(left & 3) + 1;
                                        left = (left >> 2) | (left << 30);
                                        ++questions;
                                        return RispostaNome(answer);
                                    });
    }
    const QList<Row> after = registry.rows();
    trace(QStringLiteral("dialogue %1 (%2), rebuild %3 (%4), %5 questions\n%6")
              .arg(dialogue.isOk())
              .arg(dialogue.detail())
              .arg(rebuilt.isOk())
              .arg(rebuilt.detail())
              .arg(questions)
              .arg(describe(after)));
    if (!dialogue) {
        check(after == kBefore, "a user list cut short changes no registry", describe(after));
        return;
    }
    check(counters.prompts == 3, "a user update succeeds only with a whole list");
    const std::optional<QList<Row>> want = expectedRegistry(capturedLines(bytes), answers);
    if (!want) {
        check(!rebuilt && rebuilt.code() == Code::Protocol && after == kBefore,
              "a list that is no whole user list changes no registry", describe(after));
        return;
    }
    check(rebuilt.isOk(), "a whole user list is taken", rebuilt.detail());
    if (after != *want)
        violated("the registry holds exactly the users of the list",
                 QStringLiteral("registry:\n") + describe(after) + QStringLiteral("\nexpected:\n") +
                     describe(*want));
    check(!QFile::exists(capture), "the capture goes once the registry is rebuilt");
}

}  // namespace kvr::fuzz
