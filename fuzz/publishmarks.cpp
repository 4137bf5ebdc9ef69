// The marks of how far publishing to the MQTT broker got, read from any bytes (a damaged or
// hand-edited file). Every mark read is a real day with a row id of 0 or more, and the text
// written from the marks reads back as the same marks.
//
// Input: the file's bytes.

#include "mqtt/publishmarks.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {

void oneInput(FuzzedDataProvider& in) {
    const PublishMarks marks = parsePublishMarks(remainingBytes(in));
    for (const auto& [day, row] : marks) {
        check(day.isValid(), "a mark is of a real day");
        check(row >= 0, "a mark is a row id of 0 or more");
    }
    check(parsePublishMarks(publishMarksText(marks)) == marks,
          "the text written from the marks reads back as the same marks");
}

}  // namespace kvr::fuzz
