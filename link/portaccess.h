#pragma once
// A serial port that exists but that the user may not open. On Linux the serial devices belong
// to the group "dialout", and a user outside it cannot open them: the program says so, and how
// to join the group, instead of saying that no unit answered.

#include <QString>
#include <QStringList>

namespace kvr {

// Whether the system refuses `device` to this user for lack of rights (its own mode or a folder
// on its way). False for a device that is missing, busy or locked by another program.
bool accessDenied(const QString& device);

// The message about the ports refused (their devices, one a line): the group, and how to join it.
QString portDeniedMessage(const QStringList& devices);

}  // namespace kvr
