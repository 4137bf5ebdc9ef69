#pragma once
// The pieces every printed report is made of: fixed-width fields of text, the title of the
// first page, the page number at the foot of a page, and what a running report is told
// (stop) and tells (rows laid out). The layouts of the event report and of the user list are
// built from them over a ReportDevice.

#include <QString>
#include <atomic>
#include <utility>

#include "base/reportdevice.h"

namespace kvr {

// Shared by the report's worker and the window that shows its progress.
struct ReportControl {
    std::atomic<bool> stop{false};
    std::atomic<int> rowsDone{0};
};

// Fixed-width fields count characters as they are printed: a character outside the Basic
// Multilingual Plane (a pair of surrogates) is one, and is never cut in half.
int printedLength(const QString& text);
// The first `n` printed characters of `text`.
QString firstChars(const QString& text, int n);
// `text` cut or padded with spaces on the right to `n` characters.
QString fitField(const QString& text, int n);
// `text` right-aligned in `n` characters: the last n characters of n spaces followed by it.
QString rightField(const QString& text, int n);
// `text` centred in `n` characters (Centra), then cut to n: a row's columns never move.
QString centredField(const QString& text, int n);

// A caption split at its first space: "Numero Utente" gives "Numero" and "Utente"; a caption
// without a space gives itself and an empty text.
std::pair<QString, QString> splitAtFirstSpace(const QString& caption);

// The title of the first page: two empty lines in the current font, `title` in "Courier New"
// 16 points bold centred on the page, two empty lines, then bold off and 10 points.
void printTitle(ReportDevice& d, const QString& title);

// The page number at the foot of the page: `label` + " " + page, in 8 points, its top at `y`,
// placed so that the text followed by two spaces, measured at `measureSize` points, ends at
// the printable width. The size is set back to 10 points.
void printPageNumber(ReportDevice& d, const QString& label, int page, int y, double measureSize);

// Twips of `n` spaces in the current font.
int spaces(ReportDevice& d, int n);

}  // namespace kvr
