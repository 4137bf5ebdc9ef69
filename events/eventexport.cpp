#include "events/eventexport.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/csv.h"
#include "base/lingua.h"
#include "events/searchresult.h"

namespace kvr {

namespace {

constexpr qint64 kProgressEvery = 1024;

Status notWritten(const QString& target, const QString& reason) {
    return Status::fileFailure(Code::File, target, reason);
}

// A file the user chose to replace must let itself be replaced: one without any write
// permission is kept, as it would be by any program that respects it.
Status checkReplaceable(const QString& target) {
    const QFileInfo info(target);
    if (!info.exists()) return Status::ok();
    constexpr auto kWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (info.isFile() && (!info.isWritable() || !(info.permissions() & kWrite)))
        return notWritten(target, qt_error_string(EACCES));
    return Status::ok();
}

// A new, empty file of an unused name beside `target`, with the permissions a new file gets
// (those of `target` when it exists, as it is replaced); empty, with the reason, when none can
// be made there.
QString newFileBeside(const QString& target, QString* reason) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.absoluteDir().filePath(
            QStringLiteral(".%1.%2.part")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            if (info.exists()) QFile::setPermissions(name, info.permissions());
            return name;
        }
        if (!file.exists()) {
            *reason = file.errorString();
            return {};
        }
    }
    *reason = qt_error_string(EEXIST);
    return {};
}

class Progress {
  public:
    Progress(const ExportCallbacks& callbacks, qint64 total) : c_(callbacks), total_(total) {
        if (c_.progress) c_.progress(0, total_);
    }
    // After each row: false when the export is to stop.
    bool row() {
        ++written_;
        if (c_.progress && (written_ % kProgressEvery == 0 || written_ == total_))
            c_.progress(written_, total_);
        return !(c_.cancelled && c_.cancelled());
    }

  private:
    const ExportCallbacks& c_;
    qint64 total_;
    qint64 written_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Workbook

Status writeWorkbook(ResultReader& reader, const QString& target, const ExportTexts& texts,
                     const ExportCallbacks& callbacks) {
    // The workbook library writes by name: a name of our own beside the target, made now so that
    // no other file can take it, and renamed over the target once the workbook is complete.
    QString reason;
    const QString tempPath = newFileBeside(target, &reason);
    if (tempPath.isEmpty()) return notWritten(target, reason);
    const auto removeTemp = [&] { QFile::remove(tempPath); };

    Status status;
    auto rows = reader.scan(&status);
    if (!rows) {
        removeTemp();
        return status;
    }
    const QByteArray tempName = QFile::encodeName(tempPath);
    // Rows are written out as they come, so the memory used does not grow with the rows.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(tempName.constData(), &options);
    if (!book) {
        removeTemp();
        return notWritten(target, QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    }
    const QByteArray sheetName = texts.sheetName.toUtf8();
    lxw_error error = workbook_validate_sheet_name(book, sheetName.constData());
    lxw_worksheet* sheet = error ? nullptr : workbook_add_worksheet(book, sheetName.constData());
    if (!error && !sheet) error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (sheet) {
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        for (int c = 0; c < texts.headings.size() && !error; ++c) {
            const QByteArray heading = texts.headings[c].toUtf8();
            error = worksheet_write_string(sheet, 0, lxw_col_t(c), heading.constData(), bold);
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                 std::max(10.0, 1.2 * double(texts.headings[c].size())), nullptr);
        }
    }
    Progress progress(callbacks, reader.count());
    bool stopped = false;
    const int columns = rows->columnCount();
    for (lxw_row_t r = 1; !error && !stopped && rows->next(); ++r) {
        for (int c = 0; c < columns && !error; ++c) {
            // Text always, never a number: "0007" must not become 7. An empty text is an
            // empty cell.
            const QByteArrayView text = rows->text(c);
            if (!text.isEmpty())
                error = worksheet_write_string(sheet, r, lxw_col_t(c), text.data(), nullptr);
        }
        stopped = !progress.row();
    }
    const lxw_error closed = workbook_close(book);  // frees the workbook in every case
    if (!error) error = closed;
    if (error) {
        removeTemp();
        return notWritten(target, QString::fromUtf8(lxw_strerror(error)));
    }
    if (!rows->status()) {
        removeTemp();
        return rows->status();
    }
    if (stopped) {
        removeTemp();
        return Status(Code::Cancelled);
    }
    // The old file stays until this rename, which replaces it in one step.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tempPath).toStdString(),
                            QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        removeTemp();
        return notWritten(target, QString::fromLocal8Bit(ec.message()));
    }
    return Status::ok();
}

// ---------------------------------------------------------------------------------------------
// Comma-separated values (base/csv.h)

Status writeCsv(ResultReader& reader, const QString& target, const ExportTexts& texts,
                const ExportCallbacks& callbacks) {
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return notWritten(target, file.errorString());
    Status status;
    auto rows = reader.scan(&status);
    if (!rows) return status;

    QByteArray buffer;
    const auto flush = [&] {
        const bool ok = file.write(buffer) == buffer.size();
        buffer.clear();
        return ok;
    };
    buffer.append(csvRecord(texts.headings));
    buffer.append(kCsvLineEnd);
    Progress progress(callbacks, reader.count());
    bool stopped = false, failed = false;
    const int columns = rows->columnCount();
    while (!stopped && !failed && rows->next()) {
        for (int c = 0; c < columns; ++c) {
            if (c) buffer.append(',');
            appendCsvField(buffer, rows->text(c));
        }
        buffer.append(kCsvLineEnd);
        if (buffer.size() >= 64 * 1024) failed = !flush();
        stopped = !progress.row();
    }
    if (!failed) failed = !flush();
    if (!rows->status()) {
        file.cancelWriting();
        return rows->status();
    }
    if (stopped) {
        file.cancelWriting();
        return Status(Code::Cancelled);
    }
    // commit() puts the complete file in place, or leaves the old one and says why.
    if (failed || !file.commit()) return notWritten(target, file.errorString());
    return Status::ok();
}

}  // namespace

std::optional<FormatoEsportazione> formatOfName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(u"xlsx", Qt::CaseInsensitive) == 0) return FormatoEsportazione::Xlsx;
    if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0) return FormatoEsportazione::Csv;
    return std::nullopt;
}

bool rowsFit(FormatoEsportazione format, qint64 rows) {
    return format == FormatoEsportazione::Csv || rows <= kMaxWorkbookRows;
}

QString tooManyRowsMessage(qint64 rows) {
    return L(u"Il risultato ha %1 righe, troppe per un file Excel (al massimo 1.048.575).\r\nEsportarlo in formato CSV oppure restringere la ricerca.")
        .arg(rows);
}

Status exportRows(ResultReader& reader, const QString& target, FormatoEsportazione format,
                  const ExportTexts& texts, const ExportCallbacks& callbacks) {
    // The workbook library would say so only at the row past its last one.
    if (!rowsFit(format, reader.count()))
        return notWritten(target,
                          QString::fromUtf8(lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)));
    if (Status s = checkReplaceable(target); !s) return s;
    return format == FormatoEsportazione::Xlsx ? writeWorkbook(reader, target, texts, callbacks)
                                               : writeCsv(reader, target, texts, callbacks);
}

Status exportResult(const QString& resultFile, const DbKey& key, const QString& target,
                    FormatoEsportazione format, const ExportTexts& texts,
                    const ExportCallbacks& callbacks) {
    Status s;
    auto reader = ResultReader::open(resultFile, key, &s);
    if (!reader) return s;
    return exportRows(*reader, target, format, texts, callbacks);
}

}  // namespace kvr
