#pragma once
// The settings the user changes from the menus (the presence-check interval, the number of
// today's events shown, the printer), apart from their windows: what a number box keeps of what
// is typed or pasted, what OK accepts, and how a change is taken into use.

#include <QString>
#include <QStringView>
#include <optional>

#include "base/paths.h"
#include "base/settings.h"
#include "base/status.h"

namespace kvr {

// The upper limits of the number boxes: minutes between presence checks, today's events shown.
inline constexpr int kMaxMinutiCheck = 1440;
inline constexpr int kMaxNumEvOd = 1000;

// What a number box keeps of `typed`: its digits only (SoloCifre), or the text of `maximum` when
// their value is above it, however many digits there are.
QString numberBoxText(QStringView typed, int maximum);

// The value of a number box's text as numberBoxText leaves it: 0 when empty.
int numberBoxValue(QStringView text);

// What the check window reports at OK: 0 when the automatic check is off, whatever the minutes
// box holds; else the box's value. Nothing when the check is on and the box is empty or 0: the
// window says so and stays.
std::optional<int> checkMinutesAtOk(bool automatic, QStringView minutes);

// Each change is written to the settings file first, atomically, and taken into the settings
// in use only once it is there: when the write fails, `imp` keeps the value in use and the
// Status says why. A folder opened for consultation is not written: the change is taken into
// use at once and holds until the program closes.
[[nodiscard]] Status setCheckMinutes(const AppPaths& paths, Impostazioni& imp, int minutes);
[[nodiscard]] Status setTodayEvents(const AppPaths& paths, Impostazioni& imp, int count);
// The printer: its index in the system's list and its name, both or neither.
[[nodiscard]] Status setPrinter(const AppPaths& paths, Impostazioni& imp, int index,
                                const QString& name);
// The PDF file in the printer's place: every report is then saved as a PDF file.
[[nodiscard]] Status setPdfDestination(const AppPaths& paths, Impostazioni& imp);

}  // namespace kvr
