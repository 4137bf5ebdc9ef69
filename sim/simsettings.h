#pragma once
// The kvr220-sim program's configuration: "key=value" settings, from a file (one a line,
// "#" starts a comment line) or from the command line ("--key value" or "--key=value"). The
// keys are listed in sim/README.md and at the top of sim/app/main.cpp.

#include <QString>
#include <QStringList>

#include <optional>

#include "base/status.h"
#include "sim/simtypes.h"

namespace kvr::sim {

// Applies one setting to `config`; an unknown key or a bad value gives Code::Protocol with a
// message naming it.
Status applySetting(SimConfig& config, const QString& key, const QString& value);

// Applies every setting of a configuration file, in order. Stops at the first bad line and
// names its number.
Status loadSettingsFile(SimConfig& config, const QString& path);

// "0007,SNSN,A,ROSSI MARIO": number, rights on A-D, state, optional stored name.
std::optional<SimUser> parseUser(const QString& text);
// "12/05 14:23:45,0007,B,1": date, time, user, channel ("-" for a disabled user), activated.
std::optional<SimEvent> parseStoredEvent(const QString& text);
// ["0007", "B", "1"]: a live event happening now, stamped with the unit clock.
std::optional<SimEvent> parseLiveEvent(const QStringList& words);

// Text with the escapes \r \n \t \b \e (ESC) \\ and \xHH, as the prompt setting takes it.
QByteArray unescape(const QString& text);

}  // namespace kvr::sim
