/*
 * Turns what a user types into setting values and commits setting changes. numberBoxText and
 * numberBoxValue clean and read a number box, and checkMinutesAtOk checks the check window at OK.
 * The set functions write the settings file before changing Impostazioni; the two integer settings
 * share writeThenUse, while the printer and PDF destinations change three fields together.
 */
#include "app/usersettings.h"

#include "base/routines.h"

namespace kvr {

namespace {

// Writes with `write`, then stores `value` in `target` only when the file took it.
template <typename Write>
Status writeThenUse(const AppPaths& paths, int& target, int value, Write write) {
    if (paths.consultation()) {
        target = value;
        return Status::ok();
    }
    SettingsFile file(paths);
    Status s = write(file, value);
    if (s) target = value;
    return s;
}

}  // namespace

QString numberBoxText(QStringView typed, int maximum) {
    const QString digits = SoloCifre(typed.toString());
    // Leading zeros add nothing to the value; more than nine digits are above any limit.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0')) ++first;
    const QStringView significant = QStringView(digits).mid(first);
    // With maximum 1440, "0001500" has the significant part "1500", which is above the limit, so
    // "1440" comes back; "0042" is returned as typed, zeros included, because only a replacement
    // drops them.
    if (significant.size() > 9 || significant.toInt() > maximum) return QString::number(maximum);
    return digits;
}

int numberBoxValue(QStringView text) {
    // Any other text is digits left by numberBoxText, so toInt reads it directly.
    return text.isEmpty() ? 0 : text.toInt();
}

std::optional<int> checkMinutesAtOk(bool automatic, QStringView minutes) {
    if (!automatic) return 0;
    const int value = numberBoxValue(minutes);
    if (value < 1) return std::nullopt;
    return value;
}

Status setCheckMinutes(const AppPaths& paths, Impostazioni& imp, int minutes) {
    return writeThenUse(paths, imp.MinutiCheck, minutes, writeCheckMinutes);
}

Status setTodayEvents(const AppPaths& paths, Impostazioni& imp, int count) {
    return writeThenUse(paths, imp.NumEvOd, count, writeTodayEvents);
}

Status setPrinter(const AppPaths& paths, Impostazioni& imp, int index, const QString& name) {
    SettingsFile file(paths);
    // The SettingsFile is built before the consultation test, so it exists in both modes; only the
    // write is skipped.
    Status s = paths.consultation() ? Status::ok() : writePrinter(file, index, name);
    if (s) {
        imp.IndiceStampante = index;
        imp.printerName = name;
        imp.pdfFile = false;
    }
    return s;
}

Status setPdfDestination(const AppPaths& paths, Impostazioni& imp) {
    SettingsFile file(paths);
    // There is no consultation test here: the PDF destination is written to the file in every
    // mode.
    Status s = writePdfDestination(file);
    if (s) {
        imp.IndiceStampante = -1;
        imp.printerName.clear();
        imp.pdfFile = true;
    }
    return s;
}

}  // namespace kvr
