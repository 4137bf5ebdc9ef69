// kvrart: draws an SVG picture into PNG files of the given sizes.
//
//     kvrart SOURCE.svg OUT.png WIDTHxHEIGHT [OUT.png WIDTHxHEIGHT ...]
//
// The picture is scaled to fill each size whole (the sizes keep the picture's proportions).
// Text in the pictures is set in the fonts of the machine (Liberation), so the program needs
// no window system: it runs on Qt's offscreen platform.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "kvrart: %s\n", qPrintable(text));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || args.size() % 2 == 0)
        return fail(QStringLiteral("usage: kvrart SOURCE.svg OUT.png WIDTHxHEIGHT [...]"));

    QSvgRenderer svg(args[0]);
    if (!svg.isValid()) return fail(QStringLiteral("cannot read %1").arg(args[0]));

    static const QRegularExpression sizePattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QRegularExpressionMatch m = sizePattern.match(args[i + 1]);
        if (!m.hasMatch()) return fail(QStringLiteral("not a size: %1").arg(args[i + 1]));
        QImage image(m.captured(1).toInt(), m.captured(2).toInt(), QImage::Format_ARGB32);
        if (image.isNull()) return fail(QStringLiteral("size too large: %1").arg(args[i + 1]));
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            svg.render(&painter, QRectF(image.rect()));
        }
        if (!image.save(args[i], "PNG")) return fail(QStringLiteral("cannot write %1").arg(args[i]));
    }
    return 0;
}
