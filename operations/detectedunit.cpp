#include "operations/detectedunit.h"

#include "base/settings.h"

namespace kvr {

namespace {
constexpr int kFirstRunCheckMinutes = 60;
constexpr int kFirstRunTodayEvents = 25;
}  // namespace

DetectedUnitWrite adoptDetectedUnit(const AppPaths& paths, ProgramState& stato,
                                    DetectionMode mode, const ScanResult& unit,
                                    const PrinterList& printers) {
    Impostazioni& imp = stato.imp;
    imp.NumCom = unit.port;
    imp.Settings = unit.settings;
    imp.Lingua = unit.language;

    SettingsFile file(paths);
    DetectedUnitWrite result;
    result.allLines = mode == DetectionMode::FirstRun || file.PrimoAvvio();
    if (result.allLines) {
        imp.MinutiCheck = kFirstRunCheckMinutes;
        imp.NumEvOd = kFirstRunTodayEvents;
        // The printer the program prints to: the system's default, as nothing chose another.
        imp.IndiceStampante = IndiceStampanteCorrente(printers);
        imp.printerName = printers.deviceNames().value(imp.IndiceStampante);
        result.written = file.ScriviTutto(settingsLines(imp));
        // A file that could not be written leaves the next start a first run.
        if (result.written) stato.PrimoAvvio = DetectionMode::None;
    } else {
        result.written = file.ScriviImpostazioni(
            {{QStringLiteral("COM"), settingLine(u"COM", QString::number(imp.NumCom))},
             {QStringLiteral("SETTINGS"), settingLine(u"SETTINGS", imp.Settings)},
             {QStringLiteral("LINGUA"), settingLine(u"LINGUA", QString::number(imp.Lingua))}});
    }
    return result;
}

}  // namespace kvr
