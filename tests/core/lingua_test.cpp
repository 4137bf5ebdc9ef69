/*
 * Checks the language support: the table compiled into the program (Italian keys with French and
 * English texts), the BasLingua object that holds the current language, the choice of language
 * from a system locale, the parser of the tab-separated text format, and a scan of the program's
 * sources for the keys they quote. The table tests walk every key of tabella() and compare each
 * translation against its Italian row for access keys, line breaks, end spaces and end
 * punctuation, exempting only the rows listed in kFissati from the shape rules. The source scan
 * reads each file under the listed folders and requires every key quoted by a call to be a row of
 * the table.
 */
#include "base/lingua.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

// Readable texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kvr {
namespace {

// Every table test reads the same compiled-in table through incorporata(), so a change to it shows
// up in all of them at once.
const TabellaLingua& tabella() {
    return TabellaLingua::incorporata();
}

// Failure messages stay on one line: "a\r\nb" is shown as "a\nb" with its quotes, so end spaces
// remain visible.
QString show(const QString& testo) {
    QString s = testo;
    return u'"' + s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")) + u'"';
}

// Rows whose French and English texts are fixed rather than translated freely: words of the
// unit's console, texts the program has always shown, and rows with spaces at their ends.
// Several break the shape of their Italian key on purpose (spaces, end punctuation).
struct TestoFissato {
    const char16_t* key;
    const char16_t* francese;
    const char16_t* inglese;
};
// fissato() uses this list to exempt rows from the end-space and punctuation test, and
// TestiFissatiComeLaConsoleELaDocumentazione compares each of its texts exactly.
constexpr TestoFissato kFissati[] = {
    {u"FINE", u"**  FIN  **", u"END"},
    {u"Attivato", u"Autorise", u"Activated"},
    {u"CONTINUARE", u"CONTINUER", u"EXIT"},
    {u"s", u"o", u"y"},
    {u"n", u"n", u"n"},
    {u"A", u"V", u"E"},
    {u"S", u"O", u"Y"},
    {u"CODICE DISABILITATO", u"CODE INVALIDE'", u"CODE DISABLED"},
    {u"CANALE ", u"CANAL ", u"CHANNEL "},
    {u" DISABILITATO", u" INVALIDE'", u" DISABLED"},
    {u"N°", u"Nmbr.", u"Nr."},
    {u"Febbraio", u"Février", u"February"},
    {u"Agosto", u"Août", u"August"},
    {u"Dicembre", u"Decembre", u"December"},
    {u"Eventi", u"Évènements", u"Events"},
    {u"  &RICONOSCIMENTO                   TX", u"  &RECONNAISSANCE EMETTEUR",
     u"&TRANSMITTER DETECTION"},
    {u"Aggiornare il cognome dell'utente ", u"Mettre à jour le nom de l'usager ",
     u"Update the user surname "},
    {u" con il nome (", u" en utilisant le nom ", u" with the name "},
    {u") memorizzato nell'KVR220 ?", u" mémorisé dans l'KVR220? ", u" memorised in the KVR220? "},
    {u" non è ancora presente in anagrafica!\r\nSi consiglia di eseguire un 'AGGIORNAMENTO UTENTI'",
     u"ne figure pas encore dans les données générales!\r\nIl est conseillé d'effectuer une "
     u"'MISE À JOUR USAGERS'",
     u" is not in the personal data yet!\r\nYou are advised to carry out a USER UPDATE"},
    {u"Problemi di collegamento con l'KVR220!\r\n"
     u"Verificare che l'KVR220 sia acceso e correttamente collegato al PC",
     u"Problème de connexion avec l'KVR220!\r\n"
     u"Vérifier si l'KVR220 est allumé et branché correctement au PC",
     u"KVR220 connection problems!\r\n"
     u"Check that the KVR220 is switched on and correctly connected to the serial port of the PC."},
    {u"' esiste già!\r\nSovrascriverlo ?", u"' existe déjà! \r\nÉcrire dessus ?",
     u"' already exists!\r\nOverwrite ?"},
    {u"Buadrate aggiornato!\r\n"
     u"Premere il tasto di RESET sull'KVR220 e poi premere il tasto 'OK'",
     u"Buadrate mis à jour!\r\nAppuyer sur la touche de RESET sur l'KVR220 et ensuite appuyer "
     u"sur la touche 'OK'",
     u"Buadrate updated!\r\nPress the RESET button on the KVR220 and then press 'OK'"},
};

// Linear search with an exact match, end spaces included: "CANALE " is fixed, "CANALE" is not.
bool fissato(const QString& chiave) {
    for (const TestoFissato& f : kFissati) {
        if (chiave == QStringView(f.key)) return true;
    }
    return false;
}

// Counts only ASCII spaces, not tabs; a text made only of spaces returns its whole size.
qsizetype spaziIniziali(const QString& s) {
    qsizetype n = 0;
    while (n < s.size() && s[n] == u' ') ++n;
    return n;
}

// Counts from the end: " a  " gives 2. Together with spaziIniziali an all-space text counts its
// spaces twice, once from each end.
qsizetype spaziFinali(const QString& s) {
    qsizetype n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == u' ') ++n;
    return n;
}

// The punctuation mark a text ends with (before its trailing spaces), or 0.
QChar puntoFinale(const QString& s) {
    // trimmed() drops the trailing spaces first, so "Giorno: " yields ':'; a text with no end mark
    // yields a null QChar, so two unpunctuated texts compare equal.
    const QString t = s.trimmed();
    if (t.isEmpty() || !QStringLiteral(".!?:()'").contains(t.back())) return {};
    return t.back();
}

// The Italian keys quoted in C++ source text, with their escapes decoded: the single literal
// argument of L(...), and the caption key of captionedButton(parent, key, name). Calls with anything
// else as argument are not keys written by hand.
QStringList chiaviCitate(const QString& sorgente) {
    // Static so it is compiled once per run. The lookbehind (?<!\w) rejects QL( and xL( but lets
    // kvr::L( through, since ':' is not a word character. The literal allows no raw double quote,
    // backslash or newline except as an escape pair, and must close with ')' or ',', so a literal
    // split over two lines, an identifier or a character literal never matches.
    static const QRegularExpression chiamata(QStringLiteral(
        R"re((?:(?<!\w)L\(\s*u?"((?:[^"\\\n]|\\.)*)"\s*\))|(?:(?<!\w)pulsante\([^,()]*,\s*u?"((?:[^"\\\n]|\\.)*)"\s*,))re"));
    QStringList chiavi;
    for (auto it = chiamata.globalMatch(sorgente); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Exactly one alternative matches; captured(1) is null when the pulsante(...) alternative
        // matched, so its literal comes from group 2.
        const QString letterale = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        QString chiave;
        for (qsizetype i = 0; i < letterale.size(); ++i) {
            // A lone backslash at the end of the literal is kept as it is rather than read past
            // the end.
            if (letterale[i] != u'\\' || i + 1 == letterale.size()) {
                chiave += letterale[i];
                continue;
            }
            const QChar c = letterale[++i];
            if (c == u'r')
                chiave += u'\r';
            else if (c == u'n')
                chiave += u'\n';
            else if (c == u't')
                chiave += u'\t';
            else
                chiave += c;  // \" \\ \'
        }
        chiavi << chiave;
    }
    return chiavi;
}

// --- The table compiled into the program ----------------------------------------------------

TEST(LinguaTabella, IncorporataCompletaInTutteLeLingue) {
    // An empty list means the parser met no malformed row while building the table.
    EXPECT_EQ(tabella().errori(), QStringList());
    const QStringList chiavi = tabella().chiavi();
    // Every row the program was built with, then the rows added since; no key twice.
    ASSERT_GE(chiavi.size(), 186);
    // A set drops repeated keys, so a smaller set means some key appears twice.
    EXPECT_EQ(QSet<QString>(chiavi.cbegin(), chiavi.cend()).size(), chiavi.size())
        << "repeated key";
    EXPECT_EQ(chiavi.constFirst(), u"Visualizzatore di eventi per KVR220");
    EXPECT_EQ(chiavi[185], u"Password Attuale:");

    // The banner sits between "Eventi" and "Creazione file Excel" and is the same web address
    // in every language.
    const int banner = tabella().indice(u"");
    ASSERT_GT(banner, 0);
    EXPECT_EQ(chiavi[banner - 1], u"Eventi");
    EXPECT_EQ(chiavi[banner + 1], u"Creazione file Excel");
    EXPECT_TRUE(tabella().text(u"", kItaliano).startsWith(u"www."));
    EXPECT_EQ(tabella().text(u"", kFrancese), tabella().text(u"", kItaliano));
    EXPECT_EQ(tabella().text(u"", kInglese), tabella().text(u"", kItaliano));

    // The empty key is skipped here because its Italian text is the banner, not the key itself.
    for (const QString& chiave : chiavi) {
        if (!chiave.isEmpty()) {
            EXPECT_EQ(tabella().text(chiave, kItaliano), chiave);
        }
        // Covers every language number from kItaliano through kInglese, the same range the tests
        // below pass to text().
        for (int lingua = kItaliano; lingua <= kInglese; ++lingua) {
            EXPECT_FALSE(tabella().text(chiave, lingua).isEmpty())
                << show(chiave).toStdString() << " in language " << lingua;
        }
    }
}

TEST(LinguaTabella, TestiFissatiComeLaConsoleELaDocumentazione) {
    // ASSERT on the index stops each case before its text lookups when the row is missing.
    for (const TestoFissato& f : kFissati) {
        const QString chiave = QString::fromUtf16(f.key);
        SCOPED_TRACE(show(chiave).toStdString());
        ASSERT_GE(tabella().indice(chiave), 0);
        EXPECT_EQ(tabella().text(chiave, kItaliano), chiave);
        EXPECT_EQ(tabella().text(chiave, kFrancese), QStringView(f.francese));
        EXPECT_EQ(tabella().text(chiave, kInglese), QStringView(f.inglese));
    }
}

// An access key marked where the Italian has none, or lost, or doubled, breaks the caption.
// Line breaks are counted because messages are laid out line by line.
TEST(LinguaTabella, TastiDiAccessoERitorniACapoComeInItaliano) {
    // The Italian key may mark at most one access key; each translation must then mark exactly as
    // many as its key.
    for (const QString& chiave : tabella().chiavi()) {
        const QString italiano = tabella().text(chiave, kItaliano);
        EXPECT_LE(italiano.count(u'&'), 1) << show(italiano).toStdString();
        for (int lingua : {kFrancese, kInglese}) {
            const QString testo = tabella().text(chiave, lingua);
            SCOPED_TRACE(show(testo).toStdString());
            EXPECT_EQ(testo.count(u'&'), italiano.count(u'&'));
            // A trailing '&' has no letter after it to mark.
            EXPECT_FALSE(testo.endsWith(u'&'));
            const auto acapo = QStringLiteral("\r\n");
            EXPECT_EQ(testo.count(acapo), italiano.count(acapo));
            // Once the CR LF pairs are removed, any CR or LF still left was a lone one.
            QString senzaAcapo = testo;
            senzaAcapo.remove(acapo);
            EXPECT_FALSE(senzaAcapo.contains(u'\r') || senzaAcapo.contains(u'\n'))
                << "a lone CR or LF";
        }
    }
}

// Many rows are joined with values at run time ("Giorno: " + date, "Versione " + number), so a
// free translation keeps the spaces at both ends and the closing punctuation of its key.
TEST(LinguaTabella, SpaziEPunteggiaturaAgliEstremiComeInItaliano) {
    for (const QString& chiave : tabella().chiavi()) {
        // Fixed rows break the shape of their key on purpose, so comparing them would only report
        // expected differences.
        if (fissato(chiave)) continue;
        const QString italiano = tabella().text(chiave, kItaliano);
        for (int lingua : {kFrancese, kInglese}) {
            const QString testo = tabella().text(chiave, lingua);
            SCOPED_TRACE(show(italiano).toStdString() + " -> " + show(testo).toStdString());
            EXPECT_EQ(spaziIniziali(testo), spaziIniziali(italiano));
            EXPECT_EQ(spaziFinali(testo), spaziFinali(italiano));
            EXPECT_EQ(puntoFinale(testo), puntoFinale(italiano));
        }
    }
    // Spot checks of two rows that are joined with a value, so their trailing space must survive
    // translation.
    EXPECT_EQ(tabella().text(u"Giorno: ", kFrancese).back(), u' ');
    EXPECT_EQ(tabella().text(u"Versione ", kInglese).back(), u' ');
}

// Captions that share a menu bar, a menu or a window need different access keys in every
// language: a letter that two items share only moves the highlight between them.
TEST(LinguaTabella, TastiDiAccessoDistintiNelloStessoMenu) {
    // Each inner list is one menu bar, menu or window; the keys are the Italian captions.
    const QList<QStringList> gruppi = {
        {u"&File"_s, u"&Anagrafica"_s, u"&Consultazioni"_s, u"&Strumenti"_s, u"&?"_s},
        {u"&Rileva KVR220"_s, u"Imposta &Stampante"_s, u"&Esci"_s},
        {u"&Ricerca Eventi"_s, u"&Ultimi Eventi"_s, u"&Stampa Ultimi Eventi"_s},
        {u"&Setup per controllo KVR220"_s, u"&Numero eventi odierni da visualizzare"_s,
         u"A&llineamento Data"_s, u"Imposta &Baudrate"_s, u"&Recupero ultimi eventi dell'KVR"_s,
         u"&Abilitazione Password"_s, u"&Disabilitazione Password"_s},
        {u"&Istruzioni KVR220"_s, u"In&formazioni su KVR220"_s},
        {u"&ANNULLA"_s, u"&SALVA"_s, u"AGGIORNA &UTENTI"_s, u"STAM&PA"_s,
         u"  &RICONOSCIMENTO                   TX"_s},
        {u"&RICERCA"_s, u"STAM&PA"_s, u"ESPORTA IN &EXCEL"_s, u"&CHIUDI"_s},
        {u"&SI"_s, u"&NO"_s, u"SI &a tutti"_s, u"NO a &tutti"_s},
    };
    for (int lingua : {kItaliano, kFrancese, kInglese}) {
        for (const QStringList& gruppo : gruppi) {
            // The set is rebuilt for each group and language, so a letter may repeat across
            // groups.
            QSet<QChar> tasti;
            for (const QString& chiave : gruppo) {
                const QString testo = tabella().text(chiave, lingua);
                // Only the first '&' counts; the previous test already limits each text to one.
                const qsizetype e = testo.indexOf(u'&');
                // The marked letter must exist, so '&' may not be the last character.
                ASSERT_TRUE(e >= 0 && e + 1 < testo.size()) << show(chiave).toStdString();
                // Compared in upper case: "&a" and "&A" in one group would collide.
                const QChar tasto = testo[e + 1].toUpper();
                EXPECT_FALSE(tasti.contains(tasto)) << "key " << QString(tasto).toStdString()
                                                    << " twice, at " << show(testo).toStdString();
                tasti.insert(tasto);
            }
        }
    }
}

// --- The current language -------------------------------------------------------------------

TEST(LinguaBasLingua, CaricaLinguaIgnoraNumeriNonValidi) {
    // Before any valid load the language is 0 and every lookup and the banner return an empty
    // string.
    BasLingua righe;
    for (int errato : {0, 4, -1}) {
        righe.CaricaLingua(errato);
        EXPECT_EQ(righe.lingua(), 0);
        EXPECT_EQ(righe(u"Dicembre"), QString()) << "before any load, with " << errato;
        EXPECT_EQ(righe.banner(), QString());
    }

    // Once French is loaded, invalid numbers leave it in place rather than clearing it.
    righe.CaricaLingua(kFrancese);
    EXPECT_EQ(righe(u"Dicembre"), u"Decembre");
    for (int errato : {0, 4}) {
        righe.CaricaLingua(errato);
        EXPECT_EQ(righe.lingua(), kFrancese);
        EXPECT_EQ(righe(u"Dicembre"), u"Decembre") << "after French, with " << errato;
        EXPECT_EQ(righe(u"s"), u"o");
    }

    righe.CaricaLingua(kInglese);
    EXPECT_EQ(righe(u"Dicembre"), u"December");
    // The banner of the current language is the table's text for the empty key.
    EXPECT_EQ(righe.banner(), tabella().text(u"", kInglese));
    righe.CaricaLingua(kItaliano);
    EXPECT_EQ(righe(u"Dicembre"), u"Dicembre");
    EXPECT_EQ(righe.lingua(), kItaliano);
}

// Global because a Qt message handler is a plain function pointer and cannot capture a counter.
int avvisi = 0;
void contaAvvisi(QtMsgType tipo, const QMessageLogContext&, const QString&) {
    // Only warnings are counted; other message types pass without effect.
    if (tipo == QtWarningMsg) ++avvisi;
}

TEST(LinguaBasLingua, LeggeChiaviUtf8EAvvisaUnaVoltaPerChiaveIgnota) {
    BasLingua righe;
    righe.CaricaLingua(kFrancese);
    // The narrow literal is read as UTF-8, so "ì" finds the same row as the UTF-16 literal below.
    EXPECT_EQ(righe("Lunedì"), u"Lundi");  // a UTF-8 literal, not Latin-1
    EXPECT_EQ(righe(u"Lunedì"), u"Lundi");

    avvisi = 0;
    // The previous handler is saved and restored right after the two lookups, so messages from
    // other tests are not counted.
    const QtMessageHandler prima = qInstallMessageHandler(contaAvvisi);
    const QString prima_lettura = righe(u"Lunedi");
    const QString seconda_lettura = righe(u"Lunedi");
    qInstallMessageHandler(prima);
    // An unknown key comes back unchanged and is warned about on its first lookup only.
    EXPECT_EQ(prima_lettura, u"Lunedi");
    EXPECT_EQ(seconda_lettura, u"Lunedi");
    EXPECT_EQ(avvisi, 1);
}

// Italian and French locales map to their language whatever the country; every other locale, the C
// locale included, falls back to English.
TEST(LinguaDiSistema, LinguaPrimariaDelSistema) {
    const struct {
        QLocale locale;
        int lingua;
    } casi[] = {
        {QLocale(QLocale::Italian, QLocale::Italy), kItaliano},
        {QLocale(QLocale::Italian, QLocale::Switzerland), kItaliano},
        {QLocale(QLocale::French, QLocale::France), kFrancese},
        {QLocale(QLocale::French, QLocale::Canada), kFrancese},
        {QLocale(QLocale::English, QLocale::UnitedStates), kInglese},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), kInglese},
        {QLocale(QLocale::German, QLocale::Germany), kInglese},
        {QLocale(QLocale::Spanish, QLocale::Spain), kInglese},
        {QLocale::c(), kInglese},
    };
    for (const auto& caso : casi)
        EXPECT_EQ(LinguaDiSistema(caso.locale), caso.lingua) << caso.locale.name().toStdString();
}

// --- The table format -----------------------------------------------------------------------

TEST(LinguaFormato, LeggeVirgoletteRitorniACapoESpazi) {
    // Lines starting with '#' and blank lines are skipped; a doubled quote inside a text is one
    // quote; the escape \n becomes CR LF; a backslash before anything else is kept, as in C:\dati.
    const TabellaLingua t = TabellaLingua::daTesto(
        u"# comment\r\n"
        u"\r\n"
        u"\"Giorno: \"\t\"Il dit \"\"oui\"\"\"\t\"one\\ntwo\"\r\n"
        u"\"\"\t\"www.fr\"\t\"www.en\"\r\n"
        u"\"C:\\dati\"\t\"x\"\t\"y\"");
    EXPECT_EQ(t.errori(), QStringList());
    EXPECT_EQ(t.chiavi(), QStringList({u"Giorno: "_s, QString(), u"C:\\dati"_s}));
    EXPECT_EQ(t.text(u"Giorno: ", kItaliano), u"Giorno: ");
    EXPECT_EQ(t.text(u"Giorno: ", kFrancese), u"Il dit \"oui\"");
    EXPECT_EQ(t.text(u"Giorno: ", kInglese), u"one\r\ntwo");
    EXPECT_EQ(t.text(u"", kItaliano), u"www.en");  // the banner has no Italian words
    // An invalid language number or a key differing by one trailing space both give an empty
    // string.
    EXPECT_EQ(t.text(u"Giorno: ", 4), QString());
    EXPECT_EQ(t.text(u"Giorno:", kItaliano), QString());
}

TEST(LinguaFormato, SegnalaLaRigaMalformataETieneLeAltre) {
    const struct {
        const char16_t* riga;
        const char16_t* errore;
    } casi[] = {
        {u"\"b\"\t\"b\"", u"2 texts instead of 3"},
        {u"\"b\"\t\"b\"\t\"b\"\t\"b\"", u"4 texts instead of 3"},
        {u"\"b\"\t\"b\"\t\"b", u"text 3 has no closing double quote"},
        {u"\"b\"\t\"b\"\"", u"text 2 has no closing double quote"},
        {u"b\tb\tb", u"expected a text in double quotes at column 1"},
        {u"\"b\" \t\"b\"\t\"b\"", u"expected a TAB after text 1"},
        {u"\"b\"\t\"b\"\t\"b\" ", u"expected a TAB after text 3"},
        {u"\"a\"\t\"b\"\t\"b\"", u"the Italian text \"a\" is already a row"},
    };
    for (const auto& caso : casi) {
        const QString testo = u"\"a\"\t\"1\"\t\"1\"\n"_s + QString::fromUtf16(caso.riga) +
                              u"\n\"c\"\t\"3\"\t\"3\"\n"_s;
        SCOPED_TRACE(testo.toStdString());
        const TabellaLingua t = TabellaLingua::daTesto(testo);
        EXPECT_EQ(t.errori(), QStringList(u"line 2: "_s + QString::fromUtf16(caso.errore)));
        EXPECT_EQ(t.chiavi(), QStringList({u"a"_s, u"c"_s}));
        // The duplicate "a" row is dropped and the first one kept, so French still reads "1".
        EXPECT_EQ(t.text(u"a", kFrancese), u"1");
    }
}

// --- Keys written in the program's sources --------------------------------------------------

TEST(LinguaSorgenti, RiconosceLeChiamateConUnSoloLetterale) {
    // One call per case: plain and u"" literals, a qualified call, escapes, an accented key, and
    // five calls that must not count (another function, an identifier, a split literal, a prefixed
    // name, a character literal).
    const QString sorgente = QStringLiteral(R"cpp(
        label->setText(L("Data"));
        title = kvr::L(u"Giorno: ") + day;
        box(L("Il file '"), L("a\r\nb \"q\" \\"), L(u"Lunedì"));
        QL("not a key");
        L(chiave);
        L("x"
          "y");
        xL("no");
        L('c');
    )cpp");
    EXPECT_EQ(chiaviCitate(sorgente), QStringList({u"Data"_s, u"Giorno: "_s, u"Il file '"_s,
                                                   u"a\r\nb \"q\" \\"_s, u"Lunedì"_s}));
}

// A misspelt key compiles and only shows up as a warning at run time; this finds it at once.
TEST(LinguaSorgenti, OgniChiaveCitataEsisteNellaTabella) {
    // KVR_SOURCE_DIR must be defined by the build as the root of the program's sources.
    const QString radice = QStringLiteral(KVR_SOURCE_DIR);
    int citate = 0;
    for (const char* cartella :
         {"base", "db", "link", "events", "registry", "operations", "app", "cli"}) {
        // A folder that moved away would otherwise be skipped without a word.
        ASSERT_TRUE(QDir(radice + u'/' + QLatin1String(cartella)).exists()) << cartella;
        // Searches recursively, taking both .cpp and .h files, since headers may quote keys too.
        QDirIterator it(radice + u'/' + QLatin1String(cartella), {u"*.cpp"_s, u"*.h"_s},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString percorso = it.next();
            QFile file(percorso);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << percorso.toStdString();
            // Read as UTF-8 so accented keys compare equal to the table's rows.
            for (const QString& chiave : chiaviCitate(QString::fromUtf8(file.readAll()))) {
                ++citate;
                EXPECT_GE(tabella().indice(chiave), 0)
                    << percorso.toStdString() << ": no row named " << show(chiave).toStdString();
            }
        }
    }
    // base/lingua.h shows calls in its own comments, so a scan that finds nothing is broken.
    EXPECT_GT(citate, 0) << "the scan found no L(...) call at all";
}

}  // namespace
}  // namespace kvr
