#pragma once
// What a simulated KVR220 holds and how it misbehaves: its users, its stored events, its
// settings and the faults a test or a demo can switch on.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <array>
#include <optional>

namespace kvr::sim {

// One user of the unit, as its user list prints it.
struct SimUser {
    QString number;                // four characters, e.g. "0001"
    std::array<bool, 4> rights{};  // right on channels A, B, C, D
    bool enabled = true;
    QString name;  // name stored in the unit; empty when it stores none
};

// One access event. A live event with day 0 is stamped with the unit clock when it happens.
struct SimEvent {
    int day = 0;
    int month = 0;
    QTime time;
    QString user;      // four characters
    char channel = 0;  // 'A' to 'D'; 0 for a disabled user (no channel involved)
    bool activated = false;
};

// Steps of the dialogue, used to name where a unit falls silent.
enum class Stage {
    None,
    Wake,       // the answer to TAB (the password prompt)
    Password,   // the "#" echoes and the ESC answer at the password prompt
    Login,      // the answer to the CR that ends the password
    Menu,       // every answer inside the menus: menus, questions, confirmation lines
    List,       // the user list and the event list
    DateEntry,  // the echoes of the date and time entries
};

// A dropped echo: the unit does not answer a character of an entry ("#" for a password
// character, the character itself for a date or time character).
struct EchoFault {
    int position = 0;   // 1-based place in the entry of the character concerned; 0 = every one
    int times = -1;     // how many echoes are dropped over the unit's life; -1 = all of them
    bool kept = false;  // true: the unit keeps the character (the entry grows); false: the
                        // character is lost on the line, as if never sent
};

// How the unit's output reaches the PC: in pieces of `minBytes` to `maxBytes` bytes, each
// `minGapMs` to `maxGapMs` after the one before (drawn from SimConfig::seed), as a real line
// and its driver hand an answer over: never whole, and with pauses inside.
struct Pieces {
    int minBytes = 1;
    int maxBytes = 1;
    int minGapMs = 0;
    int maxGapMs = 0;
};

// Noise on the line: `bytes` garbage bytes at time `atMs`.
struct GarbageBurst {
    qint64 atMs = 0;
    int bytes = 0;
};

struct SimConfig {
    int language = 1;  // console language: 1 Italian, 2 French, 3 English
    QByteArray password = "12345678";
    int speed = 9600;  // line speed: 1200, 2400, 4800 or 9600
    QList<SimUser> users;
    QList<SimEvent> events;  // stored events, oldest first
    // The unit clock at time 0 of the unit's time base; it runs from there. Invalid: 12/05/2026
    // 14:23:45. Held in UTC so that adding milliseconds never meets a daylight-saving jump.
    QDateTime clock;
    // When set, printed verbatim instead of the password prompt (all of it, backspaces too).
    std::optional<QByteArray> prompt;
    qint64 sessionTimeoutMs = 0;   // idle time after which a session falls back to "]"; 0: never
    qint64 liveEveryMs = 0;        // a random live event this often; 0: none
    // The demo's hand on the RESET key: this long after a new speed was chosen, the unit is
    // reset as by the key; 0: only the RESET key (SimUnit::reset) applies it.
    qint64 autoResetMs = 0;
    quint32 seed = 1;              // seeds the garbage bytes, the random live events and the pieces
    std::optional<Pieces> pieces;  // every output in pieces; none: each answer whole

    // Faults.
    Stage silentFrom = Stage::None;  // from the first answer of this step on, nothing at all
    int silentAfterBytes = -1;       // after answering this many received bytes, nothing at all
    std::optional<EchoFault> noHashEcho;  // password entries (login and the new password)
    std::optional<EchoFault> noEchoChar;  // date and time entries
    QList<GarbageBurst> garbage;
    qint64 slowMs = 0;  // every answer comes this many milliseconds late
};

// Levels of the console.
enum class Level {
    Top,               // "]": no session; live events are printed here only
    Prompt,            // the password prompt
    Main,              // main menu
    Settings,          // settings menu: date, time, baud rate, password
    Listings,          // listings menu: user list, event list
    Listed,            // a listing was printed; ESC shows the listings menu again
    DateQuestion,      // "date correct?"
    DateEntry,         // typing dd/mm/yy
    TimeQuestion,      // "time correct?"
    TimeEntry,         // typing hh:mm:ss
    BaudQuestion,      // "baud rate correct?"
    BaudChoice,        // the list of rates
    PasswordQuestion,  // "change password?"
    NewPassword,       // first entry of the new password
    ConfirmPassword,   // second entry
    PasswordSet,       // the entries were taken and the settings menu shown; ESC shows it
                       // again, any other key works as in the settings menu
    Continue,          // a value was taken; ESC goes back to the settings menu
};

// A short lower-case name of the level, for status lines and test messages.
QString levelName(Level level);

}  // namespace kvr::sim
