#pragma once
// Every file of the program lives under the program's folder, named by a fixed relative path
// written with "\" separators ("\Archivi\Anagrafico.kvr"). File and folder names are compared
// without regard to case, as on the system the data files come from: "\Archivi\BackUp" and
// "\Archivi\Backup" are the same folder.
//
// The program's folder is where the settings, the port map and the data folder live: beside the
// program in a portable copy (and the build folder), the user's data folder when the program is
// installed. What the program was installed with (the empty templates, the manuals) is read
// from its installed folder, which is the program's folder in a portable copy.

#include <QString>
#include <QStringView>
#include <functional>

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
// The user registry and the copy saved before it is replaced. The editor's working copy of it,
// the event search's result and the registry snapshots of the event windows are work files of
// the process that makes them, named by base/workfiles.h.
inline constexpr QStringView kAnagrafico = u"\\Archivi\\Anagrafico.kvr";
inline constexpr QStringView kAnaBack = u"\\Archivi\\BackUp\\AnaBack.kvr";
// Which site and unit of the central store the folder is (central/storeidentity.h).
inline constexpr QStringView kStoreIdentity = u"\\Archivi\\store.id";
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
// What a running capture last did, for a monitoring check (operations/capturestate.h).
inline constexpr QStringView kCaptureState = u"\\Archivi\\capture.state";
// How far the capture got publishing live events to an MQTT broker (mqtt/publishmarks.h).
inline constexpr QStringView kPublishMarks = u"\\Archivi\\mqtt.marks";
// The user manuals, one a language.
inline constexpr QStringView kManualeItaliano = u"\\Istruzioni\\Italiano.pdf";
inline constexpr QStringView kManualeFrancese = u"\\Istruzioni\\Francese.pdf";
inline constexpr QStringView kManualeInglese = u"\\Istruzioni\\Inglese.pdf";

// The manual of language `lingua`: 1 Italian, 2 French, English for 3 and any other value.
QStringView manualFile(int lingua);

// The day file of events of `key` (DD-MM-YYYY): "\Archivi\Eventi_" + key + ".kvr".
QString dayFilePath(const QString& key);

// Whether the program can write in `folder`: a file is made there and removed again. Asking the
// file system is the one answer that holds for a read-only mount, a share, access lists and the
// superuser alike.
bool canWriteIn(const QString& folder);
// The question AppPaths::locate asks of a folder; canWriteIn unless a test answers it.
using WriteProbe = std::function<bool(const QString& folder)>;

class AppPaths {
  public:
    // One folder for the data and the installed files.
    explicit AppPaths(QString programDir);
    AppPaths(QString programDir, QString installedDir);

    // Where a program whose executable is in `executableDir` keeps its data:
    //  - `folderOption` (the --folder option) when given, relative to the working folder;
    //  - beside a program that is not installed when its folder holds data (holdsData) or can
    //    be written;
    //  - otherwise the user's data folder, $XDG_DATA_HOME/kvr220 (~/.local/share/kvr220).
    // An installed program is one whose installed files are in `executableDir` +
    // `installedRelative` (such as "/usr/bin" + "../share/kvr220"): its folder is the system's,
    // even for a user who could write there.
    // A folder that holds data but whose data folder `canWrite` says cannot be written (an
    // archive copied to a read-only share or disc) is opened for consultation
    // (consultOnly(userWorkFolder())): it is never swapped for another folder, where the data
    // would seem to have vanished.
    static AppPaths locate(const QString& executableDir, const QString& folderOption,
                           const QString& installedRelative,
                           const WriteProbe& canWrite = canWriteIn);

    // Whether `folder` holds a program's data: a settings file, a user registry or a day file of
    // events. The empty templates a portable copy comes with are no data.
    static bool holdsData(const QString& folder);
    // The folder of this user for the work files of a folder opened for consultation: the
    // runtime folder, $XDG_RUNTIME_DIR/kvr220, when there is one, else the cache folder,
    // $XDG_CACHE_HOME/kvr220 (~/.cache/kvr220). Nothing is made on disk.
    static QString userWorkFolder();

    const QString& programDir() const { return programDir_; }
    const QString& installedDir() const { return installedDir_; }
    // Whether the data live apart from the installed files.
    bool separate() const { return programDir_ != installedDir_; }

    // The platform path of a relative path such as "\Archivi\Eventiorg.kvr". Each component
    // takes the spelling of an existing entry that matches it without regard to case; a
    // component with no such entry keeps the spelling given.
    QString path(QStringView relative) const;
    // The same under the installed folder: the manuals, the installed templates.
    QString installed(QStringView relative) const;

    bool exists(QStringView relative) const;

    // Opens the folder for consultation: nothing is written in it - no lock, no unit, no
    // settings, no registry - and the work files go to `workFolder` (base/workfiles.h).
    void consultOnly(QString workFolder) { workFolder_ = std::move(workFolder); }
    bool consultation() const { return !workFolder_.isEmpty(); }
    // The platform path of the folder the work files go to: the data folder "\Archivi", or in
    // consultation the folder consultOnly gave.
    QString workFolder() const;

    // The process that the work files made through these paths belong to (base/workfiles.h):
    // this one; a test gives another id to act as a second program on the same folder.
    qint64 workFileOwner() const { return workFileOwner_; }
    void setWorkFileOwner(qint64 pid) { workFileOwner_ = pid; }

  private:
    QString programDir_;
    QString installedDir_;
    QString workFolder_;
    qint64 workFileOwner_;
};

}  // namespace kvr
