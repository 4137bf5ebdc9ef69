#pragma once
// A simulated KVR220: its console as a state machine, with no I/O of its own.
//
// Time comes from the caller as milliseconds on one monotonic time base (a VirtualClock in
// tests, the SteadyClock in the kvr220-sim program); calls must not go back in time. Bytes
// from the PC go in with receive(); what the unit prints comes out of takeOutput() once it
// falls due. Answers fall due at once unless the unit is slow (SimConfig::slowMs) or speaks in
// pieces (SimConfig::pieces); live
// events, garbage bursts and the random live events fall due at their own times, which
// nextOutputAt() tells.
//
// The console's dialogues are written out beside the code that speaks them (simconsole.cpp);
// the texts of each language are in simtexts.cpp.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QtGlobal>

#include <map>
#include <optional>
#include <random>

#include "sim/simtexts.h"
#include "sim/simtypes.h"

namespace kvr::sim {

class SimUnit {
  public:
    explicit SimUnit(SimConfig config = {});

    // Bytes from the PC, sent at line speed `hostBaud`. At a speed other than the unit's the
    // unit understands nothing: its console does not move, and each byte draws one or two
    // garbage bytes.
    void receive(const QByteArray& bytes, qint64 nowMs, int hostBaud);
    // The speed the PC listens at, for output the PC did not ask for (live events): at another
    // speed than the unit's it reaches the PC as garbage. receive() sets it too.
    void setHostBaud(int hostBaud) { hostBaud_ = hostBaud; }

    // Everything that falls due by `nowMs`, removed from the unit.
    QByteArray takeOutput(qint64 nowMs);
    // When more output may fall due: queued answers, live events (which print nothing while a
    // session is open), garbage bursts, the next random live event. Nothing: no such time.
    std::optional<qint64> nextOutputAt() const;

    // A live event at time `atMs` (day 0: stamped with the unit clock then). It is stored, and
    // printed when the console is at "]".
    void scheduleLiveEvent(const SimEvent& event, qint64 atMs);
    // A random live event every `everyMs` from `fromMs` on (users from the configuration,
    // random channels; seeded by SimConfig::seed); 0 stops them.
    void setLiveInterval(qint64 everyMs, qint64 fromMs = 0);
    // `bytes` garbage bytes at time `atMs`.
    void injectGarbage(int bytes, qint64 atMs);

    // The RESET key: a pending speed takes effect, the console goes back to "]" without a
    // word, and answers not yet sent are lost. With SimConfig::autoResetMs the unit does the
    // same by itself that long after a new speed was chosen.
    void reset(qint64 nowMs);
    // Silences the unit (nothing at all comes out) or lets it speak again; letting it speak
    // also disarms SimConfig::silentFrom and silentAfterBytes.
    void setSilent(bool silent);

    // Read access.
    const SimConfig& config() const { return config_; }
    const ConsoleTexts& texts() const { return *texts_; }
    const QByteArray& password() const { return password_; }
    int speed() const { return speed_; }
    std::optional<int> pendingSpeed() const { return pendingSpeed_; }
    QDateTime unitClock(qint64 nowMs) const;
    const QList<SimEvent>& storedEvents() const { return stored_; }
    Level level() const { return level_; }
    bool isSilent() const { return mute_; }
    int receivedBytes() const { return received_; }

  private:
    struct Chunk {
        qint64 dueMs;
        QByteArray bytes;
    };
    struct Scheduled {
        std::optional<SimEvent> event;  // a live event, or else
        int garbage = 0;                // a garbage burst of this many bytes
    };

    // Time and output (simunit.cpp).
    void runUntil(qint64 nowMs);
    void pressReset(qint64 atMs);
    void expireSession(qint64 atMs);
    void happen(SimEvent event, qint64 atMs);
    SimEvent randomEvent();
    void say(Stage stage, const QByteArray& text);
    void enqueue(const QByteArray& bytes, qint64 dueMs);
    void append(const QByteArray& bytes, qint64 dueMs);
    int draw(int low, int high);
    QByteArray garbage(int count);
    void setClock(const QDateTime& value, qint64 atMs);

    // The console (simconsole.cpp).
    void key(char c);
    void atTop(char c);
    void atPrompt(char c);
    void atMain(char c);
    void atSettings(char c);
    void atListings(char c);
    void atDateQuestion(char c);
    void atEntry(char c);
    void atBaudQuestion(char c);
    void atBaudChoice(char c);
    void atPasswordQuestion(char c);
    void atPasswordEntry(char c);
    void atContinue(char c);
    void toSettings();
    void printUserList();
    void printEventList();
    bool echoDropped(const std::optional<EchoFault>& fault, int& dropped, char c);

    SimConfig config_;
    const ConsoleTexts* texts_;

    // Console state.
    Level level_ = Level::Top;
    QByteArray entry_;        // what has been typed into the current entry
    QByteArray newPassword_;  // the first entry of a new password
    QByteArray password_;
    int speed_;
    std::optional<int> pendingSpeed_;
    std::optional<qint64> autoResetAtMs_;  // when the unit resets by itself
    QDateTime clockBase_;
    qint64 clockBaseMs_ = 0;
    QList<SimEvent> stored_;

    // Time and output.
    qint64 now_ = 0;  // time of the byte or event being handled
    qint64 lastKeyMs_ = 0;
    QList<Chunk> output_;  // due times never decrease
    qint64 lastDueMs_ = 0;
    std::multimap<qint64, Scheduled> scheduled_;
    qint64 liveEveryMs_ = 0;
    qint64 liveNextMs_ = 0;
    std::mt19937 garbageRng_;
    std::mt19937 liveRng_;
    std::mt19937 piecesRng_;
    int hostBaud_;

    // Faults.
    bool mute_ = false;
    Stage silentFrom_;
    int silentAfterBytes_;
    int received_ = 0;
    int hashEchoesDropped_ = 0;
    int charEchoesDropped_ = 0;
};

}  // namespace kvr::sim
