// The help menu's windows and the pictures: the information window, the instructions window
// with the manuals the build prints, the splash and the program's icon.

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QtTest>

#include "app/ui/frminfo.h"
#include "app/ui/frmistruzioni.h"
#include "app/ui/splash.h"
#include "base/lingua.h"
#include "base/ui/artwork.h"
#include "base/ui/messages.h"
#include "mainbench.h"

using namespace kvr;
using Bench = test::MainBench;

namespace {

// The manuals as the build printed them into its program folder.
QString builtManual(QStringView file) {
    return QStringLiteral(KVR_APP_DIR) + QStringLiteral("/Istruzioni/") + file.toString();
}

// The program's folder with the built manuals (or some of them) in "\Istruzioni".
void installManuals(Bench& b, const QStringList& files = {"Italiano.pdf", "Francese.pdf",
                                                          "Inglese.pdf"}) {
    QDir().mkpath(b.dir.path(u"\\Istruzioni"));
    for (const QString& file : files)
        QVERIFY(QFile::copy(builtManual(file), b.dir.path(QStringLiteral("\\Istruzioni\\") + file)));
}

FrmIstruzioni* openInstructions(Bench& b) {
    b.window().mnuIstruc->trigger();
    return b.window().objIstruzioni;
}

int openInstructionWindows(Bench& b) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (const FrmIstruzioni* w : b.window().findChildren<FrmIstruzioni*>())
        if (w->isVisibleTo(&b.window())) ++n;
    return n;
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void theInformationWindowShowsTheVersion_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QString>("version");
        QTest::newRow("Italian") << kItaliano << "KVR220 Versione 1.10";
        QTest::newRow("French") << kFrancese << "KVR220 Version 1.10";
        QTest::newRow("English") << kInglese << "KVR220 Version 1.10";
    }

    void theInformationWindowShowsTheVersion() {
        QFETCH(int, lingua);
        Bench b;
        Lingua().CaricaLingua(lingua);
        b.window().mnuAbout->trigger();
        b.window().mnuAbout->trigger();  // the open one comes forward
        const QList<FrmInfo*> windows = b.window().findChildren<FrmInfo*>();
        QCOMPARE(windows.size(), 1);
        const QPointer<FrmInfo> info = windows.first();
        QTEST(info->lblVersione->text(), "version");
        QCOMPARE(info->windowTitle(), Lingua()(u"Informazioni"));
        QCOMPARE(info->Image1->pixmap().height(), 240);
        info->cmdOk->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!info);
    }

    // The pictures are the rendered artwork, of the sizes drawn.
    void picturesComeFromTheArtwork() {
        Splash splash;
        QCOMPARE(splash.pixmap().size(), QSize(480, 300));
        QCOMPARE(artwork::unitPicture(96).size(), QSize(72, 96));
        QCOMPARE(artwork::unitPicture(240).size(), QSize(180, 240));
        QCOMPARE(artwork::unitPicture(120).height(), 120);
        const QList<QSize> sizes = artwork::programIcon().availableSizes();
        for (int side : {16, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }

    // Every manual the build printed opens in the viewer at 100 %, the one of the program's
    // language: French the French one, any value but Italian and French the English one.
    void theManualOfTheLanguageOpens_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QString>("title");  // the manual's running header
        QTest::newRow("Italian") << 1 << "KVR220 · Manuale d'uso";
        QTest::newRow("French") << 2 << "KVR220 · Manuel d'utilisation";
        QTest::newRow("English") << 3 << "KVR220 · User manual";
        QTest::newRow("unexpected value") << 7 << "KVR220 · User manual";
        QTest::newRow("no language") << 0 << "KVR220 · User manual";
    }

    void theManualOfTheLanguageOpens() {
        QFETCH(int, lingua);
        Bench b;
        installManuals(b);
        b.stato.imp.Lingua = lingua;
        FrmIstruzioni* w = openInstructions(b);
        QVERIFY(w);
        QVERIFY2(b.messages.shown.isEmpty(), qPrintable(b.messages.last()));
        QVERIFY(b.window().IstruzioniAperte);
        QCOMPARE(w->ReadPdf->document(), w->documento);
        QTEST(w->documento->metaData(QPdfDocument::MetaDataField::Title).toString(), "title");
        // Well above what a cut-short manual would hold: each has a chapter for every menu.
        QVERIFY2(w->documento->pageCount() >= 15, qPrintable(QString::number(w->documento->pageCount())));
        QCOMPARE(w->ReadPdf->zoomMode(), QPdfView::ZoomMode::Custom);
        QCOMPARE(w->ReadPdf->zoomFactor(), 1.0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Istruzioni KVR220"));

        // At the top left of the window area, nearly as wide and as high as it.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(sub);
        QCOMPARE(sub->pos(), QPoint(0, 0));
        QCOMPARE(sub->width(), std::max(200, b.window().width() - twips(&b.window(), 500)));

        // A second click does nothing; closing clears the flag, and the menu works again.
        openInstructions(b);
        QCOMPARE(openInstructionWindows(b), 1);
        sub->close();
        QVERIFY(!b.window().IstruzioniAperte);
        QCOMPARE(openInstructionWindows(b), 0);
        QVERIFY(openInstructions(b));
        QCOMPARE(openInstructionWindows(b), 1);
    }

    // An installed program has no manuals among its data: it opens them from where it was
    // installed (here the build's program folder).
    void anInstalledProgramOpensTheInstalledManual() {
        Bench b;
        b.env->paths = AppPaths(b.dir.paths().programDir(), QStringLiteral(KVR_APP_DIR));
        QVERIFY(!b.dir.paths().exists(u"\\Istruzioni"));
        FrmIstruzioni* w = openInstructions(b);
        QVERIFY(w);
        QVERIFY2(b.messages.shown.isEmpty(), qPrintable(b.messages.last()));
        QVERIFY(w->documento->pageCount() >= 15);
    }

    // A manual that is missing or cannot be read is named; the window closes again at once and
    // the menu item works again.
    void aManualThatCannotBeShownIsReported_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("message");
        QFile built(builtManual(u"Italiano.pdf"));
        QVERIFY(built.open(QIODevice::ReadOnly));
        const QByteArray manual = built.readAll();
        const QString missing = Lingua()(u"File non trovato");
        const QString damaged = Lingua()(u"File mancante o danneggiato!\r\nRieseguire l'installazione!")
                                    .section(QStringLiteral("\r\n"), 0, 0);
        QTest::newRow("missing") << QByteArray() << missing;
        QTest::newRow("not a PDF") << QByteArray("COM=1\r\nthis is no manual\r\n") << damaged;
        QTest::newRow("cut in half") << manual.left(manual.size() / 2) << damaged;
        QTest::newRow("its end cut off") << manual.left(manual.size() - 100) << damaged;
        QTest::newRow("a PDF header only") << QByteArray("%PDF-1.4\n") << damaged;
    }

    void aManualThatCannotBeShownIsReported() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        Bench b;
        if (!content.isEmpty()) b.dir.writeFile(u"\\Istruzioni\\Italiano.pdf", content);
        b.stato.imp.Lingua = kItaliano;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            openInstructions(b);
            QCOMPARE(b.messages.shown.size(), attempt);
            QVERIFY2(b.messages.last().startsWith(message), qPrintable(b.messages.last()));
            QVERIFY(b.messages.last().contains(QStringLiteral("Italiano.pdf")));
            QCOMPARE(b.messages.shown.last().icon, Icon::Critical);
            QVERIFY(!b.window().IstruzioniAperte);
            QCOMPARE(openInstructionWindows(b), 0);
        }
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
