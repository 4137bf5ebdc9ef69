#pragma once
// Small builders shared by the windows: a captioned button, the row of buttons at the bottom
// right of a window, and bringing an open window to the front.

#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPair>
#include <QPushButton>
#include <QStringView>
#include <initializer_list>

#include "base/lingua.h"

namespace kvr {

// A button captioned with a row of the language table, named for tests and handlers.
inline QPushButton* captionedButton(QWidget* parent, QStringView key, const char* objectName) {
    auto* button = new QPushButton(L(key), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

// Brings `w` to the front when it is open (shown, inside the main window or on its own) and
// says so; false when there is none or it was closed. A window opened once uses it before it
// makes a second one.
inline bool toFront(QWidget* w) {
    if (!w || !w->isVisible()) return false;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        sub->showNormal();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        return true;
    }
    w->showNormal();
    w->raise();
    w->activateWindow();
    return true;
}

// The buttons in a row, pushed to the right (or centred).
inline QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons, bool centred = false) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons) row->addWidget(b);
    if (centred) row->addStretch();
    return row;
}

// Lays out a small window: the widgets of `top`, the rows of labelled fields (a field with an
// empty label takes the whole row), the widgets of `extra`, and the buttons at the bottom right.
// The window keeps the size its content needs. Returns the labels made, in order.
QList<QLabel*> layOutWindow(QWidget* window, const QList<QWidget*>& top,
                               const QList<QPair<QString, QWidget*>>& fields,
                               const QList<QWidget*>& extra, const QList<QWidget*>& buttons);

}  // namespace kvr
