// The settings windows of the menus, opened from the main window: the presence-check interval,
// the number of today's events shown and the printer.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/ui/frmimpstampa.h"
#include "app/ui/frmnumevod.h"
#include "app/ui/frmtempochk.h"
#include "app/ui/overmain.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "link/unitstate.h"
#include "mainbench.h"

using namespace kvr;
using test::kSettingsPort1;
using test::unitIn;
using Bench = test::MainBench;

namespace {

// The main window after its start-up, with the unit found and these settings (CHECK=5,
// NUMEVOD=25 and PRN=-1 unless replaced).
std::unique_ptr<Bench> started(const QByteArray& settings = kSettingsPort1,
                               const QStringList& printers = {}, const QString& systemDefault = {}) {
    auto b = std::make_unique<Bench>(unitIn(kItaliano), settings);
    // The printer names and the system default are in place before they are passed to
    // StampanteIniziale below, so the printer chosen at start is picked from the same list the
    // printer window later shows.
    b->printers.names = printers;
    b->printers.systemDefault = systemDefault;
    // As the start routine does.
    (void)StampanteIniziale(b->dir.paths(), b->printers, b->stato);
    // The unit is plugged in before tmrShow_Timer runs the start-up sequence, so the window starts
    // with the unit present rather than scanning for it.
    b->plugUnit(1);
    b->window().tmrShow_Timer();
    return b;
}

// Triggers the menu item, then returns the last visible child window of type W, or nullptr if none
// is visible; a window closed earlier and still awaiting deletion is hidden, so it is not
// returned.
template <typename W>
W* openWith(Bench& b, QAction* item) {
    item->trigger();
    W* w = nullptr;
    for (W* each : b.window().findChildren<W*>())
        if (each->isVisible()) w = each;
    return w;
}

// Returns kSettingsPort1 with every occurrence of `from` replaced by `to`; for example
// settingsWith("CHECK=5", "CHECK=0") gives the same file with the check switched off. If `from` is
// absent the settings come back unchanged.
QByteArray settingsWith(const char* from, const char* to) {
    QByteArray s = kSettingsPort1;
    return s.replace(from, to);
}

// Flushes pending deleteLater deletions first, so a QPointer to a window that deleted itself on
// closing reads null here; without the flush it would still be set.
template <typename W>
bool gone(const QPointer<W>& w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !w;
}

}  // namespace

class SettingsWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every test function and every data row, so a language switched by one test (the
    // PDF test loads English) never carries into the next, and the Italian texts compared below
    // hold.
    void init() { Lingua().CaricaLingua(kItaliano); }

    // The minutes box keeps at most 1440 and the events box at most 1000, and non-digits are
    // dropped whether typed or pasted. "2000" typed shows 1440, not "200", so an over-limit number
    // is held at the limit rather than cut short.
    void numberBoxesKeepDigitsUpToTheirLimit_data() {
        QTest::addColumn<bool>("events");  // the events box, else the minutes box
        QTest::addColumn<bool>("pasted");  // put there at once, else typed key by key
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::newRow("1, 2, 5 with a letter") << false << false << "12a5" << "125";
        QTest::newRow("2000 typed") << false << false << "2000" << "1440";
        QTest::newRow("letters and signs pasted") << false << true << "+1-2 x4!" << "124";
        QTest::newRow("40 digits pasted")
            << false << true << "1234567890123456789012345678901234567890" << "1440";
        QTest::newRow("5000 typed") << true << false << "5000" << "1000";
        QTest::newRow("events pasted") << true << true << "12 ev." << "12";
    }

    void numberBoxesKeepDigitsUpToTheirLimit() {
        QFETCH(bool, events);
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        auto b = started();
        QLineEdit* box = events ? openWith<FrmNumEvOd>(*b, b->window().mnuNumEvOdVis)->txtNumEv
                                : openWith<FrmTempochk>(*b, b->window().mnuSetupchkKVR)->txtMinuti;
        // The box opens holding the value in use (5 minutes or 25 events), so without clearing it
        // the input would be appended to that value.
        box->clear();
        if (pasted)
            box->insert(input);
        else
            QTest::keyClicks(box, input);
        // QTEST compares the box's text with the "kept" column of the current row.
        QTEST(box->text(), "kept");
    }

    // CHECK=0 stands for no automatic check: the box is unticked, the minutes field empty and both
    // the field and its label disabled.
    void theCheckWindowShowsTheIntervalInUse_data() {
        QTest::addColumn<QByteArray>("check");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("every 5 minutes") << QByteArray("CHECK=5") << true << "5";
        QTest::newRow("off") << QByteArray("CHECK=0") << false << "";
    }

    void theCheckWindowShowsTheIntervalInUse() {
        QFETCH(QByteArray, check);
        auto b = started(settingsWith("CHECK=5", check.constData()));
        FrmTempochk* w = openWith<FrmTempochk>(*b, b->window().mnuSetupchkKVR);
        QTEST(w->chkAutomatico->isChecked(), "ticked");
        QTEST(w->txtMinuti->text(), "minutes");
        QTEST(w->txtMinuti->isEnabled(), "ticked");
        QTEST(w->lblCheck->isEnabled(), "ticked");
        // One click flips the tick box, and the minutes field must follow its new state either
        // way; the buddy lets the label's shortcut move the focus into the field.
        w->chkAutomatico->click();
        QCOMPARE(w->txtMinuti->isEnabled(), w->chkAutomatico->isChecked());
        QCOMPARE(w->lblCheck->buddy(), w->txtMinuti);
    }

    // The minutes must lie between 1 and 1440 only when the box is ticked. A refused row keeps 5
    // both in memory and in the file; an unticked box stores 0 even though the field still reads
    // 30.
    void theCheckWindowsOk_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("inUse");
        QTest::newRow("unticked stores 0 whatever the box") << false << "30" << false << 0;
        QTest::newRow("ticked and empty") << true << "" << true << 5;
        QTest::newRow("ticked and 0") << true << "0" << true << 5;
        QTest::newRow("ticked, 45 minutes") << true << "45" << false << 45;
    }

    void theCheckWindowsOk() {
        QFETCH(bool, ticked);
        QFETCH(QString, minutes);
        QFETCH(bool, refused);
        QFETCH(int, inUse);
        auto b = started();
        // Moving the countdown from 5 down to 3 first lets a refused OK (still 3) be told apart
        // from an accepted one, which restarts the countdown at the new interval.
        for (int tick = 0; tick < 2; ++tick) b->window().supervisor().checkTick();  // 5, 4, 3
        const QPointer<FrmTempochk> w = openWith<FrmTempochk>(*b, b->window().mnuSetupchkKVR);
        w->chkAutomatico->setChecked(ticked);
        w->txtMinuti->setText(minutes);
        w->cmdOk->click();

        // Both the value in memory and the file are checked, so a refusal must leave CHECK=5
        // written and an accepted value must reach Impost.stp.
        QCOMPARE(b->stato.imp.MinutiCheck, inUse);
        QVERIFY(b->dir.readFile(u"\\Impost.stp").contains("CHECK=" + QByteArray::number(inUse)));
        // On refusal the message carries no icon, the window stays open with the setup flag still
        // set, and the countdown is left where it was.
        if (refused) {
            QCOMPARE(b->messages.last(), Lingua()(u"I minuti devono essere compresi tra 1 e 1440"));
            QCOMPARE(b->messages.shown.last().icon, Icon::None);
            QVERIFY(w && w->isVisible());
            QVERIFY(b->window().SetupAperto);
            QCOMPARE(b->window().supervisor().countdown(), 3);
        } else {
            QVERIFY(b->messages.shown.isEmpty());
            QVERIFY(!b->window().SetupAperto);
            QCOMPARE(b->window().supervisor().countdown(), inUse);  // the countdown starts again
            QVERIFY(gone(w));
        }
    }

    // ANNULLA, Escape and the close box report "no change" once and leave everything as it was.
    void cancellingTheCheckWindowChangesNothing_data() {
        // The int codes the way of closing: 0 the ANNULLA button, 1 the Escape key, 2 closing the
        // window itself.
        QTest::addColumn<int>("how");
        QTest::newRow("ANNULLA") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }

    void cancellingTheCheckWindowChangesNothing() {
        QFETCH(int, how);
        auto b = started();
        const QByteArray before = b->dir.readFile(u"\\Impost.stp");
        const QPointer<FrmTempochk> w = openWith<FrmTempochk>(*b, b->window().mnuSetupchkKVR);
        // The spy is attached before any change, so it counts every ModificaMin the window emits;
        // cancelling must emit it once, carrying -1.
        QSignalSpy reported(w.data(), &FrmTempochk::ModificaMin);
        // Unticking first shows that cancelling throws away a change already made inside the
        // window.
        w->chkAutomatico->setChecked(false);
        if (how == 0) w->cmdAnnulla->click();
        if (how == 1) QTest::keyClick(w, Qt::Key_Escape);
        if (how == 2) w->close();

        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.first().first().toInt(), -1);
        QCOMPARE(b->stato.imp.MinutiCheck, 5);
        QCOMPARE(b->dir.readFile(u"\\Impost.stp"), before);
        QVERIFY(!b->window().SetupAperto);
        QVERIFY(gone(w));
        // The menu opens the window again.
        QVERIFY(openWith<FrmTempochk>(*b, b->window().mnuSetupchkKVR));
    }

    // Each item is triggered twice: the second trigger must not open a second window of the same
    // kind. SetupAperto stays set while any of the three windows is open.
    void eachSettingsWindowOpensOnce() {
        auto b = started();
        for (QAction* item : {b->window().mnuSetupchkKVR, b->window().mnuNumEvOdVis,
                              b->window().mnuImpPrn}) {
            item->trigger();
            item->trigger();
        }
        QCOMPARE(b->window().findChildren<FrmTempochk*>().size(), 1);
        QCOMPARE(b->window().findChildren<FrmNumEvOd*>().size(), 1);
        QCOMPARE(b->window().findChildren<FrmImpStampa*>().size(), 1);
        QVERIFY(b->window().SetupAperto);
    }

    // The event count must be greater than 0 and at most 1000. Typing 5000 leaves 1000 in the box
    // before OK, so that row is accepted with 1000.
    void theEventsWindowsOk_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("inUse");
        QTest::newRow("0") << "0" << true << 25;
        QTest::newRow("empty") << "" << true << 25;
        QTest::newRow("5000 becomes 1000") << "5000" << false << 1000;
        QTest::newRow("7") << "7" << false << 7;
    }

    void theEventsWindowsOk() {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(int, inUse);
        auto b = started();
        const QPointer<FrmNumEvOd> w = openWith<FrmNumEvOd>(*b, b->window().mnuNumEvOdVis);
        // The window opens on the value in use with the cursor after its last digit: position 2 in
        // "25".
        QCOMPARE(w->txtNumEv->text(), QStringLiteral("25"));
        QCOMPARE(w->txtNumEv->cursorPosition(), 2);
        w->txtNumEv->clear();
        QTest::keyClicks(w->txtNumEv, typed);
        w->cmdOk->click();

        QCOMPARE(b->stato.imp.NumEvOd, inUse);
        QVERIFY(b->dir.readFile(u"\\Impost.stp").contains("NUMEVOD=" + QByteArray::number(inUse)));
        if (refused) {
            QCOMPARE(b->messages.last(),
                     Lingua()(u"Il numero di eventi deve essere maggiore di 0 e non superiore a 1000!"));
            // Unlike the check window's refusal, which carries no icon, the events window's
            // refusal uses the exclamation icon.
            QCOMPARE(b->messages.shown.last().icon, Icon::Exclamation);
            QVERIFY(w && w->isVisible());
        } else {
            QVERIFY(b->messages.shown.isEmpty());
            QVERIFY(gone(w));
        }
    }

    // PRN is a zero-based index into the printer list and PRNNAME, when present, a name. PRN=2
    // over Laser, Fax, Ink selects Ink; PRN=5 points past the three printers, so the system
    // default Fax is selected and the replacement label is shown.
    void thePrinterWindow_data() {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QByteArray>("prn");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("replaced");
        const QStringList three = {"Laser", "Fax", "Ink"};
        QTest::newRow("the settings' printer") << three << "Fax" << QByteArray("PRN=2") << "Ink"
                                               << false;
        QTest::newRow("printer removed: the default")
            << three << "Fax" << QByteArray("PRN=5") << "Fax" << true;
        // No dead end: the PDF file is there to choose, and chosen.
        QTest::newRow("none installed")
            << QStringList() << "" << QByteArray("PRN=0") << "File PDF" << true;
        QTest::newRow("the PDF file chosen")
            << three << "Fax" << QByteArray("PRN=-1\r\nPRNNAME=*PDF") << "File PDF" << false;
        // With the printer's name the window shows that printer wherever the list has it now,
        // and says so when it is gone rather than showing the one that took its place.
        QTest::newRow("named, moved in the list")
            << three << "Fax" << QByteArray("PRN=0\r\nPRNNAME=Ink") << "Ink" << false;
        QTest::newRow("named and removed: the default")
            << three << "Fax" << QByteArray("PRN=2\r\nPRNNAME=Old") << "Fax" << true;
    }

    void thePrinterWindow() {
        QFETCH(QStringList, printers);
        QFETCH(QByteArray, prn);
        QFETCH(QString, systemDefault);
        QFETCH(bool, replaced);
        // kSettingsPort1 holds "PRN=-1", which each row replaces with its own printer lines.
        auto b = started(settingsWith("PRN=-1", prn.constData()), printers, systemDefault);
        const QPointer<FrmImpStampa> w = openWith<FrmImpStampa>(*b, b->window().mnuImpPrn);
        QStringList listed;
        for (int i = 0; i < w->cmbStampanti->count(); ++i) listed << w->cmbStampanti->itemText(i);
        // In the system's order, then the PDF file.
        QCOMPARE(listed, printers + QStringList{QStringLiteral("File PDF")});
        QTEST(w->cmbStampanti->currentText(), "selected");
        // isVisibleTo(w) asks whether the label would be visible whenever the window is,
        // independent of whether the window itself is on screen.
        QCOMPARE(w->lblSostituita->isVisibleTo(w), replaced);
        QCOMPARE(w->lblSelStampa->buddy(), w->cmbStampanti);
        QVERIFY(b->messages.shown.isEmpty());

        // With no printer installed, OK stores the PDF file: index -1 and the name *PDF.
        if (printers.isEmpty()) {
            QCOMPARE(w->lblSostituita->text(), Lingua()(u"Nessuna stampante installata"));
            w->cmdOk->click();
            QVERIFY(b->dir.readFile(u"\\Impost.stp").contains("PRN=-1\r\nPRNNAME=*PDF\r\n"));
            QVERIFY(b->stato.imp.pdfFile);
            QVERIFY(gone(w));
            return;
        }
        // Choosing Laser, the first entry, must write both its index and its name, set both in
        // memory and make it the current printing device.
        w->cmbStampanti->setCurrentIndex(0);
        w->cmdOk->click();
        QVERIFY(b->dir.readFile(u"\\Impost.stp").contains("PRN=0\r\n"));
        QVERIFY(b->dir.readFile(u"\\Impost.stp").contains("PRNNAME=Laser\r\n"));
        QCOMPARE(b->stato.imp.IndiceStampante, 0);
        QCOMPARE(b->stato.imp.printerName, QStringLiteral("Laser"));
        QVERIFY(!b->stato.imp.pdfFile);
        QCOMPARE(b->printers.currentDeviceName(), QStringLiteral("Laser"));
        QVERIFY(gone(w));
    }

    // "File PDF" beside the printers, chosen once: remembered with the index of no printer and
    // a name no printer's line can hold, read back as such, and shown chosen the next time, in
    // the program's language.
    void theFilePdfIsChosenOnceBesideThePrinters() {
        // The settings say PRN=-1 with no name, and the window opens on the system default, Laser.
        auto b = started(kSettingsPort1, {"Laser", "Ink"}, "Laser");
        FrmImpStampa* w = openWith<FrmImpStampa>(*b, b->window().mnuImpPrn);
        QCOMPARE(w->cmbStampanti->currentText(), QStringLiteral("Laser"));
        // Index 2 is the PDF file entry, after the two printers.
        w->cmbStampanti->setCurrentIndex(2);
        w->cmdOk->click();
        const QByteArray written = b->dir.readFile(u"\\Impost.stp");
        QVERIFY2(written.contains("\r\nPRN=-1\r\nPRNNAME=*PDF\r\n"), written.constData());
        QVERIFY(b->stato.imp.pdfFile);
        QCOMPARE(b->stato.imp.IndiceStampante, -1);
        // The file is read back by LeggiImpostazioni, apart from the window and the state in
        // memory, and must still yield the PDF choice.
        QVERIFY(LeggiImpostazioni(SettingsFile(b->dir.paths()), kItaliano).pdfFile);

        // After the language changes, a window opened again names the PDF entry in English, so the
        // entry's text is taken from the language in use at opening.
        Lingua().CaricaLingua(kInglese);
        w = openWith<FrmImpStampa>(*b, b->window().mnuImpPrn);
        QCOMPARE(w->cmbStampanti->currentText(), QStringLiteral("PDF file"));
        QVERIFY(w->lblSostituita->isHidden());
        // And back to a printer.
        w->cmbStampanti->setCurrentIndex(1);
        w->cmdOk->click();
        QVERIFY(b->dir.readFile(u"\\Impost.stp").contains("\r\nPRN=1\r\nPRNNAME=Ink\r\n"));
        QVERIFY(!b->stato.imp.pdfFile);
        QCOMPARE(b->printers.currentDeviceName(), QStringLiteral("Ink"));
    }

    // A settings file that cannot be written: the file is named, the value in use stays, and a
    // window that writes for itself stays open for another try.
    // The settings windows open centred across the main window, well below its menus.
    void theWindowsOpenCentredOverTheMainWindow() {
        auto b = started(kSettingsPort1, {"Laser"}, "Laser");
        MDIForm1& main = b->window();
        // A fixed geometry gives known numbers: the dialog's centre must be within one pixel of
        // the main frame's centre, its top more than a tenth of the main frame's height (a little
        // over 70 pixels here) below the main frame's top, and its centre above the main frame's
        // centre.
        main.setGeometry(40, 30, 1000, 700);
        main.show();
        // The about window is checked beside the two settings windows; all three are found through
        // their common type, OverMainDialog.
        for (QAction* item : {main.mnuNumEvOdVis, main.mnuSetupchkKVR, main.mnuAbout}) {
            QWidget* w = openWith<OverMainDialog>(*b, item);
            QVERIFY2(w, qPrintable(item->objectName()));
            const QRect m = main.frameGeometry(), r = w->frameGeometry();
            QVERIFY2(qAbs(r.center().x() - m.center().x()) <= 1,
                     qPrintable(item->objectName() + u' ' + QString::number(r.left())));
            QVERIFY2(r.top() > m.top() + m.height() / 10 && r.center().y() < m.center().y(),
                     qPrintable(item->objectName() + u' ' + QString::number(r.top())));
            // Each dialog is closed before the next opens, so openWith finds only the dialog just
            // opened.
            w->close();
        }
    }

    // The window code: 0 the check interval, 1 today's events, 2 the printer window choosing Ink,
    // 3 the printer window choosing the PDF file.
    void aFailedWriteIsReportedAndChangesNothing_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("readOnly");  // the file made read-only, else unwritable
        QTest::newRow("check interval") << 0 << false;
        QTest::newRow("today's events") << 1 << false;
        QTest::newRow("printer") << 2 << false;
        QTest::newRow("the PDF file in the printer's place") << 3 << false;
        QTest::newRow("today's events, read-only file") << 1 << true;
    }

    void aFailedWriteIsReportedAndChangesNothing() {
        QFETCH(int, window);
        QFETCH(bool, readOnly);
        auto b = started(kSettingsPort1, {"Laser", "Ink"}, "Laser");
        // The file's bytes and the settings in memory are kept so that, after the failed write,
        // both can be compared whole with what was there before.
        const QByteArray before = b->dir.readFile(u"\\Impost.stp");
        const Impostazioni inUse = b->stato.imp;
        for (int tick = 0; tick < 2; ++tick) b->window().supervisor().checkTick();  // 5, 4, 3
        // One row makes Impost.stp itself read-only; the others make Setup.tmp unwritable instead,
        // a different point at which the write fails.
        if (readOnly)
            QFile::setPermissions(b->dir.path(u"\\Impost.stp"), QFileDevice::ReadOwner);
        else
            b->makeUnwritable(u"\\Setup.tmp");
        // w stays null for the check window, so the visibility check at the end applies only to
        // the events and printer windows.
        QPointer<QWidget> w;
        if (window == 0) {
            auto* check = openWith<FrmTempochk>(*b, b->window().mnuSetupchkKVR);
            check->txtMinuti->setText(QStringLiteral("30"));
            check->cmdOk->click();
        } else if (window == 1) {
            auto* events = openWith<FrmNumEvOd>(*b, b->window().mnuNumEvOdVis);
            w = events;
            events->txtNumEv->setText(QStringLiteral("30"));
            events->cmdOk->click();
        } else {
            auto* printer = openWith<FrmImpStampa>(*b, b->window().mnuImpPrn);
            w = printer;
            // Ink, or the PDF file after it.
            printer->cmbStampanti->setCurrentIndex(window == 2 ? 1 : 2);
            printer->cmdOk->click();
        }
        // Exactly one message is shown: it names Impost.stp, ends with the sentence saying nothing
        // was changed and uses the critical icon.
        QCOMPARE(b->messages.shown.size(), 1);
        QVERIFY(b->messages.last().contains(QStringLiteral("Impost.stp")));
        QVERIFY(b->messages.last().endsWith(Lingua()(u"L'impostazione non è stata modificata.")));
        QCOMPARE(b->messages.shown[0].icon, Icon::Critical);
        // The whole Impostazioni struct is compared, so no field may keep a partial change from
        // the failed write.
        QCOMPARE(b->stato.imp, inUse);
        QCOMPARE(b->dir.readFile(u"\\Impost.stp"), before);
        QCOMPARE(b->window().supervisor().countdown(), 3);
        // The printing device must still be Laser, not switched to Ink or the PDF file.
        QCOMPARE(b->printers.currentDeviceName(), QStringLiteral("Laser"));
        if (w) QVERIFY(w->isVisible());
        // The setup flag is clear afterwards in every row, including those where the window stays
        // open.
        QVERIFY(!b->window().SetupAperto);
    }
};

// QTEST_MAIN builds the application object and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsWindowsTest)
#include "settingswindows_test.moc"
