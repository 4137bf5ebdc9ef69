#include "base/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace kvr {

namespace {

// Splits text into lines. CR LF, a lone LF and a lone CR each end a line; a last line without
// an end still counts, and a text that ends with a line end has no empty line after it.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        start = ++i;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

// The lines of the file, decoded as Latin-1 so that every byte (NUL and bytes above 127
// included) comes back unchanged when the line is encoded again. Nothing when it cannot be read.
std::optional<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return splitLines(QString::fromLatin1(bytes));
}

// Removes leading and trailing spaces only (not tabs or other blanks).
QString trimSpaces(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == QLatin1Char(' ')) ++begin;
    while (end > begin && s[end - 1] == QLatin1Char(' ')) --end;
    return s.mid(begin, end - begin).toString();
}

QString systemError(const QString& what, const QString& path) {
    return what + QLatin1Char(' ') + path + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

// Flushes a folder's entry list to disk so that a rename inside it survives a power loss.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the lines, each ended by CR LF, to "\Setup.tmp", forces it to disk and renames it over
// "\Impost.stp". rename() replaces the target in one step, so at every moment the settings file
// is either the complete old one or the complete new one; the temporary file never remains.
// A "\Setup.tmp" left by an earlier crash is simply overwritten. A settings file without its
// owner's write permission is refused and left untouched.
Status writeAtomically(const AppPaths& paths, const QStringList& lines) {
    const QString target = paths.path(kImpostazioni);
    const QString temp = paths.path(kImpostazioniTmp);
    // A settings file made read-only stays as it is: the rename below would replace it all the
    // same, whoever runs the program.
    if (QFile::exists(target) && !(QFile::permissions(target) & QFileDevice::WriteOwner))
        return Status(Code::File, QStringLiteral("read-only ") + target, target);

    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLatin1();  // characters outside Latin-1 become '?'
        bytes += "\r\n";
    }

    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Status(
            Code::File,
            QStringLiteral("cannot create ") + temp + QStringLiteral(": ") + file.errorString(),
            target);
    }
    bool written = file.write(bytes) == bytes.size() && file.flush();
    if (written && ::fsync(file.handle()) != 0) written = false;
    const QString writeError = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(temp);
        return Status(Code::File,
                      QStringLiteral("cannot write ") + temp + QStringLiteral(": ") + writeError,
                      target);
    }
    // The new file keeps the access rights of the one it replaces.
    if (QFile::exists(target)) QFile::setPermissions(temp, QFile::permissions(target));

    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        const Status failed(Code::File, systemError(QStringLiteral("cannot replace"), target),
                            target);
        QFile::remove(temp);
        return failed;
    }
    syncFolder(paths.programDir());
    return Status::ok();
}

// Strict decimal: the whole value must be a number.
std::optional<int> decimal(const QString& value) {
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The lenient conversion of BASIC Val: the leading number of the text (an optional sign, then
// digits), 0 when the text does not start with one. Saturates instead of overflowing.
int leadingNumber(QStringView s) {
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (s[i].unicode() - '0');
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// Whether `line` holds `key`: key + "=" anywhere in it. The passphrase line is the site's own
// text, and a passphrase may hold anything, "COM=" too: no other key is read from that line or
// written over it, or a change of port would lose the key of every database.
bool holdsKey(const QString& line, QStringView key) {
    static const QString passphrase = QStringLiteral("DBKEY=");
    const QString needle = key.toString() + QLatin1Char('=');
    return line.contains(needle) && (needle == passphrase || !line.contains(passphrase));
}

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// The PRNNAME value of the PDF file: "*" is always percent-encoded in a printer's name, so no
// printer's line can hold it.
constexpr QLatin1String kPdfDestinationValue("*PDF");
constexpr int kNoPrinter = -1;

// The printer's name as its line holds it, and back (see settings.h).
QString encodedPrinterName(const QString& name) {
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString decodedPrinterName(const QString& value) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1()));
}

// The printer's two lines, as (key, line) pairs; `value` is PRNNAME's as the file holds it.
QList<std::pair<QString, QString>> printerLines(int index, const QString& value) {
    return {{QStringLiteral("PRN"), settingLine(u"PRN", QString::number(index))},
            {QStringLiteral("PRNNAME"), settingLine(u"PRNNAME", value)}};
}

QList<std::pair<QString, QString>> printerLines(const Impostazioni& imp) {
    return imp.pdfFile ? printerLines(kNoPrinter, QString(kPdfDestinationValue))
                       : printerLines(imp.IndiceStampante, encodedPrinterName(imp.printerName));
}

}  // namespace

SettingsFile::SettingsFile(AppPaths paths) : paths_(std::move(paths)) {}

bool SettingsFile::exists() const {
    return paths_.exists(kImpostazioni);
}

QString SettingsFile::path() const {
    return paths_.path(kImpostazioni);
}

bool SettingsFile::HaChiave(QStringView key) const {
    const std::optional<QStringList> lines = readLines(paths_.path(kImpostazioni));
    return lines && std::any_of(lines->cbegin(), lines->cend(),
                                [&](const QString& line) { return holdsKey(line, key); });
}

QString SettingsFile::LeggiImpostazione(QStringView key) const {
    const std::optional<QStringList> lines = readLines(paths_.path(kImpostazioni));
    if (!lines) return {};
    for (const QString& line : *lines) {
        if (holdsKey(line, key)) {
            // Behind the first "=" of the line, which may stand before the key's own.
            return trimSpaces(QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1));
        }
    }
    return {};
}

Status SettingsFile::ScriviImpostazione(QStringView key, const QString& newLine) {
    return ScriviImpostazioni({{key.toString(), newLine}});
}

Status SettingsFile::ScriviImpostazioni(const QList<std::pair<QString, QString>>& righe) {
    const QString path = paths_.path(kImpostazioni);
    if (!QFile::exists(path))
        return Status(Code::NotFound, QStringLiteral("missing ") + path, path);
    std::optional<QStringList> lines = readLines(path);
    if (!lines) return Status(Code::File, QStringLiteral("cannot read ") + path, path);

    for (const auto& [key, newLine] : righe) {
        bool found = false;
        for (QString& line : *lines) {
            if (!holdsKey(line, key)) continue;
            line = newLine;
            found = true;
        }
        if (!found) lines->append(newLine);
    }
    return writeAtomically(paths_, *lines);
}

Status SettingsFile::ScriviTutto(const QStringList& lines) {
    // The lines a site writes by hand and the program only reads: the passphrase of the
    // databases and the wire trace. Each is carried over unless `lines` brings its own.
    static const QStringList kSiteKeys = {QStringLiteral("DBKEY"), QStringLiteral("TRACE")};
    QStringList all = lines;
    const QString path = paths_.path(kImpostazioni);
    if (QFile::exists(path)) {
        const std::optional<QStringList> old = readLines(path);
        if (!old) return Status(Code::File, QStringLiteral("cannot read ") + path, path);
        for (const QString& key : kSiteKeys) {
            const auto holds = [&](const QString& line) { return holdsKey(line, key); };
            if (std::any_of(lines.cbegin(), lines.cend(), holds)) continue;
            for (const QString& line : *old)
                if (holds(line)) all.append(line);
        }
    }
    return writeAtomically(paths_, all);
}

QString settingLine(QStringView key, const QString& value) {
    return key.toString() + QLatin1Char('=') + value;
}

QStringList settingsLines(const Impostazioni& imp) {
    QStringList lines = {settingLine(u"COM", QString::number(imp.NumCom)),
                         settingLine(u"SETTINGS", imp.Settings),
                         settingLine(u"LINGUA", QString::number(imp.Lingua)),
                         settingLine(u"CHECK", QString::number(imp.MinutiCheck)),
                         settingLine(u"NUMEVOD", QString::number(imp.NumEvOd))};
    for (const auto& [key, line] : printerLines(imp)) lines << line;
    return lines;
}

Status writeLineSpeed(SettingsFile& file, const QString& settings) {
    return file.ScriviImpostazione(u"SETTINGS", settingLine(u"SETTINGS", settings));
}

Status writeCheckMinutes(SettingsFile& file, int minutes) {
    return file.ScriviImpostazione(u"CHECK", settingLine(u"CHECK", QString::number(minutes)));
}

Status writeTodayEvents(SettingsFile& file, int count) {
    return file.ScriviImpostazione(u"NUMEVOD", settingLine(u"NUMEVOD", QString::number(count)));
}

Status writePrinter(SettingsFile& file, int index, const QString& name) {
    return file.ScriviImpostazioni(printerLines(index, encodedPrinterName(name)));
}

Status writePdfDestination(SettingsFile& file) {
    return file.ScriviImpostazioni(printerLines(kNoPrinter, QString(kPdfDestinationValue)));
}

Impostazioni LeggiImpostazioni(const SettingsFile& file, int linguaDiSistema) {
    Impostazioni s;

    // COM port 1 to 8; anything else falls back to COM1, the port a unit is usually on.
    const std::optional<int> com = decimal(file.LeggiImpostazione(u"COM"));
    s.NumCom = com && inRange(*com, 1, 8) ? *com : 1;

    // Language 1 Italian, 2 French, 3 English; anything else takes the system's language, as a
    // first run does.
    const std::optional<int> lingua = decimal(file.LeggiImpostazione(u"LINGUA"));
    s.Lingua = lingua && inRange(*lingua, 1, 3) ? *lingua : linguaDiSistema;

    // Only the four rates the unit's console supports; anything else gives 9600 baud, its
    // factory rate.
    static const QStringList kRates = {QStringLiteral("1200,N,8,1"), QStringLiteral("2400,N,8,1"),
                                       QStringLiteral("4800,N,8,1"), QStringLiteral("9600,N,8,1")};
    const QString settings = file.LeggiImpostazione(u"SETTINGS");
    s.Settings = kRates.contains(settings) ? settings : QStringLiteral("9600,N,8,1");

    // Minutes between presence checks, 0 (off) to 1440; anything else gives 60, the value a
    // first run writes.
    const std::optional<int> check = decimal(file.LeggiImpostazione(u"CHECK"));
    s.MinutiCheck = check && inRange(*check, 0, 1440) ? *check : 60;

    // Today's events shown: 25 (the first-run value) when missing or not a number, otherwise
    // brought into 1 to 1000.
    const std::optional<int> numEvOd = decimal(file.LeggiImpostazione(u"NUMEVOD"));
    s.NumEvOd = numEvOd ? std::clamp(*numEvOd, 1, 1000) : 25;

    // Printer index through the lenient conversion: 0 for an empty value, -1 stays -1. The
    // start routine checks the index against the installed printers and otherwise keeps the
    // system's default printer.
    s.IndiceStampante = leadingNumber(file.LeggiImpostazione(u"PRN"));
    // The printer's name, when the file keeps one; the start routine prefers it to the index.
    // The PDF file chosen in a printer's place names no printer, whatever the index says.
    const QString printerValue = file.LeggiImpostazione(u"PRNNAME");
    s.pdfFile = printerValue == kPdfDestinationValue;
    if (s.pdfFile)
        s.IndiceStampante = kNoPrinter;
    else
        s.printerName = decodedPrinterName(printerValue);

    // Passphrase of the encrypted databases: read, never written by the program itself; a
    // missing or empty line gives the passphrase the installed databases are made with.
    const QString key = file.LeggiImpostazione(u"DBKEY");
    s.ChiaveDb = key.isEmpty() ? QStringLiteral("KTRVOX57MZPH") : key;
    return s;
}

}  // namespace kvr
