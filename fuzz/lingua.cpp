// The language table, data a site may edit, parsed from any text. Every row kept is found by
// its key at its place, reads the same in the table and through the current language, and the
// table written out again in its own format parses to the same rows without an error.
//
// Input: the table's text in UTF-8.

#include "base/lingua.h"

#include "support/fuzzsupport.h"

namespace kvr::fuzz {
namespace {

// A text in the table's format: in double quotes, a double quote doubled, a line end as \n.
QString quoted(QString text) {
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")).replace(QStringLiteral("\r\n"),
                                                                     QStringLiteral("\\n")) +
           u'"';
}

}  // namespace

void oneInput(FuzzedDataProvider& in) {
    const QString text = QString::fromUtf8(remainingBytes(in));
    const TabellaLingua table = TabellaLingua::daTesto(text);
    const QStringList keys = table.chiavi();
    check(keys.size() == table.rows(), "one key per row");
    check(table.rows() + table.errori().size() <= text.count(u'\n') + 1,
          "a line gives a row or an error at most");

    BasLingua lingua(table);
    QString again;
    for (int lang = 1; lang <= 3; ++lang) {
        lingua.CaricaLingua(lang);
        check(lingua.lingua() == lang, "a language loads");
        for (int row = 0; row < keys.size(); ++row) {
            check(table.indice(keys[row]) == row, "a key finds its row", keys[row]);
            check(lingua(keys[row]) == table.text(row, lang),
                  "a row reads the same through the current language", keys[row]);
        }
    }
    lingua.CaricaLingua(0);
    check(lingua.lingua() == 3, "a language number out of range changes nothing");

    for (int row = 0; row < keys.size(); ++row)
        again += quoted(keys[row]) + u'\t' + quoted(table.text(row, 2)) + u'\t' +
                 quoted(table.text(row, 3)) + u'\n';
    const TabellaLingua reread = TabellaLingua::daTesto(again);
    check(reread.errori().isEmpty(), "the table written out reads without an error",
          reread.errori().join(u'\n'));
    check(reread.chiavi() == keys, "the table written out has the same keys");
    for (int row = 0; row < keys.size(); ++row)
        for (int lang = 1; lang <= 3; ++lang)
            check(reread.text(row, lang) == table.text(row, lang),
                  "the table written out has the same texts", keys[row]);
}

}  // namespace kvr::fuzz
