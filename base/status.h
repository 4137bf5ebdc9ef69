#pragma once
// One outcome type for every operation that can fail: file and database access, the console
// dialogue with the unit and the operations built on it.

#include <QString>

namespace kvr {

enum class Code {
    Ok,
    Timeout,    // the unit (or a peer) said nothing within the time allowed
    Protocol,   // an answer came, but not the one the dialogue expects
    Refused,    // the unit refused the password
    Cancelled,  // the user stopped the operation
    Io,         // the operating system refused a read, write, open or copy
    NotFound,   // a file that must exist does not
    Damaged,    // a file exists but is not what it should be (or was made with another key)
};

class Status {
public:
    Status() = default;
    Status(Code code, QString detail = {}) : code_(code), detail_(std::move(detail)) {}

    static Status ok() { return {}; }

    bool isOk() const { return code_ == Code::Ok; }
    explicit operator bool() const { return isOk(); }
    Code code() const { return code_; }
    // What went wrong, for a message or a test; never holds a secret.
    const QString& detail() const { return detail_; }

private:
    Code code_ = Code::Ok;
    QString detail_;
};

}  // namespace kvr
