#include "base/ui/accesskeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "base/lingua.h"

namespace kvr {

namespace {

// Set on a child window once Escape has its shortcut there.
constexpr char kEscapeArmed[] = "kvrEscapeArmed";

// The buttons that belong to `window` itself and can be pressed now.
QList<QAbstractButton*> liveButtons(const QWidget* window) {
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (childWindowOf(b) == window && b->isVisible() && b->isEnabled()) buttons << b;
    }
    return buttons;
}

// A button's caption is a row of the language table; the window may have been built before the
// language last changed, so every language's caption counts.
bool captionIsOneOf(const QString& caption, std::initializer_list<QStringView> keys) {
    const TabellaLingua& table = TabellaLingua::incorporata();
    for (QStringView key : keys) {
        for (int language : {kItaliano, kFrancese, kInglese})
            if (caption == table.text(key, language)) return true;
    }
    return false;
}

}  // namespace

QWidget* childWindowOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(p)) return p;
        if (p->isWindow()) return qobject_cast<QMainWindow*>(p) ? nullptr : p;
    }
    return nullptr;
}

QAbstractButton* buttonWithAccessKey(const QWidget* window, int key) {
    for (QAbstractButton* b : liveButtons(window)) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
        if (!mnemonic.isEmpty() && mnemonic[0].key() == key) return b;
    }
    return nullptr;
}

QAbstractButton* closingButton(const QWidget* window) {
    for (QAbstractButton* b : liveButtons(window)) {
        if (captionIsOneOf(b->text(), {u"&CHIUDI", u"&ANNULLA"})) return b;
    }
    return nullptr;
}

AccessKeys::AccessKeys(QMainWindow* main) : QObject(main), main_(main) {
    qApp->installEventFilter(this);
}

AccessKeys::~AccessKeys() {
    if (qApp) qApp->removeEventFilter(this);
}

bool AccessKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* focus = qobject_cast<QWidget*>(watched);
    if (!focus) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Alt alone: the menu bar is not told, so it does not take the next letters.
    if (key->key() == Qt::Key_Alt && type == QEvent::ShortcutOverride) return true;
    if (modifiers == Qt::AltModifier || modifiers == (Qt::AltModifier | Qt::ShiftModifier))
        return altLetter(focus, key, type == QEvent::KeyPress);
    if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && type == QEvent::KeyPress &&
        letterOnMenuBar(focus, key))
        return true;
    if (modifiers != Qt::NoModifier) return false;
    if (key->key() == Qt::Key_F10 && type == QEvent::KeyPress) return openFirstMenu(focus);
    if (key->key() == Qt::Key_Escape && type == QEvent::ShortcutOverride) armEscape(focus);
    return false;
}

bool AccessKeys::altLetter(QWidget* focus, QKeyEvent* key, bool press) {
    QWidget* window = childWindowOf(focus);
    if (!window) return false;
    QAbstractButton* button = buttonWithAccessKey(window, key->key());
    if (!button) return false;  // the menu bar may have it
    // Taken before the shortcuts are looked at: the key press then comes here as a plain key.
    key->accept();
    if (press && !key->isAutoRepeat()) {
        // An option or a check box also takes the focus, as a click would give it.
        if (button->isCheckable()) button->setFocus(Qt::ShortcutFocusReason);
        button->animateClick();
    }
    return true;
}

bool AccessKeys::openFirstMenu(QWidget* focus) {
    if (!main_ || focus->window() != main_) return false;
    QMenuBar* bar = main_->menuBar();
    for (QAction* menu : bar->actions()) {
        if (menu->isSeparator() || !menu->isVisible() || !menu->isEnabled()) continue;
        bar->setActiveAction(menu);
        return true;
    }
    return false;
}

bool AccessKeys::letterOnMenuBar(QWidget* focus, QKeyEvent* key) {
    // The menu bar has the focus only while it is highlighted for the keyboard.
    auto* bar = qobject_cast<QMenuBar*>(focus);
    if (!bar || QApplication::activePopupWidget() || key->text().isEmpty() ||
        !key->text().at(0).isPrint())
        return false;
    // Escape ends the highlight and gives the focus back; the letter goes there.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &escape);
    QWidget* before = QApplication::focusWidget();
    if (before && before != bar) {
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text(),
                        key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(before, &again);
    }
    return true;
}

void AccessKeys::armEscape(QWidget* focus) {
    // Escape is a shortcut of the window, so a widget that takes Escape itself (an editor, an
    // open list) keeps it; the shortcut is made the first time Escape is pressed there.
    QWidget* window = childWindowOf(focus);
    if (!window || window->property(kEscapeArmed).toBool() || !closingButton(window)) return;
    window->setProperty(kEscapeArmed, true);
    new QShortcut(
        QKeySequence(Qt::Key_Escape), window,
        [window] {
            if (QAbstractButton* b = closingButton(window)) b->animateClick();
        },
        Qt::WidgetWithChildrenShortcut);
}

}  // namespace kvr
