#pragma once
// The unit's own settings, changed through its console: the clock (set to the PC's date and
// time), the console password and the line speed. Each runs on the link's thread inside the
// operation frame; the console's progress callback counts the stages (16, 12 and 10).
//
// Every step that gets no answer at all in two attempts ends the operation with Timeout (the
// connection message); an answer to the login's CR without ">>>" ends it with Refused
// ("Password errata!"). The unit password is only ever sent to the unit, one key at a time.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "link/console.h"

namespace kvr {

// Sets the unit's clock. `now` is read right before the date entry (for dd/mm/yy) and again
// right before the time entry (hh:mm:ss); seconds that pass during the dialogue are not made
// up for.
Status allineaDataOra(Console& console, const QByteArray& password,
                      const std::function<QDateTime()>& now);

// The texts typed into the unit's date and time entries.
QByteArray dateText(const QDateTime& now);  // dd/mm/yy
QByteArray timeText(const QDateTime& now);   // hh:mm:ss

// Changes the unit's password from `current` to `next` (8 characters).
Status cambiaPasswordUnita(Console& console, const QByteArray& current, const QByteArray& next);

// Sets the unit's line speed: `choice` 1 to 4 for 1200, 2400, 4800, 9600 baud (0 when none was
// chosen; the unit then refuses it and nothing changes). The unit takes the new speed at its
// next RESET.
Status cambiaBaudrate(Console& console, const QByteArray& password, int choice);

// The settings text of a choice ("2400,N,8,1" for 2); empty for a choice outside 1 to 4.
QString settingsOfChoice(int choice);
// The choice whose rate equals the first four characters of `settings`; 0 when none does.
int choiceOfSettings(const QString& settings);

}  // namespace kvr
