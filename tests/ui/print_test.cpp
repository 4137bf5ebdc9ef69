// Printing from the windows: the Qt backends (the report font's width, a report rendered to PDF
// and read back as text, a file that cannot be written), today's events, the last N events, the
// search result with its criteria and the user list printed on a recording printer, the outcomes
// a site can meet (no printer, a printer gone or refusing the job: the PDF file instead; the PDF
// file chosen in the printer's place) and the notice shown meanwhile.

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QSemaphore>
#include <QtTest>
#include <cerrno>

#include "app/ui/mdiform1.h"
#include "base/lingua.h"
#include "base/pdf/pdfreportdevice.h"
#include "base/routines.h"
#include "base/ui/frmstampaincorso.h"
#include "base/ui/messages.h"
#include "base/ui/stampareport.h"
#include "db/database.h"
#include "db/schema.h"
#include "events/eventday.h"
#include "events/ui/frmeventi.h"
#include "events/ui/frmeventiodierni.h"
#include "events/ui/frmprnlastev.h"
#include "events/ui/stampaeventi.h"
#include "operations/avvio.h"
#include "registry/ui/frmlstutenti.h"
#include "support/pdftext.h"
#include "support/testenv.h"

using namespace kvr;

namespace {

const QString kDay = QStringLiteral("05-12-2026");
const QString kResultFile = QStringLiteral("\\Archivi\\Eventitmp.$$$");

EventRow eventOf(int k, const QString& date = QStringLiteral("05/12/2026")) {
    return {QStringLiteral("%1").arg(k % 2 + 1, 4, 10, QLatin1Char('0')),
            date,
            QTime(9, 0).addSecs(k).toString(QStringLiteral("HH:mm:ss")),
            QStringLiteral(" "),
            QStringLiteral("B"),
            QStringLiteral(" "),
            DataOrdinabile(date)};
}

// A program folder on 5 December 2026: two users, a printer "Ufficio" chosen in the settings.
struct Bench : test::TestEnv {
    Bench() {
        stato.imp.NumEvOd = 25;
        stato.imp.IndiceStampante = 0;
        printers.names = {QStringLiteral("Ufficio")};
        printers.systemDefault = QStringLiteral("Ufficio");
        Status s;
        auto db = Database::OpenDatabase(dir.path(kAnagrafico), stato.key(), &s);
        QVERIFY(db->Execute({QStringLiteral(
            "INSERT INTO Utenti VALUES ('0001',' ','X','X',' ',' ','Rossi','Mario','portiere'), "
            "('0002','X',' ',' ','X',' ','Verdi','Anna','')")}));
        env->choosePdfFile = [this](QWidget*, const QString& suggested) {
            suggestedPdf = suggested;
            return pdfPath;
        };
    }
    void store(int from, int to, const QString& dayKey = kDay) {
        Status s;
        auto day = EventDay::open(dir.paths(), stato.key(), dayKey, &s);
        QVERIFY2(day, qPrintable(s.detail()));
        const QString date = QString(dayKey).replace(u'-', u'/');
        for (int k = from; k <= to; ++k) QVERIFY(day->append(eventOf(k, date)));
    }
    // The lines of text printed in the body of the report (at 10 points, not the header).
    QStringList printedRows() const {
        QStringList rows;
        for (const QString& l : printers.printed)
            if (l.startsWith(u"text ") && l.contains(u" 10 \"")) rows << l.section(u'"', 1, 1);
        return rows;
    }
    // The lines under the title (at 9 points).
    QStringList printedCriteria() const {
        QStringList lines;
        for (const QString& l : printers.printed)
            if (l.startsWith(u"text ") && l.contains(u" 9 \"")) lines << l.section(u'"', 1, 1);
        return lines;
    }
    QStringList shown() const {
        QStringList texts;
        for (const auto& m : messages.shown) texts << m.text;
        return texts;
    }

    QTemporaryDir out;
    QString pdfPath = out.filePath(QStringLiteral("report.pdf"));
    QString suggestedPdf;
};

bool waitForPrints() {
    return QTest::qWaitFor([] { return stampeInCorso() == 0; }, 20000);
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void courierNewKeepsTheWidthTheLayoutAssumes() {
        QTemporaryDir dir;
        Status s;
        auto d = PdfReportDevice::pdf(dir.filePath(QStringLiteral("a.pdf")), &s);
        QVERIFY2(d, qPrintable(s.detail()));
        d->setFontName(QStringLiteral("Courier New"));
        d->setFontSize(10);
        // 0.6 em a character, as Courier New: 93 characters are 11160 twips at 10 points (its
        // advance is 1229/2048 em, a hair over 0.6), in bold too.
        const int row = d->textWidth(QString(93, u' '));
        QVERIFY2(qAbs(row - 11160) <= 3, qPrintable(QString::number(row)));
        d->setFontBold(true);
        QCOMPARE(d->textWidth(QString(93, u'M')), row);
        // A character outside Latin-1 takes one cell, whichever font draws it.
        QCOMPARE(d->textWidth(QStringLiteral("王小明") + QString(90, u' ')), row);
        // A4 with 6.35 mm margins.
        QCOMPARE(d->pageWidth(), 11906);
        QCOMPARE(d->printableWidth(), 11186);
        d.reset();
        // A document not ended leaves no file.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.pdf"))));
    }

    void eventReportRenderedToPdfReadsBack() {
        if (!test::canReadPdf())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eventi.pdf"));
        std::vector<EventReportRow> rows;
        for (int k = 1; k <= 120; ++k)
            rows.push_back({QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0')),
                            QStringLiteral("Łukasiewicz"), QStringLiteral("Zoë"),
                            k % 7 ? QStringLiteral(" ") : QStringLiteral("X"), QStringLiteral("A"),
                            QStringLiteral(" "), QStringLiteral("05/12/2026"),
                            QStringLiteral("09:15:02")});
        Status s;
        auto d = PdfReportDevice::pdf(path, &s);
        QVERIFY(d);
        ReportControl control;
        s = layEventReport(*d, EventReportTexts::current(L(u"Ultimi eventi")), rows, control);
        QVERIFY2(s, qPrintable(s.detail()));
        d.reset();
        const QString text = test::pdfText(path);
        QVERIFY(text.contains(u"ULTIMI EVENTI"));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Numero +Cognome +Nome"))));
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("0120 +Łukasiewicz +Zoë +A +05/12/2026 09:15:02"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("0007 +Łukasiewicz +Zoë +X"))));
        // Several pages, each numbered; the last one holds the last row.
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QVERIFY(pages.size() > 2);
        for (int p = 1; p <= pages.size(); ++p)
            QVERIFY(pages[p - 1].contains(QStringLiteral("Pagina %1").arg(p)));
        QVERIFY(pages.last().contains(u"0120"));
    }

    // The file is named with the system's reason, never called damaged.
    void aPdfThatCannotBeWrittenIsNamedWithTheReasonAndChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folderThere");  // a folder of that very name stands there
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder that does not exist")
            << "missing/report.pdf" << false << qt_error_string(ENOENT);
        QTest::newRow("the name of a folder") << "folder.pdf" << true << QString();
    }
    void aPdfThatCannotBeWrittenIsNamedWithTheReasonAndChangesNothing() {
        QFETCH(QString, name);
        QFETCH(bool, folderThere);
        QFETCH(QString, reason);
        Bench b;
        b.stato.imp.IndiceStampante = -1;
        b.pdfPath = b.out.filePath(name);
        if (folderThere) QVERIFY(QDir().mkpath(b.pdfPath));
        // No printer, save as PDF, and replace what is there.
        b.messages.answers = {Answer::Ok, Answer::Yes, Answer::Yes};
        b.store(1, 2);
        FrmPrnLastEv w(*b.env);
        w.txtNumEv->setText(QStringLiteral("5"));
        w.cmdOk_Click();
        QVERIFY(waitForPrints());
        const QStringList failure = b.shown().last().split(QStringLiteral("\r\n"));
        QCOMPARE(failure.size(), 3);
        QCOMPARE(failure[0], L(u"Impossibile scrivere il file:"));
        QCOMPARE(failure[1], QDir::toNativeSeparators(b.pdfPath));
        if (reason.isEmpty())
            QVERIFY(!failure[2].isEmpty());
        else
            QCOMPARE(failure[2], reason);
        QVERIFY(!failure[2].contains(u"danneggiato"));
        QCOMPARE(b.messages.shown.last().icon, Icon::Critical);
        QCOMPARE(QFileInfo(b.pdfPath).isDir(), folderThere);
        QVERIFY(w.cmdOk->isEnabled());
    }

    // The name the operator gives gets its suffix first; only then is the file that would be
    // replaced asked about, whether the suffix was typed or not.
    void aPdfReplacesAFileOnlyAfterAYes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("existing");  // report.pdf is there before
        QTest::addColumn<bool>("replace");   // the answer to the question
        QTest::newRow("typed without .pdf, kept") << "report" << true << false;
        QTest::newRow("typed without .pdf, replaced") << "report" << true << true;
        QTest::newRow("typed with .PDF, kept") << "report.PDF" << true << false;
        QTest::newRow("a new file: no question") << "report" << false << false;
    }
    void aPdfReplacesAFileOnlyAfterAYes() {
        QFETCH(QString, typed);
        QFETCH(bool, existing);
        QFETCH(bool, replace);
        Bench b;
        b.stato.imp.IndiceStampante = -1;
        b.pdfPath = b.out.filePath(typed);
        const QString file = b.out.filePath(QStringLiteral("report.pdf"));
        const QString written = typed.endsWith(u".PDF") ? b.pdfPath : file;
        const QByteArray old = "last month's report";
        if (existing) {
            QFile f(written);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        b.messages.answers = {Answer::Ok, Answer::Yes, replace ? Answer::Yes : Answer::No};
        FrmLstUtenti w(*b.env);
        w.show();
        w.cmdStampa_Click();
        QVERIFY(waitForPrints());
        QStringList expected = {L(u"Nessuna stampante installata"),
                                L(u"Salvare la stampa in un file PDF ?")};
        if (existing)
            expected << L(u"Il file '") + QDir::toNativeSeparators(written) +
                            L("' esiste già!\r\nSovrascriverlo ?");
        QCOMPARE(b.shown(), expected);
        if (existing) QCOMPARE(b.messages.shown.last().buttons, Buttons::YesNo);
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (existing && !replace)
            QCOMPARE(f.readAll(), old);
        else
            QCOMPARE(f.read(5), QByteArray("%PDF-"));
        QVERIFY(w.cmdStampa->isEnabled());
    }

    // The settings remember the printer by its index and its name: the name decides where the
    // report goes, and a printer that is gone is said to be gone, whatever printer took its place
    // in the system's list.
    void thePrinterOfTheSettingsIsFoundByItsName_data() {
        QTest::addColumn<QByteArray>("printerLines");
        QTest::addColumn<QString>("printedOn");  // empty: nothing printed
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("index and name agree")
            << QByteArray("PRN=1\r\nPRNNAME=Fax\r\n") << "Fax" << QStringList();
        QTest::newRow("a printer was added before it")
            << QByteArray("PRN=0\r\nPRNNAME=Fax\r\n") << "Fax" << QStringList();
        QTest::newRow("gone, another one at its index")
            << QByteArray("PRN=1\r\nPRNNAME=Vecchia\r\n") << QString()
            << QStringList{QStringLiteral("Stampante non disponibile:\r\nVecchia\r\n\r\n"
                                          "Salvare la stampa in un file PDF ?")};
        QTest::newRow("no name: the index, as before")
            << QByteArray("PRN=0\r\n") << "Ufficio" << QStringList();
    }
    void thePrinterOfTheSettingsIsFoundByItsName() {
        QFETCH(QByteArray, printerLines);
        QFETCH(QString, printedOn);
        QFETCH(QStringList, messages);
        test::TestEnv b({}, QByteArray(test::kSettingsPort1).replace("PRN=-1\r\n", printerLines));
        b.printers.names = {QStringLiteral("Ufficio"), QStringLiteral("Fax")};
        b.printers.systemDefault = QStringLiteral("Ufficio");
        (void)StampanteIniziale(b.dir.paths(), b.printers, b.stato);
        QWidget over;
        printReport(*b.env, &over, QStringLiteral("PROVA"), 1,
                     [](ReportDevice& d, ReportControl&) {
                         d.print(QStringLiteral("riga"));
                         return d.endDoc();
                     });
        QVERIFY(waitForPrints());
        QCOMPARE(b.messages.shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(b.messages.shown[i].text, messages[i]);
        QCOMPARE(b.printers.documents, printedOn.isEmpty() ? 0 : 1);
        QCOMPARE(b.printers.printedOn, printedOn);
    }

    void aPdfNeverTakesThePlaceOfADataFile() {
        Bench b;
        b.stato.imp.IndiceStampante = -1;
        b.messages.answers = {Answer::Ok, Answer::Yes};
        b.pdfPath = b.dir.path(kAnagrafico);
        const QByteArray registry = b.dir.readFile(kAnagrafico);
        FrmLstUtenti w(*b.env);
        w.show();
        w.cmdStampa_Click();
        QVERIFY(waitForPrints());
        QCOMPARE(b.dir.readFile(kAnagrafico), registry);
        QVERIFY(QFile::exists(b.pdfPath + QStringLiteral(".pdf")));
    }

    // Today's events: a report that cannot go to a printer (none installed, whatever the
    // settings' index; the settings' printer gone; the job refused) is offered as a PDF file, the
    // whole report then saved there; with the PDF file chosen in the printer window only its name
    // is asked. Whatever the outcome, the refresh runs again afterwards.
    void todaysEventsPrint_data() {
        QTest::addColumn<int>("prn");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("printer");  // the program's printer
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<bool>("pdfChosen");  // "File PDF" in the printer window
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("rowsOnPrinter");
        QTest::addColumn<bool>("pdf");
        const QStringList office = {QStringLiteral("Ufficio")};
        const QString noPrinter = QStringLiteral("Nessuna stampante installata");
        const QString offer = QStringLiteral("Salvare la stampa in un file PDF ?");
        const QString gone =
            QStringLiteral("Stampante non disponibile:\r\nVecchia\r\n\r\n") + offer;
        const QString refused = QStringLiteral(
                                    "La stampante ha rifiutato la stampa:\r\nUfficio\r\nCoda "
                                    "ferma\r\n\r\n") +
                                offer;
        const QList<Answer> yes = {Answer::Yes}, no = {Answer::No};
        QTest::newRow("printed") << 0 << office << QStringLiteral("Ufficio") << false << false
                                 << QList<Answer>() << QStringList() << 3 << false;
        QTest::newRow("no printer, PDF")
            << -1 << office << QString() << false << false << QList<Answer>{Answer::Ok, Answer::Yes}
            << QStringList{noPrinter, offer} << 0 << true;
        QTest::newRow("no printer, no PDF")
            << -1 << office << QString() << false << false << QList<Answer>{Answer::Ok, Answer::No}
            << QStringList{noPrinter, offer} << 0 << false;
        QTest::newRow("none installed though the settings hold an index, PDF")
            << 0 << QStringList() << QString() << false << false
            << QList<Answer>{Answer::Ok, Answer::Yes} << QStringList{noPrinter, offer} << 0 << true;
        QTest::newRow("printer gone, PDF") << 0 << office << QStringLiteral("Vecchia") << false
                                           << false << yes << QStringList{gone} << 0 << true;
        QTest::newRow("printer gone, no PDF") << 0 << office << QStringLiteral("Vecchia") << false
                                              << false << no << QStringList{gone} << 0 << false;
        QTest::newRow("printer refuses, PDF") << 0 << office << QStringLiteral("Ufficio") << true
                                              << false << yes << QStringList{refused} << 0 << true;
        QTest::newRow("File PDF chosen") << -1 << office << QStringLiteral("Ufficio") << false
                                         << true << QList<Answer>() << QStringList() << 0 << true;
    }

    void todaysEventsPrint() {
        QFETCH(int, prn);
        QFETCH(QStringList, installed);
        QFETCH(QString, printer);
        QFETCH(bool, refuses);
        QFETCH(bool, pdfChosen);
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, messages);
        QFETCH(int, rowsOnPrinter);
        QFETCH(bool, pdf);
        Bench b;
        b.stato.imp.IndiceStampante = prn;
        b.stato.imp.pdfFile = pdfChosen;
        b.printers.names = installed;
        b.printers.systemDefault = printer;
        if (refuses) b.printers.refusal = Status(Code::Refused, QStringLiteral("Coda ferma"));
        b.messages.answers = answers;
        b.store(1, 3);
        FrmEventiOdierni w(*b.env);
        w.show();
        w.setRowCount(25);
        w.tmrLoad_Timer();
        QVERIFY(w.tmrRefresh.isActive());

        w.cmdStampa_Click();
        QVERIFY(!w.tmrRefresh.isActive() || messages.size() > 1);
        QVERIFY(waitForPrints());
        QCOMPARE(b.shown(), messages);
        // The offer is a question; the window said already that there is no printer.
        if (!messages.isEmpty()) QCOMPARE(b.messages.shown.last().buttons, Buttons::YesNo);
        QCOMPARE(b.printedRows().size(), rowsOnPrinter);
        if (rowsOnPrinter) {
            QVERIFY(b.printers.ended);
            QVERIFY(b.printers.printed.first().contains(u"\"ULTIMI EVENTI\""));
            QVERIFY(b.printedRows()[2].startsWith(u"     0002 Verdi           Anna"));
            // The day and the number of events under the title.
            QVERIFY(b.printers.printed.contains(
                QStringLiteral("text 200 1564 9 \"Giorno: 05/12/2026   Numero eventi: 3\"")));
        }
        QCOMPARE(QFile::exists(b.pdfPath), pdf);
        if (pdf) {
            QCOMPARE(b.suggestedPdf, QStringLiteral("ULTIMI EVENTI.pdf"));
            // The whole report, not what a refusing printer took of it.
            if (test::canReadPdf())
                QCOMPARE(test::pdfText(b.pdfPath).count(QStringLiteral("05/12/2026 09:00:0")), 3);
        }
        QVERIFY(w.tmrRefresh.isActive());
        QVERIFY(w.cmdStampa->isEnabled());
    }

    // The window that printed goes while the offer of a PDF file is open (after a printer's
    // refusal, or with no printer): nothing more is asked, printed or called back.
    void aWindowGoneDuringTheOfferEndsThePrint_data() {
        QTest::addColumn<bool>("refuses");
        QTest::newRow("no printer") << false;
        QTest::newRow("the printer refuses") << true;
    }
    void aWindowGoneDuringTheOfferEndsThePrint() {
        QFETCH(bool, refuses);
        Bench b;
        if (refuses)
            b.printers.refusal = Status(Code::Refused, QStringLiteral("Coda ferma"));
        else
            b.stato.imp.IndiceStampante = -1;
        auto* over = new QWidget;
        b.messages.answers = {Answer::Yes};
        b.messages.whileOpen = [&over](const ScriptedMessages::Shown&) {
            delete over;
            over = nullptr;
        };
        bool called = false;
        printReport(
            *b.env, over, QStringLiteral("PROVA"), 1,
            [](ReportDevice& d, ReportControl&) {
                d.print(QStringLiteral("riga"));
                return d.endDoc();
            },
            [&called](bool) { called = true; });
        QVERIFY(waitForPrints());
        QCOMPARE(b.messages.shown.size(), 1);
        QVERIFY(!over);
        QVERIFY(b.suggestedPdf.isEmpty());
        QVERIFY(!called);
        QVERIFY(!QFile::exists(b.pdfPath));
    }

    void theNoticeStaysThreeSecondsAndCanStopTheReport() {
        Bench b;
        b.store(1, 3);
        FrmEventiOdierni w(*b.env);
        w.show();
        w.setRowCount(25);
        w.tmrLoad_Timer();
        w.cmdStampa_Click();
        QPointer<FrmStampaInCorso> notice = w.findChild<FrmStampaInCorso*>();
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), QStringLiteral("Stampa in corso"));
        QCOMPARE(notice->lblStampa->text(), QStringLiteral("STAMPA IN CORSO"));
        QVERIFY(notice->tmrStampa.isActive());
        QVERIFY(waitForPrints());
        // The report is done well before three seconds: the notice waits for its timer.
        QVERIFY(notice && notice->isVisible());
        notice->tmrStampa_Timer();
        QTRY_VERIFY(!notice);

        // Stopped by the operator (the report held until then): the printer gets nothing and
        // nothing is said.
        QSemaphore stopped;
        b.printers.whileOpening = [&stopped] { stopped.acquire(); };
        w.cmdStampa_Click();
        notice = w.findChild<FrmStampaInCorso*>();
        QVERIFY(notice);
        notice->cmdAnnulla_Click();
        stopped.release();
        QVERIFY(waitForPrints());
        QCOMPARE(b.printers.documents, 2);
        QVERIFY(!b.printers.ended);
        QVERIFY(b.messages.shown.isEmpty());
        QTRY_VERIFY(!notice);
        QVERIFY(w.tmrRefresh.isActive());
    }

    void lastEventsWindow() {
        Bench b;
        b.store(1, 10);
        auto* w = new FrmPrnLastEv(*b.env);
        QPointer<FrmPrnLastEv> alive = w;
        w->show();
        QCOMPARE(w->windowTitle(), QStringLiteral("Stampa degli ultimi eventi"));
        QCOMPARE(w->lblPrnLast->buddy(), w->txtNumEv);
        QCOMPARE(b.dir.workFiles().size(), 1);  // the snapshot

        // Digits only; an empty field (or zeros) prints nothing and says what to type, with
        // the field empty and ready for it.
        w->txtNumEv->setText(QStringLiteral("1a2"));
        QCOMPARE(w->txtNumEv->text(), QStringLiteral("12"));
        QApplication::setActiveWindow(w);
        for (const QString& typed : {QString(), QStringLiteral("000")}) {
            w->txtNumEv->setText(typed);
            w->cmdOk->setFocus();
            const qsizetype told = b.messages.shown.size();
            w->cmdOk_Click();
            QVERIFY(w->txtNumEv->text().isEmpty());
            QCOMPARE(stampeInCorso(), 0);
            QCOMPARE(b.messages.shown.size(), told + 1);
            QCOMPARE(b.messages.last(),
                     QStringLiteral("Scrivere quanti degli ultimi eventi di oggi stampare (un "
                                    "numero maggiore di 0)."));
            QCOMPARE(b.messages.shown.last().icon, Icon::Exclamation);
            QTRY_COMPARE(QApplication::focusWidget(), w->txtNumEv);
        }

        // The last 3 of 10, in the day's order; N stays for a repeat.
        w->txtNumEv->setText(QStringLiteral("3"));
        w->cmdOk_Click();
        QVERIFY(waitForPrints());
        QCOMPARE(b.printedRows().size(), 3);
        QVERIFY(b.printedRows()[0].endsWith(eventOf(8).Ora));
        QVERIFY(b.printedRows()[2].endsWith(eventOf(10).Ora));
        QCOMPARE(w->txtNumEv->text(), QStringLiteral("3"));

        // A count too large for 32 bits is more than any day: all ten.
        w->txtNumEv->setText(QStringLiteral("99999999999999999999"));
        w->cmdOk_Click();
        QVERIFY(waitForPrints());
        QCOMPARE(b.printedRows().size(), 10);

        // After midnight: the PC's new day, which has no events yet.
        b.now = QDateTime(QDate(2026, 12, 6), QTime(0, 0, 2));
        w->cmdOk_Click();
        QCOMPARE(b.messages.last(), QStringLiteral("Nessun evento registrato"));
        b.store(1, 2, QStringLiteral("06-12-2026"));
        w->cmdOk_Click();
        QVERIFY(waitForPrints());
        QCOMPARE(b.printedRows().size(), 2);
        QVERIFY(b.printedRows()[0].contains(u"06/12/2026"));

        w->cmdAnnulla_Click();
        QTRY_VERIFY(!alive);
        QCOMPARE(b.dir.workFiles(), QStringList());
    }

    void searchResultPrintsInOneCall() {
        Bench b;
        QVERIFY(createFromTemplate(b.dir.paths(), Template::SearchResults, kResultFile,
                                   b.stato.key()));
        QWidget over;
        bool done = false, printed = false;
        const auto finished = [&](bool p) {
            done = true;
            printed = p;
        };
        // An empty result prints nothing and says nothing.
        printSearchResult(*b.env, &over, b.dir.path(kResultFile), {}, finished);
        QVERIFY(done && !printed);
        QVERIFY(b.messages.shown.isEmpty());
        {
            Status s;
            auto db = Database::OpenDatabase(b.dir.path(kResultFile), b.stato.key(), &s);
            QVERIFY(db->Execute({QStringLiteral(
                "INSERT INTO Eventi VALUES ('0002','Verdi','Anna',' ','C','X','06/12/2026',"
                "'07:00:00','20261206'), ('0001','Rossi','Mario','X','','','05/12/2026',"
                "'10:00:00','20261205')")}));
        }
        done = false;
        printSearchResult(*b.env, &over, b.dir.path(kResultFile),
                          {QStringLiteral("Numero utente: Tutti")}, finished);
        QVERIFY(waitForPrints());
        QVERIFY(done && printed);
        QVERIFY(b.printers.printed.first().contains(u"\"RICERCA EVENTI\""));
        QCOMPARE(b.printedCriteria(), QStringList{QStringLiteral("Numero utente: Tutti")});
        QCOMPARE(b.printedRows(),
                 QStringList({QStringLiteral("     0002 Verdi           Anna                   "
                                             "        C        X       06/12/2026 07:00:00"),
                              QStringLiteral("     0001 Rossi           Mario                 X   "
                                             "                      05/12/2026 10:00:00")}));

        // A result file that cannot be read is named.
        done = false;
        b.dir.writeFile(kResultFile, "damaged");
        printSearchResult(*b.env, &over, b.dir.path(kResultFile), {}, finished);
        QVERIFY(done && !printed);
        QVERIFY(b.messages.last().contains(b.dir.path(kResultFile)));
    }

    // The search window prints the criteria of the search that made its result, not what its
    // boxes hold when STAMPA is pressed.
    void theSearchWindowPrintsTheCriteriaOfItsSearch() {
        Bench b;
        b.store(1, 4);
        FrmEventi w(*b.env);
        w.show();
        w.dbcmbNumUte->setCurrentIndex(w.dbcmbNumUte->findData(QStringLiteral("0002")));
        w.cmbCanali->setCurrentIndex(int(FiltroAbilitazione::SoloAbilitati));
        w.cmdRicerca->click();
        w.waitForJob();
        w.txtDataOrig->setText(QStringLiteral("01/12/2026"));
        w.txtOraFine->setText(QStringLiteral("12:00:00"));
        w.dbcmbNumUte->setCurrentIndex(-1);
        w.cmbCanali->setCurrentIndex(int(FiltroAbilitazione::SoloDisabilitati));
        w.cmdStampa->click();
        QVERIFY(waitForPrints());
        QCOMPARE(b.printedCriteria(),
                 QStringList({QStringLiteral("Dalla data: 05/12/2026   alla data: 05/12/2026"),
                              QStringLiteral("Ora inizio: 06:00:00   ora fine: 23:00:00"),
                              QStringLiteral("Numero utente: 0002 Verdi Anna"),
                              QStringLiteral("Utenti: Tutti   Canali: Solo abilitati")}));
        QCOMPARE(b.printedRows().size(), 2);
        QTRY_VERIFY(w.isEnabled());
    }

    void userListPrintsTheWorkingCopyAsOnScreen() {
        Bench b;
        FrmLstUtenti w(*b.env);
        w.show();
        QVERIFY(w.cmdStampa->isEnabled());
        // Typed, not saved: printed as it is on screen; the registry is untouched.
        const QByteArray registry = b.dir.readFile(kAnagrafico);
        QAbstractItemModel* m = w.dbgrdDati->model();
        QVERIFY(m->setData(m->index(0, FrmLstUtenti::Colonna::Cognome), QStringLiteral("Neri")));
        w.cmdStampa_Click();
        QVERIFY(waitForPrints());
        QVERIFY(b.printers.ended);
        QVERIFY(b.printers.printed.first().contains(u"\"LISTA UTENTI\""));
        const QStringList rows = b.printedRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], QStringLiteral("Neri             Mario            portiere         "
                                         "        "));
        QVERIFY(rows[1].endsWith(u'X'));  // Verdi is disabled
        QCOMPARE(b.dir.readFile(kAnagrafico), registry);

        // A printer that refuses the job is told, with the offer of a PDF file; declined, the
        // button works again.
        b.printers.refusal = Status(Code::Refused, QStringLiteral("Coda ferma"));
        b.messages.answers = {Answer::No};
        w.cmdStampa_Click();
        QVERIFY(waitForPrints());
        QCOMPARE(b.messages.last(),
                 QStringLiteral("La stampante ha rifiutato la stampa:\r\nUfficio\r\nCoda "
                                "ferma\r\n\r\nSalvare la stampa in un file PDF ?"));
        QVERIFY(w.cmdStampa->isEnabled());
        w.setModified();
        b.messages.answers = {Answer::No};
    }

    void theMenuOpensTheLastEventsWindowOnce() {
        Bench b;
        MDIForm1 main(*b.env, b.stato);
        main.mnuPrnLastEv->trigger();
        main.mnuPrnLastEv->trigger();
        QCOMPARE(main.findChildren<FrmPrnLastEv*>().size(), 1);
        QCOMPARE(main.mnuPrnLastEv->text(), QStringLiteral("&Stampa Ultimi Eventi"));
    }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
