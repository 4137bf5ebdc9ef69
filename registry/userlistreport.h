#pragma once
// The printed user list: the registry's users one per row in user-number order, under a title
// on the first page and a shaded two-line header on every page; the number and channel columns
// and the disabled column shaded, the table ruled into its nine columns, "Pagina n" at the foot
// of every page. The table is 87 fixed-pitch characters wide, centred on the page.
//
// A row is two pieces on one line: the number (right-aligned in 9, its last 9 characters) and
// the four channel flags (each right-aligned in 2) in bold, 22 characters; then surname, first
// name and note (each cut or padded to 16) and the disabled flag, 59 characters.

#include <QString>
#include <vector>

#include "base/report.h"
#include "db/usertable.h"

namespace kvr {

// The captions in the program's language, read before the report is laid out.
struct UserReportTexts {
    QString title;    // "LISTA UTENTI"
    QString header1;  // 87 characters
    QString header2;  // 72 characters
    QString pagina;

    static UserReportTexts current();
};

// The two pieces of a row: 22 bold characters, then 59.
QString userReportNumbers(const UserRow& row);
QString userReportTexts(const UserRow& row);

// Lays the list out (the users in number order, db/usertable.h) and ends the document; an empty
// list prints nothing. Stops with Cancelled when `control.stop` is set, or with the device's
// failure.
Status layUserReport(ReportDevice& d, const UserReportTexts& texts,
                     const std::vector<UserRow>& rows, ReportControl& control);

}  // namespace kvr
