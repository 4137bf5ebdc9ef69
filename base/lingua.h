#pragma once
// The language table: every caption and message of the program in Italian, French and English.
//
// A row is named by its exact Italian text (its key), so callers read a row as
// L(u"Password errata!"). The rows live in data/lingua.txt, compiled into the program; that
// file's header describes its format for translators. A few rows are words of the unit's
// console ("FINE", "Attivato", "s", ...), which speaks the same language as the program.

#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUtf8StringView>
#include <array>

namespace kvr {

// Language numbers, as in the settings file and the unit's console: 1 Italian, 2 French,
// 3 English.
constexpr int kItaliano = 1;
constexpr int kFrancese = 2;
constexpr int kInglese = 3;

class TabellaLingua {
  public:
    // The table compiled into the program (resource ":/kvr/lingua.txt"), parsed once.
    static const TabellaLingua& incorporata();

    // Parses table text. A malformed line is skipped and recorded in errori(), with its line
    // number; the other rows are kept.
    static TabellaLingua daTesto(QStringView testo);

    // Format problems found while parsing (empty when the text was fine).
    QStringList errori() const { return errori_; }

    // The Italian keys in table order; the banner's key is the empty text.
    QStringList chiavi() const;

    int rows() const { return static_cast<int>(righe_.size()); }

    // The position of a row in table order, -1 for a key that is not in the table.
    int indice(QStringView chiave) const;

    // One row in one language; a null text for an unknown key or language.
    QString text(QStringView chiave, int lingua) const;
    QString text(int riga, int lingua) const;

  private:
    using Testi = std::array<QString, 3>;  // Italian, French, English

    QList<Testi> righe_;
    QHash<QString, int> indici_;
    QStringList errori_;
};

// The rows of the current language, as the program reads them everywhere.
class BasLingua {
  public:
    // The table must outlive this object.
    explicit BasLingua(const TabellaLingua& tabella = TabellaLingua::incorporata());

    // Sets every row to its text in `lingua`. Any value other than 1, 2 or 3 changes nothing,
    // so the rows keep what they held (empty texts before the first successful call): a
    // damaged language setting must not leave the program half in one language.
    void CaricaLingua(int lingua);

    // The language last loaded, 0 before any.
    int lingua() const { return lingua_; }

    // The current text of a row named by its Italian key. A key that is not in the table is a
    // programming error: the key itself comes back, and a warning is printed once per key.
    QString operator()(QStringView chiave) const;
    QString operator()(QUtf8StringView chiave) const {
        return (*this)(QStringView(chiave.toString()));
    }

    // The banner row, the web address shown at the bottom of the main window.
    QString banner() const { return (*this)(u""); }

  private:
    const TabellaLingua& tabella_;
    QStringList attuali_;
    int lingua_ = 0;
    mutable QSet<QString> chiaviIgnote_;
};

// The process-wide table that windows and messages read; empty until the start routine loads
// a language.
BasLingua& Lingua();

// Reads one row of the current language: L(u"Data"), or L("Lunedì") from UTF-8 source.
inline QString L(QStringView chiave) {
    return Lingua()(chiave);
}
inline QString L(QUtf8StringView chiave) {
    return Lingua()(chiave);
}

// The language of the system's locale: Italian gives 1, French 2, English and every other
// language 3. Used on a first run, before the unit has told its console language.
int LinguaDiSistema();
int LinguaDiSistema(const QLocale& locale);

}  // namespace kvr
