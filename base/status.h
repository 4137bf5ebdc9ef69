#pragma once
// One outcome type for every operation that can fail: file and database access, the console
// dialogue with the unit and the operations built on it. A Status must be looked at: dropping
// one unread is a compile warning, so a failure is never lost by accident (where it truly does
// not matter, the call says so with a (void) cast).

#include <QString>

namespace kvr {

enum class Code {
    Ok,
    Timeout,    // the unit (or a peer) said nothing within the time allowed
    Protocol,   // an answer came, but not the one the dialogue expects
    Refused,    // the unit refused the password
    Cancelled,  // the user stopped the operation
    Port,       // the serial port refused an open, a read or a write
    PortDenied, // the serial port exists but the user has no right to open it (file(): it)
    File,       // the operating system refused a file's (or folder's) open, read, write or copy
    NotFound,   // a file that must exist does not
    Damaged,    // a file exists but is not what it should be (or was made with another key)
};

class [[nodiscard]] Status {
  public:
    Status() = default;
    // `file`: the file (or folder) that failed, when the failure is a file's.
    Status(Code code, QString detail = {}, QString file = {})
        : code_(code), detail_(std::move(detail)), file_(std::move(file)) {}

    static Status ok() { return {}; }
    // A failure of the file (or folder) at `path`, which file() names; the detail reads
    // "<path>: <reason>", or the path alone without a reason.
    static Status fileFailure(Code code, const QString& path, const QString& reason = {}) {
        return {code, reason.isEmpty() ? path : path + QStringLiteral(": ") + reason, path};
    }

    bool isOk() const { return code_ == Code::Ok; }
    explicit operator bool() const { return isOk(); }
    Code code() const { return code_; }
    // What went wrong, for a message or a test; never holds a secret.
    const QString& detail() const { return detail_; }
    // The file that failed; empty when the failure is not a file's.
    const QString& file() const { return file_; }
    // Why the file failed, as the system (or the library that wrote it) said: the detail without
    // the file's name that fileFailure() puts before it; empty when no reason was given.
    QString reason() const {
        if (!file_.isEmpty() && detail_ == file_) return {};
        const QString named = file_ + QStringLiteral(": ");
        return !file_.isEmpty() && detail_.startsWith(named) ? detail_.mid(named.size()) : detail_;
    }

  private:
    Code code_ = Code::Ok;
    QString detail_;
    QString file_;
};

}  // namespace kvr
