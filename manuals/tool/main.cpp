// kvrmanual: prints a manual written in Markdown into an A4 PDF.
//
//     kvrmanual SOURCE.md PICTURE.svg OUT.pdf
//
// The source starts with its front matter (title, subtitle, edition, contents, page, header;
// see manual.h); the pictures it names are read relative to its folder, and a missing one is
// an error, so a manual never goes out with a hole. Runs on Qt's offscreen platform.

#include <QGuiApplication>
#include <cstdio>

#include "manual.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kvrmanual SOURCE.md PICTURE.svg OUT.pdf\n");
        return 2;
    }
    manual::Source source;
    manual::Text text;
    const manual::Page page;
    QString error;
    if (!manual::readSource(args[0], source, error) || !manual::layOut(source, page, text, error) ||
        !manual::writePdf(source, page, text, args[1], args[2], error)) {
        std::fprintf(stderr, "kvrmanual: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
