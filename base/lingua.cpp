/*
 * Parses the language table and serves its rows. daTesto reads each line into three texts with
 * leggiCampi, indexes the Italian key in indici_ and keeps the row in righe_; incorporata parses
 * the compiled resource once. BasLingua copies one language's column into attuali_ on
 * CaricaLingua. Its operator() then looks a key up in the table's index and returns the copied
 * text, so a lookup costs one hash search and no parsing. Lingua() is the single BasLingua that
 * the L helpers read.
 */
#include "base/lingua.h"

#include <QFile>
#include <QtDebug>
#include <optional>

namespace kvr {

namespace {

// Each line must hold exactly this many texts: Italian, French, English.
constexpr int kCampi = 3;

// Reads the quoted texts of one table line. Returns the texts, or std::nullopt with `errore`
// set when the line is malformed.
std::optional<QStringList> leggiCampi(QStringView riga, QString& errore) {
    QStringList campi;
    qsizetype p = 0;
    while (true) {
        // Each text must start at p with a quote; on the first pass p is 0, later it sits just
        // after a TAB.
        if (p >= riga.size() || riga[p] != u'"') {
            errore = QStringLiteral("expected a text in double quotes at column %1").arg(p + 1);
            return std::nullopt;
        }
        QString campo;
        bool chiuso = false;
        for (++p; p < riga.size(); ++p) {
            const QChar c = riga[p];
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one quote: "a""b" yields a"b.
                if (p + 1 < riga.size() && riga[p + 1] == u'"') {
                    campo += u'"';
                    ++p;
                    continue;
                }
                chiuso = true;
                ++p;
                break;
            }
            // A backslash followed by n becomes a CR LF line end; any other backslash is kept as
            // it is.
            if (c == u'\\' && p + 1 < riga.size() && riga[p + 1] == u'n') {
                campo += QStringLiteral("\r\n");
                ++p;
                continue;
            }
            campo += c;
        }
        if (!chiuso) {
            errore = QStringLiteral("text %1 has no closing double quote").arg(campi.size() + 1);
            return std::nullopt;
        }
        campi << campo;
        // The line may end right after a closing quote; anything else there must be the TAB before
        // the next text.
        if (p == riga.size()) break;
        if (riga[p] != u'\t') {
            errore = QStringLiteral("expected a TAB after text %1").arg(campi.size());
            return std::nullopt;
        }
        ++p;
    }
    // The count is checked only after the whole line is read, so two or four well-formed texts are
    // still refused.
    if (campi.size() != kCampi) {
        errore = QStringLiteral("%1 texts instead of %2").arg(campi.size()).arg(kCampi);
        return std::nullopt;
    }
    return campi;
}

}  // namespace

const TabellaLingua& TabellaLingua::incorporata() {
    // As a function-local static, the resource is read and parsed on the first call only, and
    // every later call returns the same table.
    static const TabellaLingua tabella = [] {
        // Registered by data/CMakeLists.txt; Qt links its initializer into every program that
        // links kvr_base, so no Q_INIT_RESOURCE is needed.
        QFile file(QStringLiteral(":/kvr/lingua.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            TabellaLingua vuota;
            vuota.errori_ << QStringLiteral("the language table %1 is missing from the program")
                                 .arg(file.fileName());
            qCritical().noquote() << vuota.errori_.constFirst();
            // The empty table has no rows, so every lookup through BasLingua falls back to its
            // key.
            return vuota;
        }
        TabellaLingua letta = daTesto(QString::fromUtf8(file.readAll()));
        for (const QString& errore : letta.errori_)
            qCritical().noquote() << "lingua.txt:" << errore;
        return letta;
    }();
    return tabella;
}

TabellaLingua TabellaLingua::daTesto(QStringView testo) {
    TabellaLingua tabella;
    int numero = 0;
    for (QStringView riga : testo.split(u'\n')) {
        ++numero;
        if (riga.endsWith(u'\r')) riga.chop(1);  // a file saved with CR LF line ends
        // Blank lines and comment lines are skipped but still counted, so error messages carry the
        // file's own line numbers.
        if (riga.trimmed().isEmpty() || riga.startsWith(u'#')) continue;

        QString errore;
        const std::optional<QStringList> campi = leggiCampi(riga, errore);
        if (!campi) {
            tabella.errori_ << QStringLiteral("line %1: %2").arg(numero).arg(errore);
            continue;
        }
        const QString& chiave = campi->at(0);
        // A second row with the same key is refused and the first one stays.
        if (tabella.indici_.contains(chiave)) {
            tabella.errori_ << QStringLiteral("line %1: the Italian text \"%2\" is already a row")
                                   .arg(numero)
                                   .arg(chiave);
            continue;
        }
        // The banner has no Italian words to name it: its key is empty and in Italian it
        // shows the English text, a web address that reads the same in every language.
        const QString italiano = chiave.isEmpty() ? campi->at(2) : chiave;
        // The index is recorded before appending, so rows() here is the new row's position.
        tabella.indici_.insert(chiave, tabella.rows());
        tabella.righe_.append(Testi{italiano, campi->at(1), campi->at(2)});
    }
    return tabella;
}

QStringList TabellaLingua::chiavi() const {
    // Every appended row gets an index entry, so each slot is filled by its key's stored position.
    QStringList chiavi(rows(), QString());
    for (auto it = indici_.cbegin(); it != indici_.cend(); ++it) chiavi[it.value()] = it.key();
    return chiavi;
}

int TabellaLingua::indice(QStringView chiave) const {
    return indici_.value(chiave.toString(), -1);
}

QString TabellaLingua::text(QStringView chiave, int lingua) const {
    return text(indice(chiave), lingua);
}

QString TabellaLingua::text(int riga, int lingua) const {
    // For example, riga 4 with lingua 3 reads righe_[4][2], the English text.
    if (riga < 0 || riga >= rows() || lingua < kItaliano || lingua > kInglese) return {};
    return righe_[riga][lingua - 1];
}

BasLingua::BasLingua(const TabellaLingua& tabella)
    : tabella_(tabella), attuali_(tabella.rows(), QString()) {}

void BasLingua::CaricaLingua(int lingua) {
    if (lingua != kItaliano && lingua != kFrancese && lingua != kInglese) return;
    for (int riga = 0; riga < tabella_.rows(); ++riga)
        attuali_[riga] = tabella_.text(riga, lingua);
    lingua_ = lingua;
}

QString BasLingua::operator()(QStringView chiave) const {
    const int riga = tabella_.indice(chiave);
    // A known key reads the copied text of the current language; before any CaricaLingua that is
    // the null text set by the constructor.
    if (riga >= 0) return attuali_[riga];
    const QString testo = chiave.toString();
    // chiaviIgnote_ is mutable so this const lookup can remember which keys it has already warned
    // about.
    if (!chiaviIgnote_.contains(testo)) {
        chiaviIgnote_.insert(testo);
        qWarning().noquote() << "Language table: no row named" << ('"' + testo + '"');
    }
    return testo;
}

BasLingua& Lingua() {
    // Built on first use from the compiled table, which it refers to for the life of the program.
    static BasLingua lingua;
    return lingua;
}

int LinguaDiSistema() {
    return LinguaDiSistema(QLocale::system());
}

int LinguaDiSistema(const QLocale& locale) {
    switch (locale.language()) {
        case QLocale::Italian:
            return kItaliano;
        case QLocale::French:
            return kFrancese;
        // English and every language other than Italian and French.
        default:
            return kInglese;
    }
}

}  // namespace kvr
