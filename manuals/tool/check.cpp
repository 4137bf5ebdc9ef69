// kvrmanual-check: reads a printed manual back and checks what its reader relies on.
//
//     kvrmanual-check MANUAL.pdf SOURCE.md
//
// Every chapter and section of the source is listed in the contents with a page number; that
// page holds the heading; every page after the title page carries its own number in the
// footer. Exits 1 and names each fault otherwise.

#include <QFile>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <cstdio>

namespace {

int faults = 0;

void fault(const QString& text) {
    std::fprintf(stderr, "FAULT: %s\n", qPrintable(text));
    ++faults;
}

// The chapter and section headings of a Markdown source, and its front matter's page word.
QStringList headingsOf(const QString& path, QString& pageWord) {
    QFile file(path);
    QStringList headings;
    if (!file.open(QIODevice::ReadOnly)) return headings;
    bool fence = false;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("page:"))) pageWord = line.mid(5).trimmed();
        if (line.startsWith(QLatin1String("```"))) fence = !fence;
        if (fence) continue;
        static const QRegularExpression heading(QStringLiteral("^#{1,2} +(.+)$"));
        if (const auto m = heading.match(line); m.hasMatch())
            headings.append(m.captured(1).remove(QRegularExpression(QStringLiteral("[`*_]"))).simplified());
    }
    return headings;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kvrmanual-check MANUAL.pdf SOURCE.md\n");
        return 2;
    }
    QPdfDocument pdf;
    if (pdf.load(args[0]) != QPdfDocument::Error::None) {
        fault(QStringLiteral("cannot read %1").arg(args[0]));
        return 1;
    }
    QString pageWord;
    const QStringList headings = headingsOf(args[1], pageWord);
    if (headings.isEmpty() || pageWord.isEmpty()) fault(QStringLiteral("no headings or page word in %1").arg(args[1]));

    QStringList pages;
    for (int i = 0; i < pdf.pageCount(); ++i) pages.append(pdf.getAllText(i).text().simplified());
    for (int i = 1; i < pages.size(); ++i) {
        const QRegularExpression footer(QStringLiteral("\\b%1 %2\\b").arg(QRegularExpression::escape(pageWord)).arg(i + 1));
        if (!pages[i].contains(footer)) fault(QStringLiteral("page %1 does not carry its number").arg(i + 1));
    }
    for (const QString& h : headings) {
        const QRegularExpression entry(QRegularExpression::escape(h) + QStringLiteral("(?:\\s*\\.)+\\s*(\\d+)"));
        int listedOn = -1;
        int number = 0;
        for (int i = 0; i < pages.size() && listedOn < 0; ++i) {
            if (const auto m = entry.match(pages[i]); m.hasMatch()) {
                listedOn = i;
                number = m.captured(1).toInt();
            }
        }
        if (listedOn < 0) {
            fault(QStringLiteral("'%1' is not in the contents").arg(h));
        } else if (number <= listedOn + 1 || number > pages.size()) {
            fault(QStringLiteral("'%1' is listed for page %2, outside the text").arg(h).arg(number));
        } else if (!pages[number - 1].contains(h)) {
            fault(QStringLiteral("'%1' is listed for page %2, which does not hold it").arg(h).arg(number));
        }
    }
    std::printf("%s: %lld pages, %lld headings checked, %d faults\n", qPrintable(args[0]),
                qlonglong(pages.size()), qlonglong(headings.size()), faults);
    return faults ? 1 : 0;
}
