// The real message boxes: a window is never deleted under a question open over it.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "base/lingua.h"
#include "base/ui/messages.h"

using namespace kvr;

class MessaggiTest : public QObject {
    Q_OBJECT
  private slots:
    // While the question waits, the program goes on: here the window under it closes (and
    // deletes itself), or its main window is deleted later, or it is deleted outright.
    void aWindowIsNeverDeletedUnderItsQuestion_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("the window closes and deletes itself") << 0;
        QTest::newRow("its main window is deleted later") << 1;
        QTest::newRow("the window is deleted outright") << 2;
    }

    void aWindowIsNeverDeletedUnderItsQuestion() {
        QFETCH(int, how);
        auto* main = new QWidget;
        auto* form = new QDialog(main);
        form->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
        form->show();
        const QPointer<QWidget> mainAlive(main), formAlive(form);
        QObject timers;  // stops the timers below when the test ends
        bool keptWhileOpen = false;
        QTimer::singleShot(0, &timers, [&] {
            if (how == 0) form->close();
            if (how == 1) main->deleteLater();
            if (how == 2) delete form;
        });
        QTimer::singleShot(50, &timers, [&] {
            keptWhileOpen = formAlive && mainAlive && questionOpen(main);
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        QtMessages messages;
        const Answer answer =
            messages.show(form, QStringLiteral("?"), Icon::Question, Buttons::YesNo);

        if (how == 2) {
            // The box went with its window: the question ends with its default answer.
            QCOMPARE(answer, Answer::No);
            QVERIFY(!formAlive);
        } else {
            QVERIFY(keptWhileOpen);
            QVERIFY(formAlive);  // the caller returns into a live window
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!formAlive);  // then the deletion asked for is carried out
            QCOMPARE(!mainAlive, how == 1);
        }
        QVERIFY(!mainAlive || !questionOpen(mainAlive));
        delete mainAlive.data();
    }

    // The buttons of a message box carry the program's captions in its language, with their
    // access keys: a question says "SI" as the question windows of the user update do.
    void theButtonsCarryTheProgramsCaptions_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("captions");  // Yes, No, Cancel
        QTest::newRow("it") << kItaliano << QStringList{"&SI", "&NO", "&ANNULLA"};
        QTest::newRow("fr") << kFrancese << QStringList{"&OUI", "&NON", "&ANNULER"};
        QTest::newRow("en") << kInglese << QStringList{"&YES", "&NO", "&CANCEL"};
    }

    void theButtonsCarryTheProgramsCaptions() {
        QFETCH(int, language);
        QFETCH(QStringList, captions);
        Lingua().CaricaLingua(language);
        QWidget main;
        main.show();
        QStringList seen;
        QTimer::singleShot(50, &main, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                seen << box->button(which)->text();
            // Alt and the access key of No answers the question.
            QTest::keyClick(box, QKeySequence::mnemonic(seen[1])[0].key(), Qt::AltModifier);
        });
        QtMessages messages;
        const Answer answer = messages.show(&main, QStringLiteral("?"), Icon::Question,
                                                Buttons::YesNoCancel);
        Lingua().CaricaLingua(kItaliano);
        QCOMPARE(seen, captions);
        QCOMPARE(answer, Answer::No);
    }
};

QTEST_MAIN(MessaggiTest)
#include "messages_test.moc"
