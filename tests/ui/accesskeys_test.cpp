// The keyboard over the main window: inside each window that has buttons, in each language,
// Alt and a button's access key press that button and open no menu of the menu bar, even where
// a menu has the same letter; Escape presses CHIUDI or ANNULLA; a letter no button claims and
// F10 still open the menus; inside an open menu each item answers a letter of its own.

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <functional>

#include "app/passwordprogramma.h"
#include "app/ui/frminspass.h"
#include "app/ui/frmpassprog.h"
#include "base/ui/accesskeys.h"
#include "base/ui/frmstampaincorso.h"
#include "events/ui/frmeventi.h"
#include "events/ui/frmeventiodierni.h"
#include "events/ui/frmricercapr.h"
#include "link/ui/frmconkvr.h"
#include "link/ui/frmprobcoll.h"
#include "mainbench.h"
#include "registry/ui/frmagguste.h"
#include "registry/ui/frmlstutenti.h"
#include "registry/ui/frmpass.h"

using namespace kvr;
using Bench = test::MainBench;

namespace {

// The main window started over a unit speaking `language`, shown and in front; with
// `passwordSet` the program password is given at the start.
std::unique_ptr<Bench> started(int language, bool passwordSet = false) {
    QByteArray settings = test::kSettingsPort1;
    settings.replace("LINGUA=1", "LINGUA=" + QByteArray::number(language));
    auto b = std::make_unique<Bench>(test::unitIn(language), settings);
    b->printers.names = {QStringLiteral("Laser")};
    b->printers.systemDefault = QStringLiteral("Laser");
    b->plugUnit(1);
    Lingua().CaricaLingua(language);
    MDIForm1& main = b->window();
    if (passwordSet &&
        !ScriviRigaPassword(b->dir.paths(), RigaHash(QStringLiteral("segreto"), 1000)))
        qFatal("the password file cannot be written");
    main.tmrShow_Timer();
    if (passwordSet && main.password().prompt)
        main.password().promptClosed(FrmPassProg::Risultato::LoginAccettato);
    main.show();
    if (auto* splash = main.findChild<QWidget*>(QStringLiteral("Splash"))) splash->close();
    main.activateWindow();
    return b;
}

// The window of type W that `item` opened.
template <typename W>
QWidget* opened(Bench& b, QAction* item) {
    item->trigger();
    for (W* w : b.window().findChildren<W*>())
        if (w->isVisible()) return w;
    return nullptr;
}

template <typename W, typename... Args>
QWidget* shown(Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

struct WindowCase {
    const char* name;
    int buttons;  // how many the window shows
    bool escape;  // it has CHIUDI or ANNULLA
    std::function<QWidget*(Bench&)> open;
};

const QList<WindowCase>& windowCases() {
    static const QList<WindowCase> cases = {
        {"today's events", 2, true,
         [](Bench& b) { return FrmEventiOdierni::open(*b.env, &b.window()); }},
        {"user list", 5, true, [](Bench& b) { return FrmLstUtenti::open(*b.env, &b.window()); }},
        {"event search", 4, true, [](Bench& b) { return FrmEventi::open(*b.env, &b.window()); }},
        {"print last events", 2, true,
         [](Bench& b) { return opened<QDialog>(b, b.window().mnuPrnLastEv); }},
        {"download", 2, true, [](Bench& b) { return opened<QDialog>(b, b.window().mnuRecLastEv); }},
        {"clock", 2, true, [](Bench& b) { return opened<QDialog>(b, b.window().mnuAllData); }},
        // The four speeds are buttons too.
        {"speed", 6, true, [](Bench& b) { return opened<QDialog>(b, b.window().mnuImpBaud); }},
        {"unit password", 2, true,
         [](Bench& b) { return opened<QDialog>(b, b.window().mnuPassKvr220); }},
        {"check settings", 3, true,
         [](Bench& b) { return opened<QDialog>(b, b.window().mnuSetupchkKVR); }},
        {"today's number", 2, true,
         [](Bench& b) { return opened<QDialog>(b, b.window().mnuNumEvOdVis); }},
        {"printer", 2, true, [](Bench& b) { return opened<QDialog>(b, b.window().mnuImpPrn); }},
        {"information", 1, false, [](Bench& b) { return opened<QDialog>(b, b.window().mnuAbout); }},
        {"program password", 2, true,
         [](Bench& b) { return opened<FrmInsPass>(b, b.window().mnuAttPass); }},
        {"program login", 2, true,
         [](Bench& b) { return shown<FrmPassProg>(*b.env, false, &b.window()); }},
        {"update password", 2, true, [](Bench& b) { return shown<FrmPass>(&b.window()); }},
        {"update question", 4, false,
         [](Bench& b) {
             return shown<FrmAggUte>(QStringLiteral("0001"), QStringLiteral("ROSSI"), &b.window());
         }},
        {"detection", 1, true,
         [](Bench& b) {
             auto* w = new FrmConKvr(*b.env, DetectionMode::FromMenu, &b.window());
             w->tmrShow.stop();  // no scan: the window is only looked at
             w->show();
             return w;
         }},
        {"unit detected", 1, false,
         [](Bench& b) {
             return shown<FrmImpKvr>(1, QStringLiteral("9600,N,8,1"), kItaliano, &b.window());
         }},
        {"connection problem", 1, false,
         [](Bench& b) {
             auto* w = new FrmProbColl(*b.env, &b.window());
             w->show();
             return w;
         }},
        {"search in progress", 1, true, [](Bench& b) { return shown<FrmRicercapr>(&b.window()); }},
        {"printing", 1, true,
         [](Bench& b) {
             auto* w = new FrmStampaInCorso(&b.window(), 10);
             w->show();
             w->activateWindow();
             return w;
         }},
    };
    return cases;
}

const char* languageName(int language) {
    return language == kItaliano ? "it" : language == kFrancese ? "fr" : "en";
}

// Brings the child window holding `w` to the front with the focus inside it.
QWidget* inFront(Bench& b, QWidget* w) {
    QWidget* window = childWindowOf(w);
    if (!window) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        b.window().activateWindow();
        sub->mdiArea()->setActiveSubWindow(sub);
    } else {
        window->activateWindow();
    }
    if (!QTest::qWaitForWindowActive(window->window())) return nullptr;
    if (!QApplication::focusWidget() || childWindowOf(QApplication::focusWidget()) != window)
        window->setFocus();
    return window;
}

// The buttons the window shows, each ready to be pressed with nothing behind it: the test
// looks at the press only.
QList<QAbstractButton*> buttonsOf(QWidget* window) {
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (childWindowOf(button) != window || !button->isVisible()) continue;
        button->disconnect(SIGNAL(clicked(bool)));
        button->setEnabled(true);
        buttons << button;
    }
    return buttons;
}

bool menuOpen(Bench& b) {
    return QApplication::activePopupWidget() || b.window().menuBar()->activeAction();
}

}  // namespace

class AccessKeysTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { Lingua().CaricaLingua(kItaliano); }

    void eachButtonAnswersItsAccessKey_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("language");
        for (int i = 0; i < windowCases().size(); ++i) {
            for (int language : {kItaliano, kFrancese, kInglese}) {
                QTest::addRow("%s, %s", windowCases()[i].name, languageName(language))
                    << i << language;
            }
        }
    }

    void eachButtonAnswersItsAccessKey() {
        QFETCH(int, index);
        QFETCH(int, language);
        const WindowCase& c = windowCases()[index];
        auto b = started(language);
        QWidget* window = inFront(*b, c.open(*b));
        QVERIFY(window);
        const QList<QAbstractButton*> buttons = buttonsOf(window);
        QCOMPARE(buttons.size(), c.buttons);

        for (QAbstractButton* button : buttons) {
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            // A check box captioned by a row without a letter is reached with Tab.
            if (key.isEmpty() && !qobject_cast<QPushButton*>(button)) continue;
            QVERIFY2(!key.isEmpty(), qPrintable(button->text() + QStringLiteral(" has no access key")));
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            QTest::keyClick(QApplication::focusWidget(), key[0].key(), Qt::AltModifier);
            QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 1000);
            QVERIFY2(!menuOpen(*b), qPrintable(button->text() + QStringLiteral(" opened a menu")));
            // Every other button stays as it was: no two share a letter.
        }

        QAbstractButton* closing = closingButton(window);
        QCOMPARE(closing != nullptr, c.escape);
        if (!closing) return;
        QSignalSpy clicked(closing, &QAbstractButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 1000);
    }

    void aLetterNoButtonClaimsAndF10OpenTheMenus_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("menu");  // a menu whose letter no button of the list has
        QTest::newRow("it") << kItaliano << "&Consultazioni";
        QTest::newRow("fr") << kFrancese << "&Outils";
        QTest::newRow("en") << kInglese << "&Queries";
    }

    void aLetterNoButtonClaimsAndF10OpenTheMenus() {
        QFETCH(int, language);
        QFETCH(QString, menu);
        auto b = started(language);
        QVERIFY(inFront(*b, FrmLstUtenti::open(*b->env, &b->window())));
        const QMenuBar* bar = b->window().menuBar();

        QTest::keyClick(QApplication::focusWidget(), QKeySequence::mnemonic(menu)[0].key(),
                        Qt::AltModifier);
        QTRY_VERIFY(bar->activeAction());
        QCOMPARE(bar->activeAction()->text(), menu);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                          : QApplication::focusWidget(),
                        Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        QTRY_VERIFY(bar->activeAction());
        QCOMPARE(bar->activeAction(), b->window().mnuFile->menuAction());
    }

    // Each item of a menu answers its own letter once the menu is open, in every language and
    // with either caption of the password item: a letter two items share only moves the
    // highlight between them.
    void eachMenuItemAnswersItsOwnLetter_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("passwordSet");
        for (int language : {kItaliano, kFrancese, kInglese}) {
            for (bool passwordSet : {false, true}) {
                QTest::addRow("%s, password %s", languageName(language),
                              passwordSet ? "set" : "not set")
                    << language << passwordSet;
            }
        }
    }

    void eachMenuItemAnswersItsOwnLetter() {
        QFETCH(int, language);
        QFETCH(bool, passwordSet);
        auto b = started(language, passwordSet);
        QMenuBar* bar = b->window().menuBar();
        QCOMPARE(b->window().password().isSet(), passwordSet);
        QSet<int> titles;
        for (QAction* title : bar->actions()) {
            QMenu* menu = title->menu();
            if (!menu) continue;
            const QKeySequence titleKey = QKeySequence::mnemonic(title->text());
            QVERIFY2(!titleKey.isEmpty(), qPrintable(title->text()));
            QVERIFY2(!titles.contains(titleKey[0].key()), qPrintable(title->text()));
            titles << titleKey[0].key();
            for (QAction* item : menu->actions()) {
                if (item->isSeparator()) continue;
                const QKeySequence key = QKeySequence::mnemonic(item->text());
                QVERIFY2(!key.isEmpty(), qPrintable(item->text() + QStringLiteral(" has no letter")));
                item->disconnect(SIGNAL(triggered(bool)));  // only the press is looked at
                QSignalSpy triggered(item, &QAction::triggered);
                bar->setActiveAction(title);
                QTRY_COMPARE(QApplication::activePopupWidget(), menu);
                QTest::keyClick(menu, key[0].key());
                QVERIFY2(triggered.size() == 1,
                         qPrintable(item->text() + QStringLiteral(" only highlighted")));
                QTRY_VERIFY(!QApplication::activePopupWidget());
            }
        }
    }

    // In the main window with nothing open, a plain letter opens no menu, whatever came before
    // (nothing, a menu opened with F10 or Alt+letter and closed with Escape, Alt pressed and
    // let go alone); Alt+letter and F10 still do.
    void inTheEmptyMainWindowOnlyAltLetterAndF10OpenMenus_data() {
        QTest::addColumn<int>("before");  // 0 nothing, 1 F10 then Escape, 2 Alt+A then Escape, 3 Alt alone
        QTest::newRow("at once") << 0;
        QTest::newRow("after F10 and Escape") << 1;
        QTest::newRow("after Alt+letter and Escape") << 2;
        QTest::newRow("after Alt alone") << 3;
    }
    void inTheEmptyMainWindowOnlyAltLetterAndF10OpenMenus() {
        QFETCH(int, before);
        auto b = started(kItaliano);
        MDIForm1& main = b->window();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Where a key goes: the open menu, else the focus, else the main window (the test's
        // platform leaves a closed menu the active window; a desktop activates the main
        // window again).
        const auto target = [&main]() -> QWidget* {
            if (QWidget* popup = QApplication::activePopupWidget()) return popup;
            return QApplication::focusWidget() ? QApplication::focusWidget() : &main;
        };
        switch (before) {
            case 1:
                QTest::keyClick(target(), Qt::Key_F10);
                QTRY_VERIFY(QApplication::activePopupWidget());
                QTest::keyClick(target(), Qt::Key_Escape);
                break;
            case 2:
                QTest::keyClick(target(), Qt::Key_A, Qt::AltModifier);
                QTRY_VERIFY(QApplication::activePopupWidget());
                QTest::keyClick(target(), Qt::Key_Escape);
                break;
            case 3:
                QTest::keyPress(target(), Qt::Key_Alt, Qt::AltModifier);
                QTest::keyRelease(target(), Qt::Key_Alt);
                break;
            default:
                break;
        }
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // As a desktop does once a menu has closed.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        for (Qt::Key letter : {Qt::Key_A, Qt::Key_C, Qt::Key_F, Qt::Key_S}) {
            QTest::keyClick(target(), letter);
            QTest::qWait(50);
            QVERIFY2(!QApplication::activePopupWidget(),
                     qPrintable(QKeySequence(letter).toString() + QStringLiteral(" opened a menu")));
        }
        QTest::keyClick(target(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), main.mnuAnagrafica);
        QTest::keyClick(target(), Qt::Key_Escape);
        QTest::keyClick(target(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(target(), Qt::Key_F10);
        QTRY_COMPARE(QApplication::activePopupWidget(), main.mnuFile);
    }

    void escapeInACellBeingEditedEndsTheEditNotTheWindow() {
        auto b = started(kItaliano);
        auto* list = FrmLstUtenti::open(*b->env, &b->window());
        QWidget* window = inFront(*b, list);
        QVERIFY(window);
        // A user to edit: the registry of a first start is empty.
        QVERIFY(list->workingCopy()
                    .Execute({QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, ChA, ChB, ChC, "
                                             "ChD, Cognome, Nome, Note) VALUES ('0001', ' ', "
                                             "'X', ' ', ' ', ' ', '', '', '')")}));
        list->reloadData();
        QSignalSpy cancelled(list->cmdChiudi, &QAbstractButton::clicked);
        QTableView* grid = list->dbgrdDati;
        grid->setCurrentIndex(grid->model()->index(0, FrmLstUtenti::Colonna::Cognome));
        grid->edit(grid->currentIndex());
        QTRY_VERIFY(QApplication::focusWidget() != grid);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QTest::qWait(200);
        QCOMPARE(cancelled.size(), 0);
        QVERIFY(list->isVisible());
    }
};

QTEST_MAIN(AccessKeysTest)
#include "accesskeys_test.moc"
