// The help menu's windows and the pictures: the information window, the instructions window
// with the manuals the build prints (its contents pane, search, zoom and keys), the splash and
// the program's icon.

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QLineEdit>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

#include "app/ui/frminfo.h"
#include "app/ui/frmistruzioni.h"
#include "app/ui/manualview.h"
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

// The main window shown with the manual of `language` open in front, its pages at the top.
FrmIstruzioni* shownManual(Bench& b, int language) {
    installManuals(b);
    b.stato.imp.Lingua = language;
    Lingua().CaricaLingua(language);
    b.window().resize(1024, 768);
    b.window().show();
    if (!QTest::qWaitForWindowExposed(&b.window())) return nullptr;
    FrmIstruzioni* w = openInstructions(b);
    if (!w) return nullptr;
    b.window().activateWindow();
    if (!QTest::qWaitForWindowActive(&b.window())) return nullptr;
    w->ReadPdf->setFocus();
    QCoreApplication::processEvents();
    return w;
}

// The entries of the contents pane, depth first.
QModelIndexList contentsEntries(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    QModelIndexList entries;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        entries << i << contentsEntries(model, i);
    }
    return entries;
}

// Where the view's top edge is on the pages: (page, points from that page's top).
std::pair<int, double> topOfView(const FrmIstruzioni& w) {
    const int page = w.ReadPdf->currentPage();
    const QRect r = w.ReadPdf->pageRect(page);
    return {page, (w.ReadPdf->verticalScrollBar()->value() - r.top()) * double(w.ReadPdf->document()->pagePointSize(page).height()) / r.height()};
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

    // The pane beside the pages is the manual's outline: the contents, then every chapter with
    // its sections; a click on an entry (or Return on it) brings its heading to the top of the
    // view, where the page text holds it.
    void theContentsPaneTakesTheViewToEachHeading_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QString>("first");  // the first entry: the manual's contents page
        QTest::addColumn<QString>("section");  // a section in the middle of a page
        QTest::newRow("Italian") << kItaliano << "Indice" << "6.2 Stampare";
        QTest::newRow("English") << kInglese << "Contents" << "6.2 Printing";
    }
    void theContentsPaneTakesTheViewToEachHeading() {
        QFETCH(int, lingua);
        QFETCH(QString, first);
        QFETCH(QString, section);
        Bench b;
        FrmIstruzioni* w = shownManual(b, lingua);
        QVERIFY(w);
        QCOMPARE(w->contents->accessibleName(), Lingua()(u"Indice"));
        const QModelIndexList entries = contentsEntries(*w->bookmarks);
        QVERIFY2(entries.size() > 20, qPrintable(QString::number(entries.size())));
        QCOMPARE(entries.first().data().toString(), first);

        QModelIndex target;
        for (const QModelIndex& i : entries)
            if (i.data().toString() == section) target = i;
        QVERIFY(target.isValid());
        QCOMPARE(target.parent().isValid(), true);  // a section, under its chapter
        const int page = target.data(int(QPdfBookmarkModel::Role::Page)).toInt();
        QVERIFY(w->documento->getAllText(page).text().contains(section));
        // Where the heading stands on its page, as the page's text says.
        QPdfSearchModel find;
        find.setDocument(w->documento);
        find.setSearchString(section);
        const QList<QPdfLink> onPage = find.resultsOnPage(page);
        QVERIFY(!onPage.isEmpty());
        const double headingTop = onPage.first().rectangles().first().top();

        // Clicked with the mouse, then with the keyboard from the first entry.
        w->contents->scrollTo(target);
        QTest::mouseClick(w->contents->viewport(), Qt::LeftButton, {},
                          w->contents->visualRect(target).center());
        for (int round = 0; round < 2; ++round) {
            const auto [shownPage, shownTop] = topOfView(*w);
            QCOMPARE(shownPage, page);
            // The heading a little below the top edge, within the upper part of the view.
            QVERIFY2(headingTop >= shownTop && headingTop - shownTop < 150,
                     qPrintable(QStringLiteral("%1 %2").arg(headingTop).arg(shownTop)));
            w->ReadPdf->goToFirstPage();
            QCOMPARE(w->ReadPdf->currentPage(), 0);
            w->contents->setFocus();
            w->contents->setCurrentIndex(target);
            QTest::keyClick(w->contents, Qt::Key_Return);
        }
    }

    // Ctrl+F goes to the search box; what is typed is looked for in the whole manual, the first
    // hit from the page in view shown, marked and counted; Return and F3 go on, Shift+F3 back,
    // both round the ends; a text found nowhere says so and marks nothing.
    void theSearchShowsMarksAndCountsTheHits_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QString>("of");  // "1 di 2" in the language
        QTest::addColumn<QString>("none");
        QTest::newRow("Italian") << kItaliano << "%1 di %2" << "Nessuna corrispondenza";
        QTest::newRow("French") << kFrancese << "%1 sur %2" << "Aucune correspondance";
    }
    void theSearchShowsMarksAndCountsTheHits() {
        QFETCH(int, lingua);
        QFETCH(QString, of);
        QFETCH(QString, none);
        Bench b;
        FrmIstruzioni* w = shownManual(b, lingua);
        QVERIFY(w);
        QTest::keyClick(w->ReadPdf, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w->searchBox);
        QVERIFY(!w->searchBox->accessibleName().isEmpty());

        QTest::keyClicks(w->searchBox, QStringLiteral("porte.stp"));
        const int count = w->search->rowCount({});
        QVERIFY2(count >= 3, qPrintable(QString::number(count)));
        const auto shown = [&](int hit) {
            const QPdfLink link = w->search->resultAtIndex(hit);
            // The mark covers the hit's text (its characters' rectangles joined by line).
            QRectF marked, found;
            for (const QRectF& r : w->ReadPdf->markedHit()) marked |= r;
            for (const QRectF& r : link.rectangles()) found |= r;
            return w->currentHit() == hit && w->hitCount->text() == of.arg(hit + 1).arg(count) &&
                   !found.isEmpty() && marked == found &&
                   w->ReadPdf->currentPage() == link.page();
        };
        QVERIFY(shown(0));
        QTest::keyClick(w->searchBox, Qt::Key_Return);
        QVERIFY(shown(1));
        QTest::keyClick(w->searchBox, Qt::Key_F3);
        QVERIFY(shown(2));
        QTest::keyClick(w->searchBox, Qt::Key_F3, Qt::ShiftModifier);
        QVERIFY(shown(1));
        w->previousHit->click();
        w->previousHit->click();
        QVERIFY(shown(count - 1));  // round the first
        w->nextHit->click();
        QVERIFY(shown(0));

        // From a later page, a new text starts at the first hit from there.
        w->ReadPdf->goToLastPage();
        const int last = w->ReadPdf->currentPage();
        w->searchBox->setText(QStringLiteral("KVR220"));
        QVERIFY(w->search->resultAtIndex(w->currentHit()).page() >= last - 1);

        w->searchBox->setText(QStringLiteral("zqzqzq"));
        QCOMPARE(w->hitCount->text(), none);
        QCOMPARE(w->currentHit(), -1);
        QVERIFY(w->ReadPdf->markedHit().isEmpty());
        w->searchBox->clear();
        QVERIFY(w->hitCount->text().isEmpty());
    }

    // The keys of the pages: Ctrl++ and Ctrl+- step the zoom (keeping the page in view), Ctrl+0
    // is 100 %; PgDn scrolls a screen, also from the search box; Ctrl+End and Ctrl+Home go to
    // the last and the first page; Escape closes the window like CHIUDI.
    void theKeysZoomPageAndClose() {
        Bench b;
        FrmIstruzioni* w = shownManual(b, kItaliano);
        QVERIFY(w);
        QCOMPARE(w->zoomLabel->text(), QStringLiteral("100 %"));
        QCOMPARE(w->pageLabel->text(), QStringLiteral("Pagina 1 / %1").arg(w->documento->pageCount()));
        QScrollBar* bar = w->ReadPdf->verticalScrollBar();
        QTest::keyClick(w->ReadPdf, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w->ReadPdf->currentPage(), w->documento->pageCount() - 1);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(w->ReadPdf, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(w->ReadPdf, Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->pageStep());
        w->searchBox->setFocus();
        QTest::keyClick(w->searchBox, Qt::Key_PageDown);
        QCOMPARE(bar->value(), 2 * bar->pageStep());

        // The layout the view draws: the pages (each followed by the spacing) end where the
        // scroll range says.
        const QRect lastPage = w->ReadPdf->pageRect(w->documento->pageCount() - 1);
        QCOMPARE(lastPage.bottom() + 1 + w->ReadPdf->pageSpacing() +
                     w->ReadPdf->documentMargins().bottom(),
                 bar->maximum() + w->ReadPdf->viewport()->height());

        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            double zoom;
        } zooms[] = {
            {Qt::Key_Plus, Qt::ControlModifier, 1.1},
            {Qt::Key_Equal, Qt::ControlModifier, 1.25},
            {Qt::Key_Minus, Qt::ControlModifier, 1.1},
            {Qt::Key_Minus, Qt::ControlModifier, 1.0},
            {Qt::Key_Minus, Qt::ControlModifier, 0.9},
            {Qt::Key_0, Qt::ControlModifier, 1.0},
        };
        w->ReadPdf->setFocus();
        const int page = w->ReadPdf->currentPage();
        for (const auto& z : zooms) {
            QTest::keyClick(w->ReadPdf, z.key, z.modifiers);
            QCOMPARE(w->ReadPdf->zoomFactor(), z.zoom);
            QCOMPARE(w->zoomLabel->text(), QStringLiteral("%1 %").arg(qRound(z.zoom * 100)));
            QCOMPARE(w->ReadPdf->currentPage(), page);
        }
        w->zoomIn->click();
        QCOMPARE(w->ReadPdf->zoomFactor(), 1.1);
        w->actualSize->click();
        QCOMPARE(w->ReadPdf->zoomFactor(), 1.0);

        // Every control can be named by a screen reader; every button has its own letter.
        QSet<int> letters;
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            QVERIFY2(!key.isEmpty() && !letters.contains(key[0].key()), qPrintable(button->text()));
            letters << key[0].key();
        }
        QCOMPARE(letters.size(), 6);
        for (QWidget* control : {static_cast<QWidget*>(w->searchBox), static_cast<QWidget*>(w->contents),
                                 static_cast<QWidget*>(w->ReadPdf)})
            QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());

        QTest::keyClick(w->ReadPdf, Qt::Key_Escape);
        QTRY_VERIFY(!b.window().IstruzioniAperte);
        QCOMPARE(openInstructionWindows(b), 0);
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
        // The pages' own cross-reference table and trailer cut off (the outline is appended
        // after them as an update of the file, which a reader can do without).
        QTest::newRow("its end cut off") << manual.left(manual.indexOf("%%EOF") - 100) << damaged;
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
