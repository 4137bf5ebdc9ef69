#pragma once
// The settings file "\Impost.stp" under the program folder: 8-bit text (Latin-1), one setting
// per line written as key, "=", value, lines ended by CR LF. A key is found by the key name
// followed by "=" anywhere in a line, so the order of the lines does not matter, and a line that
// holds no known key is carried along unchanged when another key is rewritten. The DBKEY line
// holds the site's passphrase and no other key, whatever its text.
//
// The printer is kept on two lines written together: PRN, its index in the system's list of
// printers (which other readers of the file rely on), and PRNNAME, its name, with every byte
// that is not a letter, a digit or one of "-._~" written as "%" and two hex digits of its UTF-8
// (so the name holds no "=", no line end and no character outside Latin-1). A file without a
// PRNNAME line, or with an empty one, names no printer: the index alone chooses it.
// PRNNAME=*PDF (a raw "*", which no encoded name holds) chooses the PDF file instead of a printer:
// every report is then saved as a PDF file the operator names. PRN is -1 beside it, the index
// of "no printer", so a reader that knows only the index sees a PC without a printer.
//
// The program's own lines are written at the first successful detection. Until the file holds a
// COM line every start is a first run, so a file holding only the DBKEY line that a site writes
// before the first start is a first run too. The DBKEY line, and the TRACE line that asks the
// window program for a wire trace, are never written by the program and are kept by every
// write.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>

#include "base/paths.h"
#include "base/status.h"

namespace kvr {

class SettingsFile {
  public:
    explicit SettingsFile(AppPaths paths);

    bool exists() const;

    // The file's full path, for messages.
    QString path() const;

    // Whether some line holds key + "=" (the rule LeggiImpostazione finds a key by).
    bool HaChiave(QStringView key) const;

    // Whether a start with this file is a first run: no file, or no COM line in it.
    bool PrimoAvvio() const { return !HaChiave(u"COM"); }

    // The value of one key: everything behind the first "=" of the first line that contains
    // key + "=" (case-sensitive), with leading and trailing spaces removed. Empty when no line
    // holds the key or the file is missing or unreadable.
    QString LeggiImpostazione(QStringView key) const;

    // Replaces every line that contains key + "=" with newLine (the complete line, key
    // included) and carries every other line along unchanged, in order; a key with no line is
    // added as the last line. The file is replaced atomically: a crash at any moment leaves
    // either the old or the new file. NotFound when there is no settings file, Io when it cannot
    // be read, is read-only or the new one cannot be written; either way the old file stays as
    // it was.
    [[nodiscard]] Status ScriviImpostazione(QStringView key, const QString& newLine);

    // Several keys as above (key, new line), in one write: all of them or none.
    [[nodiscard]] Status ScriviImpostazioni(const QList<std::pair<QString, QString>>& righe);

    // Writes the whole file anew with these lines (first run), atomically as above. The DBKEY
    // line(s) of the old file follow them unless `lines` holds one: the databases are keyed
    // with it, so losing it would lock them all; so do its TRACE line(s). Io, and the old file
    // untouched, when an existing file cannot be read.
    [[nodiscard]] Status ScriviTutto(const QStringList& lines);

  private:
    AppPaths paths_;
};

// The settings as the program uses them. A default-made value is the state of a first run:
// zero or empty until the first successful detection writes the settings file.
struct Impostazioni {
    int NumCom = 0;
    QString Settings;
    int Lingua = 0;
    int MinutiCheck = 0;
    int NumEvOd = 0;
    int IndiceStampante = 0;
    QString ChiaveDb;
    // The name of the printer at IndiceStampante when it was chosen; empty when none is known.
    QString printerName;
    // The reports go to a PDF file, not to a printer (PRNNAME=*PDF); IndiceStampante is then -1
    // and printerName empty.
    bool pdfFile = false;

    bool operator==(const Impostazioni&) const = default;
};

// The line of one setting as the program writes it: the key, "=", the value.
QString settingLine(QStringView key, const QString& value);

// The seven lines of the program's own settings, in the order the first detection writes them:
// COM, SETTINGS, LINGUA, CHECK, NUMEVOD, PRN, PRNNAME.
QStringList settingsLines(const Impostazioni& imp);

// The settings changed while the program runs, each written at once: the line speed (SETTINGS,
// after the unit's speed changed), the minutes between presence checks (CHECK), the number of
// today's events shown (NUMEVOD) and the printer (PRN and PRNNAME, in one write), or the PDF
// file in its place (PRN=-1, PRNNAME=*PDF).
[[nodiscard]] Status writeLineSpeed(SettingsFile& file, const QString& settings);
[[nodiscard]] Status writeCheckMinutes(SettingsFile& file, int minutes);
[[nodiscard]] Status writeTodayEvents(SettingsFile& file, int count);
[[nodiscard]] Status writePrinter(SettingsFile& file, int index, const QString& name);
[[nodiscard]] Status writePdfDestination(SettingsFile& file);

// Reads the settings, one LeggiImpostazione per key: COM, LINGUA, SETTINGS, CHECK, NUMEVOD, PRN
// and the optional PRNNAME and DBKEY. The program writes every key itself, so a missing, empty or
// non-numeric value means a damaged file; each then gets the default documented at its line
// in settings.cpp rather than a zero that would leave the program without a port or language.
Impostazioni LeggiImpostazioni(const SettingsFile& file, int linguaDiSistema);

}  // namespace kvr
