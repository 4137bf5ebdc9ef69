/*
 * Shared helpers for the fuzz targets: failure reports, optional tracing, byte and line
 * extraction, the database key, scratch folders seeded with an empty day template, paced delivery
 * of bytes, and ListingUnit, a scripted console. LLVMFuzzerTestOneInput hands each input to the
 * target's oneInput; a failed property ends the process through violated, so the fuzzer keeps the
 * input that caused it.
 */
#include "support/fuzzsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "db/schema.h"

namespace kvr::fuzz {

void violated(const char* property, const QString& detail) {
    std::fprintf(stderr, "\n*** property violated: %s\n%s\n", property,
                 detail.toLocal8Bit().constData());
    // Flushed so the whole report is out before abort ends the process.
    std::fflush(stderr);
    std::abort();
}

void trace(const QString& text) {
    // The environment is read once per process, so setting it mid-run has no effect.
    static const bool on = qEnvironmentVariableIsSet("KVR_FUZZ_TRACE");
    if (on) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QByteArray remainingBytes(FuzzedDataProvider& in) {
    const std::string rest = in.ConsumeRemainingBytesAsString();
    return QByteArray(rest.data(), qsizetype(rest.size()));
}

// Keeps printable ASCII, ends a line at CR, and stops at the third ">" in a row; a line not ended
// by CR is dropped. Example: "A\r\nB>>>" gives only "A", since "B>>" never meets a CR.
QList<QByteArray> capturedLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    QByteArray line;
    int prompts = 0;
    for (const char c : bytes) {
        prompts = c == '>' ? prompts + 1 : 0;
        if (prompts == 3) break;
        if (c >= 32 && c <= 126) line += c;
        if (c == '\r') {
            lines << line;
            line.clear();
        }
    }
    return lines;
}

const DbKey& fuzzKey() {
    // Derived once per process and shared by every input and the day template.
    static const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    return key;
}

namespace {

// The empty day template, made once per process and copied into each scratch folder.
const QString& dayTemplate() {
    // The static folder lives until the process ends; a template that cannot be made aborts the
    // run.
    static QTemporaryDir dir;
    static const QString path = [] {
        QDir(dir.path()).mkpath(QStringLiteral("Archivi"));
        const AppPaths paths(dir.path());
        const Status s = createFromSchema(paths.path(templatePath(Template::Events)),
                                          Template::Events, fuzzKey());
        if (!s) violated("the day template can be made", s.detail());
        return paths.path(templatePath(Template::Events));
    }();
    return path;
}

}  // namespace

ScratchDir::ScratchDir() {
    QDir(dir_.path()).mkpath(QStringLiteral("Archivi"));
    // Each scratch folder gets its own copy of the template, so a target may change it freely.
    QFile::copy(dayTemplate(), paths().path(templatePath(Template::Events)));
}

void ScratchDir::writeFile(QStringView relative, const QByteArray& bytes) const {
    QFile f(paths().path(relative));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        violated("the scratch folder takes a file", f.fileName());
}

QStringList ScratchDir::files() const {
    QStringList found;
    const QDir root(dir_.path());
    // Hidden and system files count too; the sorted relative paths let two listings compare equal
    // whatever order the iterator walks.
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << root.relativeFilePath(it.next());
    found.sort();
    return found;
}

Delivery Delivery::from(FuzzedDataProvider& in, const QByteArray& bytes) {
    Delivery d;
    for (qsizetype at = 0; at < bytes.size();) {
        // Once the input runs out the provider returns its minimum, so the remaining bytes go one
        // per piece with no pause.
        const int size = in.ConsumeIntegralInRange<int>(1, 64);
        const int pause = in.ConsumeIntegral<uint8_t>();
        d.pieces << bytes.mid(at, size);
        // One pause in 256 outlasts the wait for a character.
        d.pausesMs << (pause == 255 ? ConsoleLimits{}.listCharMs + 1 : pause);
        at += size;
    }
    return d;
}

ListingUnit::ListingUnit(QByteArray listKey, FuzzedDataProvider& in)
    : port_(clock_, [this](const QByteArray& w) { return answer(w); }),
      prova_(clock_, [](const QByteArray&) { return QByteArray(); }),
      session_{port_, prova_, clock_, {}, {}, [](const std::function<void()>& work) { work(); }},
      listKey_(std::move(listKey)) {
    // Two thirds of what is left is the listing; the rest sets the sizes and pauses of its pieces.
    const std::string bytes = in.ConsumeBytesAsString(in.remaining_bytes() * 2 / 3);
    listing_ = QByteArray(bytes.data(), qsizetype(bytes.size()));
    delivery_ = Delivery::from(in, listing_);
    port_.open(1, QStringLiteral("9600,N,8,1"));
}

// Tab shows the password prompt; every write is answered with a hash until CR opens the menu at
// depth 1. ESC climbs one level and at depth 0 answers nothing. "4" at depth 1 opens the listings,
// and the list key at depth 2, only the first time, sends the listing.
QByteArray ListingUnit::answer(const QByteArray& written) {
    static const QByteArray kMenu = "\r\n>>>";
    if (written == token::kTab) {
        typingPassword_ = true;
        return "\r\nINTRODURRE PASSWORD: ........" + token::kBackspaces;
    }
    if (typingPassword_) {
        if (written != token::kCr) return token::kHash;
        typingPassword_ = false;
        depth_ = 1;
        return "\r\nMENU" + kMenu;
    }
    if (written == token::kEsc) {
        if (depth_ == 0) return {};
        return --depth_ > 0 ? kMenu : QByteArray("\r\n]");
    }
    if (depth_ == 1 && written == "4") {
        depth_ = 2;
        return "4\r\n\r\nLISTE\r\n1 - LISTA UTENTI\r\n2 - LISTA EVENTI" + kMenu;
    }
    if (depth_ == 2 && written == listKey_ && !listed_) {
        listed_ = true;
        depth_ = 3;  // ESC leaves the listing for the listings menu
        int due = 0;
        // Pauses add up: 5, 0 and 10 ms make the pieces arrive at 5, 5 and 15 ms.
        for (qsizetype i = 0; i < delivery_.pieces.size(); ++i) {
            due += delivery_.pausesMs[i];
            port_.arrive(delivery_.pieces[i], due);
        }
    }
    return {};
}

}  // namespace kvr::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The targets feed damaged text on purpose: Qt's warnings about it are noise.
    static const bool quiet = [] {
        // Installed once, on the first input, for the whole process.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)quiet;
    FuzzedDataProvider in(data, size);
    kvr::fuzz::oneInput(in);
    return 0;
}
