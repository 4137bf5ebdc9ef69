#pragma once
// What a detection that found the unit changes: the settings in use take the unit's port, line
// settings and console language, and the settings file remembers them.

#include "operations/avvio.h"
#include "base/printers.h"
#include "base/status.h"
#include "link/detection.h"

namespace kvr {

struct DetectedUnitWrite {
    Status written;
    // The program's seven lines were written (a first run), not only COM, SETTINGS and LINGUA.
    bool allLines = false;
};

// Takes the unit found into `stato.imp` and writes the settings file. On a first run (`mode`
// FirstRun, or while the file still holds no COM line, so that a first-run write that failed is
// made again) the file is written anew with the program's seven lines: the unit's three, a
// presence check every 60 minutes, 25 of today's events and the printer the program prints to
// (the system's default on a first run: its index and its name; PRN=-1 without printers);
// PrimoAvvio ends once that write succeeded. Otherwise only the COM, SETTINGS and LINGUA lines
// change. The unit found is used even when the file could not be written.
DetectedUnitWrite adoptDetectedUnit(const AppPaths& paths, ProgramState& stato,
                                    DetectionMode mode, const ScanResult& unit,
                                    const PrinterList& printers);

}  // namespace kvr
