// Comma-separated values: each field as RFC 4180 writes it, and the record of several fields.

#include <gtest/gtest.h>

#include "base/csv.h"

namespace kvr {
namespace {

// One case per field: the input text and exactly the bytes appendCsvField must add for it, both
// written as UTF-8 literals.
struct FieldCase {
    const char* what;
    const char* field;    // UTF-8
    const char* written;  // UTF-8
};

// The table holds the rule under test: a field is quoted when it holds a comma, a quote, CR or LF,
// or begins or ends with a space or tab, and each inner quote is doubled; a tab inside, an
// apostrophe or non-ASCII text passes unquoted.
const FieldCase kFields[] = {
    {"empty", "", ""},
    {"plain", "Rossi", "Rossi"},
    {"number with leading zeros", "0007", "0007"},
    {"blank inside", "Mario Rossi", "Mario Rossi"},
    {"apostrophe", "D'Angelo", "D'Angelo"},
    {"non-ASCII", "Zoë Müller €", "Zoë Müller €"},
    {"comma", "Müller, Jr", "\"Müller, Jr\""},
    {"quotes inside", "Zoë \"Z\"", "\"Zoë \"\"Z\"\"\""},
    {"a lone quote", "\"", "\"\"\"\""},
    {"CR", "a\rb", "\"a\rb\""},
    {"LF", "a\nb", "\"a\nb\""},
    {"CR LF at the end", "line\r\n", "\"line\r\n\""},
    {"one space (a flag)", " ", "\" \""},
    {"leading space", " lead", "\" lead\""},
    {"trailing space", "trail ", "\"trail \""},
    {"leading tab", "\tlead", "\"\tlead\""},
    {"trailing tab", "trail\t", "\"trail\t\""},
    {"tab inside", "a\tb", "a\tb"},
};

TEST(Csv, EachFieldIsQuotedExactlyWhenAReaderNeedsIt) {
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.what);
        // The buffer starts non-empty, so the check also shows that the field is appended after
        // "x," rather than replacing it.
        QByteArray out("x,");
        // The view's length comes from the C string, so the "empty" case passes a zero-length
        // field and must add nothing.
        appendCsvField(out, QByteArrayView(c.field));
        // Appended to what was there, nothing else touched.
        EXPECT_EQ(out, QByteArray("x,") + c.written);
    }
}

TEST(Csv, ARecordSeparatesItsFieldsWithCommasAndHasNoLineEnd) {
    const struct {
        const char* what;
        QStringList fields;
        QByteArray record;
    } cases[] = {
        {"none", {}, ""},
        {"one empty field", {QString()}, ""},
        {"empty fields at both ends", {QString(), QStringLiteral("a"), QString()}, ",a,"},
        {"quoted and plain",
         {QStringLiteral("0009"), QStringLiteral("Müller, Jr"), QStringLiteral(" "),
          QStringLiteral("X")},
         "0009,\"Müller, Jr\",\" \",X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fields are joined by commas with no line end, so no fields and one empty field both give
        // an empty record and cannot be told apart from the output.
        EXPECT_EQ(csvRecord(c.fields), c.record);
    }
}

}  // namespace
}  // namespace kvr
