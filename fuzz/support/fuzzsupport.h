#pragma once
// What the fuzz targets share: the property check, a scratch program folder, the database key,
// and a unit that logs in and lists what the fuzzer gives it.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "db/dbkey.h"
#include "link/console.h"
#include "link/unitlink.h"
#include "base/paths.h"
#include "support/scriptedport.h"

namespace kvr::fuzz {

// Stops the run with the property that failed: libFuzzer keeps the input that did it.
[[noreturn]] void violated(const char* property, const QString& detail = {});
inline void check(bool holds, const char* property, const QString& detail = {}) {
    if (!holds) violated(property, detail);
}

// What a target does with one input; the fuzzer's entry point, in fuzzsupport.cpp, calls it.
void oneInput(FuzzedDataProvider& in);

// What is left of the input, as bytes.
QByteArray remainingBytes(FuzzedDataProvider& in);

// With KVR_FUZZ_TRACE set, prints what an input did (to see that a seed reaches its path).
void trace(const QString& text);

// The database key of the default passphrase, derived once.
const DbKey& fuzzKey();

// A fresh program folder with its data folder and the empty day template, removed at the end.
class ScratchDir {
  public:
    ScratchDir();
    AppPaths paths() const { return AppPaths(dir_.path()); }
    QString root() const { return dir_.path(); }
    void writeFile(QStringView relative, const QByteArray& bytes) const;
    // Every file below the folder, relative to it ("Archivi/Eventiorg.kvr").
    QStringList files() const;

  private:
    QTemporaryDir dir_;
};

// The lines a listing capture writes of what the unit printed: characters 32 to 126, each CR
// ending a line, up to the third ">" in a row.
QList<QByteArray> capturedLines(const QByteArray& bytes);

// The bytes of a listing and how they arrive: in pieces of 1 to 64 bytes, each after a pause.
// A pause is mostly short; now and then it is longer than the capture waits for a character,
// so that the list is cut short.
struct Delivery {
    QList<QByteArray> pieces;
    QList<int> pausesMs;
    static Delivery from(FuzzedDataProvider& in, const QByteArray& bytes);
};

// The unit's console as far as a listing needs it: TAB gives the password prompt, each
// password character "#", CR the main menu, "4" the listings menu, `listKey` the listing
// (delivered once, as planned), ESC one menu level up and at last "]". The listing is two
// thirds of what is left of the input; the rest plans its delivery.
class ListingUnit {
  public:
    ListingUnit(QByteArray listKey, FuzzedDataProvider& in);

    const QByteArray& listing() const { return listing_; }
    // The link's session over the unit, as a window's job gets it.
    LinkSession& session() { return session_; }

  private:
    QByteArray answer(const QByteArray& written);

    VirtualClock clock_;
    test::ScriptedPort port_;
    test::ScriptedPort prova_;
    LinkSession session_;
    QByteArray listKey_;
    QByteArray listing_;
    Delivery delivery_;
    bool typingPassword_ = false;
    bool listed_ = false;
    int depth_ = 0;  // 0 at "]", 1 main menu, 2 listings menu, 3 a listing
};

inline const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};
inline const QByteArray kPassword = "ABCDEFGH";

}  // namespace kvr::fuzz
