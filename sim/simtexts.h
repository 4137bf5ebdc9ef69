#pragma once
// The words the simulated console prints, in its three languages, and the layout of its event
// and user lines.
//
// The PC program finds its way through the console by searching the received text for a few
// tokens: ">>>" (a menu), "]" (top level), "] >>" and "] >>:" (questions), "] >> ........" (an
// eight-character entry), eight backspaces (end of the password prompt), and per language the
// prompt word ("INTRODURRE", "INTRODUISEZ", "ENTER"), the end word, the continue word and the
// activated word. Every text below holds its own tokens only: no language's text holds
// another language's prompt word, and none holds ">>>" or eight backspaces unless it is meant
// to. Where "%1" appears, the caller puts a value in.

#include <QByteArray>

#include "sim/simtypes.h"

namespace kvr::sim {

struct ConsoleTexts {
    QByteArray prompt;  // the answer to TAB: a line, eight "." and eight backspaces
    QByteArray endWord;
    QByteArray mainMenu;
    QByteArray settingsMenu;
    QByteArray listingsMenu;
    QByteArray dateQuestion;  // %1: the unit's date dd/mm/yy
    QByteArray timeQuestion;  // %1: the unit's time hh:mm:ss
    QByteArray dateEntry;
    QByteArray timeEntry;
    QByteArray dateStored;
    QByteArray timeStored;
    QByteArray dateInvalid;
    QByteArray timeInvalid;
    QByteArray baudQuestion;  // %1: the unit's speed
    QByteArray baudChoices;
    QByteArray baudStored;
    QByteArray baudInvalid;
    QByteArray passwordQuestion;
    QByteArray newPassword;
    QByteArray confirmPassword;
    QByteArray passwordChanged;
    QByteArray passwordUnchanged;
    QByteArray userTitle;
    QByteArray userDashes;
    QByteArray eventUser;       // the word before "#" in an event line
    QByteArray eventChannel;    // the word before the double quote
    QByteArray activatedWord;   // the channel was activated
    QByteArray deniedWord;      // the channel was not activated
    QByteArray disabledCode;    // replaces the channel part for a disabled user
    char yesKey = 's';          // answers yes to a question
    char yesLetter = 'S';       // a right in the user list
    char noLetter = 'N';        // no right in the user list
    char enabledLetter = 'A';   // state letter of an enabled user
    char disabledLetter = 'D';  // state letter of a disabled user
};

// The texts of console language 1 (Italian), 2 (French) or 3 (English); any other number
// gives the Italian texts.
const ConsoleTexts& consoleTexts(int language);

// An event line without its line end, e.g. `12/05 - UTENTE #0007 CANALE "B Attivato 14:23:45`.
// Position 3 is "/", position 7 is "-", the time fills the last eight characters.
QByteArray eventLine(const ConsoleTexts& texts, const SimEvent& event);

// A user line without its line end; after its leading space is trimmed, the number is at 1-4,
// the right letters of channels A-D at 9, 14, 19, 24, the state letter at 33, and the stored
// name (when there is one) from 41.
QByteArray userLine(const ConsoleTexts& texts, const SimUser& user);

}  // namespace kvr::sim
