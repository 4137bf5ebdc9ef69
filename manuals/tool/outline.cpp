// The outline of a printed manual, added to the PDF QPdfWriter wrote by an incremental update
// (the PDF format's own way to change a file by appending to it): the outline's objects, a new
// version of the catalog that names them, and a cross-reference section for those objects
// whose trailer points back to the file's own section.
//
// Only what QPdfWriter writes is read: the last cross-reference table and its trailer, the
// catalog, the page tree's one list of pages, and each page's media box. Anything else is an
// error, so a change in the writer fails the build rather than printing a manual without its
// outline.

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>

#include "manual.h"

namespace manual {

namespace {

class Reader {
  public:
    explicit Reader(QByteArray bytes) : bytes_(std::move(bytes)) {}

    // Reads the last cross-reference table and its trailer.
    bool readXref(QString& error) {
        const qsizetype start = bytes_.lastIndexOf("startxref");
        if (start < 0) return fail(error, QStringLiteral("no startxref"));
        xref_ = number(start + 9);
        if (xref_ <= 0 || xref_ >= bytes_.size() || !bytes_.mid(xref_).startsWith("xref"))
            return fail(error, QStringLiteral("no cross-reference table at %1").arg(xref_));
        const qsizetype trailerAt = bytes_.indexOf("trailer", xref_);
        if (trailerAt < 0) return fail(error, QStringLiteral("no trailer"));
        const QString table = QString::fromLatin1(bytes_.mid(xref_ + 4, trailerAt - xref_ - 4));
        static const QRegularExpression section(QStringLiteral("^(\\d+) (\\d+)$"),
                                                QRegularExpression::MultilineOption);
        static const QRegularExpression entry(QStringLiteral("^(\\d{10}) (\\d{5}) ([nf])"));
        const QStringList lines = table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < lines.size();) {
            const auto head = section.match(lines[i].trimmed());
            if (!head.hasMatch()) return fail(error, QStringLiteral("a damaged cross-reference table"));
            const int first = head.captured(1).toInt();
            const int count = head.captured(2).toInt();
            ++i;
            for (int k = 0; k < count; ++k, ++i) {
                const auto e = i < lines.size() ? entry.match(lines[i]) : QRegularExpressionMatch();
                if (!e.hasMatch()) return fail(error, QStringLiteral("a damaged cross-reference entry"));
                if (e.captured(3) == QLatin1String("n")) offsets_[first + k] = e.captured(1).toLongLong();
            }
        }
        const qsizetype end = bytes_.indexOf(">>", trailerAt);
        trailer_ = QString::fromLatin1(bytes_.mid(trailerAt, end < 0 ? 0 : end - trailerAt));
        size_ = int(reference(trailer_, QStringLiteral("Size"), false));
        root_ = int(reference(trailer_, QStringLiteral("Root")));
        if (size_ <= 0 || root_ <= 0) return fail(error, QStringLiteral("a trailer without /Size or /Root"));
        return true;
    }

    // The dictionary of object `n` (its text between "obj" and "endobj"); empty when missing.
    QString object(int n) const {
        const auto it = offsets_.find(n);
        if (it == offsets_.end()) return {};
        const qsizetype begin = bytes_.indexOf("obj", *it);
        const qsizetype end = bytes_.indexOf("endobj", *it);
        if (begin < 0 || end < begin) return {};
        return QString::fromLatin1(bytes_.mid(begin + 3, end - begin - 3)).trimmed();
    }

    // The value of `/key N 0 R` (or `/key N` when not a reference) in `dict`; 0 when absent.
    static qint64 reference(const QString& dict, const QString& key, bool isReference = true) {
        const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)%2").arg(
            key, isReference ? QStringLiteral("\\s+0\\s+R") : QString()));
        const auto m = re.match(dict);
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }

    qint64 xref() const { return xref_; }
    int size() const { return size_; }
    int root() const { return root_; }
    const QString& trailer() const { return trailer_; }
    qint64 length() const { return bytes_.size(); }

  private:
    static bool fail(QString& error, const QString& what) {
        error = what;
        return false;
    }
    qint64 number(qsizetype at) const {
        while (at < bytes_.size() && std::isspace(static_cast<unsigned char>(bytes_[at]))) ++at;
        qsizetype end = at;
        while (end < bytes_.size() && std::isdigit(static_cast<unsigned char>(bytes_[end]))) ++end;
        return bytes_.mid(at, end - at).toLongLong();
    }

    QByteArray bytes_;
    QMap<int, qint64> offsets_;
    QString trailer_;
    qint64 xref_ = 0;
    int size_ = 0;
    int root_ = 0;
};

// A text string of the PDF: UTF-16BE with its byte order mark, written in hexadecimal, so no
// character of a title needs escaping.
QByteArray pdfText(const QString& text) {
    QByteArray utf16("\xfe\xff", 2);
    for (const QChar c : text) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xff));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray number(double v) {
    return QByteArray::number(v, 'f', 2);
}

}  // namespace

bool addOutline(const QString& path, const QList<OutlineEntry>& entries, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    Reader pdf(file.readAll());
    file.close();
    const auto failed = [&](const QString& what) {
        error = QStringLiteral("%1: %2").arg(path, what);
        return false;
    };
    if (!pdf.readXref(error)) return failed(error);

    const QString catalog = pdf.object(pdf.root());
    const int pagesObject = int(Reader::reference(catalog, QStringLiteral("Pages")));
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    const auto kidsMatch = kids.match(pdf.object(pagesObject));
    if (!catalog.startsWith(u"<<") || !kidsMatch.hasMatch())
        return failed(QStringLiteral("no catalog or page list"));
    static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
    QList<int> pages;
    for (auto it = ref.globalMatch(kidsMatch.captured(1)); it.hasNext();)
        pages << it.next().captured(1).toInt();

    // Object numbers: the outline's root, then one per entry.
    const int outlineRoot = pdf.size();
    const auto itemObject = [&](qsizetype i) { return outlineRoot + 1 + int(i); };
    // Each entry's parent (-1: the root) and its children, by index.
    QList<qsizetype> parent(entries.size(), -1);
    QList<QList<qsizetype>> children(entries.size() + 1);  // the last: the root's
    qsizetype chapter = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].level > 1 && chapter >= 0) parent[i] = chapter;
        else chapter = i;
        children[parent[i] < 0 ? entries.size() : parent[i]] << i;
    }

    QList<QByteArray> objects;  // the text of the new objects, in number order
    const auto family = [&](const QList<qsizetype>& kin, int count) -> QByteArray {
        if (kin.isEmpty()) return QByteArray();
        return "/First " + QByteArray::number(itemObject(kin.first())) + " 0 R\n/Last " +
               QByteArray::number(itemObject(kin.last())) + " 0 R\n/Count " +
               QByteArray::number(count) + '\n';
    };
    objects << "<<\n/Type /Outlines\n" + family(children.last(), int(entries.size())) + ">>";
    static const QRegularExpression mediaBox(QStringLiteral(
        "/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const OutlineEntry& e = entries[i];
        if (e.page < 0 || e.page >= pages.size())
            return failed(QStringLiteral("'%1' is on page %2 of %3").arg(e.title).arg(e.page + 1).arg(pages.size()));
        const auto box = mediaBox.match(pdf.object(pages[e.page]));
        if (!box.hasMatch()) return failed(QStringLiteral("page %1 has no media box").arg(e.page + 1));
        // The top of the view a little above the heading, in the page's own units (from its
        // bottom edge).
        const double top = std::min(box.captured(4).toDouble(), box.captured(4).toDouble() - e.top + 6);
        const QList<qsizetype>& siblings = children[parent[i] < 0 ? entries.size() : parent[i]];
        const qsizetype at = siblings.indexOf(i);
        QByteArray item = "<<\n/Title " + pdfText(e.title) + "\n/Parent " +
                          QByteArray::number(parent[i] < 0 ? outlineRoot : itemObject(parent[i])) +
                          " 0 R\n";
        if (at > 0) item += "/Prev " + QByteArray::number(itemObject(siblings[at - 1])) + " 0 R\n";
        if (at + 1 < siblings.size())
            item += "/Next " + QByteArray::number(itemObject(siblings[at + 1])) + " 0 R\n";
        // A chapter shows its sections (a positive count: open).
        item += family(children[i], int(children[i].size()));
        item += "/Dest [" + QByteArray::number(pages[e.page]) + " 0 R /XYZ " +
                box.captured(1).toLatin1() + ' ' + number(top) + " null]\n>>";
        objects << item;
    }
    // The catalog again, naming the outline and asking for it to be shown.
    QString newCatalog = catalog.left(catalog.lastIndexOf(u">>"));
    static const QRegularExpression old(QStringLiteral("/(Outlines\\s+\\d+\\s+0\\s+R|PageMode\\s+/\\w+)"));
    newCatalog.remove(old);
    const QByteArray catalogObject = newCatalog.toLatin1().trimmed() + "\n/Outlines " +
                                     QByteArray::number(outlineRoot) +
                                     " 0 R\n/PageMode /UseOutlines\n>>";

    QByteArray update = "\n";
    qint64 at = pdf.length() + 1;
    QList<qint64> offsets;
    const auto write = [&](int n, const QByteArray& body) {
        offsets << at;
        const QByteArray text = QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n";
        update += text;
        at += text.size();
    };
    write(pdf.root(), catalogObject);
    for (qsizetype i = 0; i < objects.size(); ++i) write(outlineRoot + int(i), objects[i]);
    const auto xrefEntry = [](qint64 offset) -> QByteArray {
        return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    };
    const qint64 xref = at;
    update += "xref\n" + QByteArray::number(pdf.root()) + " 1\n" + xrefEntry(offsets[0]);
    update += QByteArray::number(outlineRoot) + ' ' + QByteArray::number(objects.size()) + '\n';
    for (qsizetype i = 1; i < offsets.size(); ++i) update += xrefEntry(offsets[i]);
    const qint64 info = Reader::reference(pdf.trailer(), QStringLiteral("Info"));
    update += "trailer\n<<\n/Size " + QByteArray::number(outlineRoot + objects.size()) +
              "\n/Root " + QByteArray::number(pdf.root()) + " 0 R\n" +
              (info ? "/Info " + QByteArray::number(info) + " 0 R\n" : QByteArray()) + "/Prev " +
              QByteArray::number(pdf.xref()) + "\n>>\nstartxref\n" + QByteArray::number(xref) +
              "\n%%EOF\n";

    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(update) != update.size() ||
        !file.flush())
        return failed(QStringLiteral("cannot write"));
    return true;
}

}  // namespace manual
