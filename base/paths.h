#pragma once
// Every file of the program lives under the program's folder, named by a fixed relative path
// written with "\" separators ("\Archivi\Anagrafico.kvr"). File and folder names are compared
// without regard to case, as on the system the data files come from: "\Archivi\BackUp" and
// "\Archivi\Backup" are the same folder.

#include <QString>
#include <QStringView>

namespace kvr {

// Every file and folder of the program, relative to its folder; the one place their names are
// written.
inline constexpr QStringView kImpostazioni = u"\\Impost.stp";    // the settings
inline constexpr QStringView kImpostazioniTmp = u"\\Setup.tmp";  // a settings file being written
inline constexpr QStringView kPorte = u"\\Porte.stp";  // optional: the device of each port
inline constexpr QStringView kArchivi = u"\\Archivi";  // the data folder
inline constexpr QStringView kBackup = u"\\Archivi\\Backup";
// The program password: one line, ten spaces when no password is set.
inline constexpr QStringView kPasswordFile = u"\\Archivi\\Kvr_on.kvr";
// The user registry, the editor's working copy of it and the copy saved before it is replaced.
inline constexpr QStringView kAnagrafico = u"\\Archivi\\Anagrafico.kvr";
inline constexpr QStringView kAnatmp = u"\\Archivi\\Anatmp.$$$";
inline constexpr QStringView kAnaBack = u"\\Archivi\\BackUp\\AnaBack.kvr";
// The registry snapshots that the today's-events window and the event search read names from.
inline constexpr QStringView kAnaCon2 = u"\\Archivi\\AnaCon2.kvr";
inline constexpr QStringView kAnaCon = u"\\Archivi\\AnaCon.kvr";
// The result of the event search, made afresh from its template for every search.
inline constexpr QStringView kRisultatoRicerca = u"\\Archivi\\Eventitmp.$$$";
// The registry snapshot of the window that prints the last events.
inline constexpr QStringView kAnaPrn = u"\\Archivi\\AnaPrn.kvr";
// The empty templates: a day file of events, the search results, the registry.
inline constexpr QStringView kEventiOrg = u"\\Archivi\\Eventiorg.kvr";
inline constexpr QStringView kEventiTmp = u"\\Archivi\\Eventitmp.kvr";
inline constexpr QStringView kAnagraficoOrg = u"\\Archivi\\AnagraficoOrg.kvr";
// The captures of the unit's event list (download) and user list (user update).
inline constexpr QStringView kFileScarico = u"\\Archivi\\EventiKVR.tmp";
inline constexpr QStringView kFileCodTx = u"\\Archivi\\CodTx.tmp";
// The capture of the event list that a gap report compares with the day files.
inline constexpr QStringView kGapCapture = u"\\Archivi\\EventiKVR.gap";
// The lock of the one program that works with the serial port and the day files (portlock.h).
inline constexpr QStringView kPortLock = u"\\Archivi\\kvr220.lock";
// The user manuals, one a language.
inline constexpr QStringView kManualeItaliano = u"\\Istruzioni\\Italiano.pdf";
inline constexpr QStringView kManualeFrancese = u"\\Istruzioni\\Francese.pdf";
inline constexpr QStringView kManualeInglese = u"\\Istruzioni\\Inglese.pdf";

// The manual of language `lingua`: 1 Italian, 2 French, English for 3 and any other value.
QStringView manualFile(int lingua);

// The day file of events of `key` (DD-MM-YYYY): "\Archivi\Eventi_" + key + ".kvr".
QString dayFilePath(const QString& key);

class AppPaths {
  public:
    explicit AppPaths(QString programDir);

    const QString& programDir() const { return programDir_; }

    // The platform path of a relative path such as "\Archivi\Eventiorg.kvr". Each component
    // takes the spelling of an existing entry that matches it without regard to case; a
    // component with no such entry keeps the spelling given.
    QString path(QStringView relative) const;

    bool exists(QStringView relative) const;

  private:
    QString programDir_;
};

}  // namespace kvr
