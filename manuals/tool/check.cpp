// kvrmanual-check: reads a printed manual back and checks what its reader relies on.
//
//     kvrmanual-check MANUAL.pdf SOURCE.md
//
// Every chapter and section of the source is listed in the contents with a page number; that
// page holds the heading; the outline (the bookmarks a viewer shows) lists the contents page,
// then every chapter with its sections below it, in the source's order, each opening the page
// that holds it; every page after the title page carries its own number in the footer. Exits 1
// and names each fault otherwise.

#include <QFile>
#include <QGuiApplication>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <cstdio>
#include <functional>

namespace {

int faults = 0;

void fault(const QString& text) {
    std::fprintf(stderr, "FAULT: %s\n", qPrintable(text));
    ++faults;
}

// The chapter and section headings of a Markdown source (with their levels, 1 and 2), and its
// front matter's words for "page" and "contents".
QStringList headingsOf(const QString& path, QString& pageWord, QString& contentsWord,
                       QList<int>& levels) {
    QFile file(path);
    QStringList headings;
    if (!file.open(QIODevice::ReadOnly)) return headings;
    bool fence = false;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("page:"))) pageWord = line.mid(5).trimmed();
        if (line.startsWith(QLatin1String("contents:"))) contentsWord = line.mid(9).trimmed();
        if (line.startsWith(QLatin1String("```"))) fence = !fence;
        if (fence) continue;
        static const QRegularExpression heading(QStringLiteral("^#{1,2} +(.+)$"));
        if (const auto m = heading.match(line); m.hasMatch()) {
            headings.append(m.captured(1).remove(QRegularExpression(QStringLiteral("[`*_]"))).simplified());
            levels.append(line.startsWith(QLatin1String("##")) ? 2 : 1);
        }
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
    QString pageWord, contentsWord;
    QList<int> levels;
    const QStringList headings = headingsOf(args[1], pageWord, contentsWord, levels);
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

    // The outline, depth first: level (from 1), title, page.
    QPdfBookmarkModel outline;
    outline.setDocument(&pdf);
    struct Entry {
        int level;
        QString title;
        int page;
    };
    QList<Entry> entries;
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < outline.rowCount(parent); ++r) {
            const QModelIndex i = outline.index(r, 0, parent);
            entries.append({i.data(int(QPdfBookmarkModel::Role::Level)).toInt() + 1,
                            i.data(int(QPdfBookmarkModel::Role::Title)).toString(),
                            i.data(int(QPdfBookmarkModel::Role::Page)).toInt()});
            walk(i);
        }
    };
    walk({});
    if (entries.size() != headings.size() + 1) {
        fault(QStringLiteral("the outline has %1 entries for %2 headings and the contents")
                  .arg(entries.size())
                  .arg(headings.size()));
    } else {
        if (entries[0].title != contentsWord || entries[0].page != 1)
            fault(QStringLiteral("the outline does not start with '%1' on page 2").arg(contentsWord));
        for (qsizetype k = 0; k < headings.size(); ++k) {
            const Entry& e = entries[k + 1];
            if (e.title.simplified() != headings[k] || e.level != levels[k])
                fault(QStringLiteral("outline entry %1 is '%2' at level %3, not '%4' at level %5")
                          .arg(k + 2).arg(e.title).arg(e.level).arg(headings[k]).arg(levels[k]));
            else if (e.page < 0 || e.page >= pages.size() || !pages[e.page].contains(headings[k]))
                fault(QStringLiteral("the outline opens '%1' on page %2, which does not hold it")
                          .arg(headings[k]).arg(e.page + 1));
        }
    }
    std::printf("%s: %lld pages, %lld headings checked, %d faults\n", qPrintable(args[0]),
                qlonglong(pages.size()), qlonglong(headings.size()), faults);
    return faults ? 1 : 0;
}
