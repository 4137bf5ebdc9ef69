#pragma once
// Small builders shared by the windows: a captioned button and the row of buttons at the
// bottom right of a window.

#include <QHBoxLayout>
#include <QPushButton>
#include <QStringView>
#include <initializer_list>

#include "shell/lingua.h"

namespace kvr {

// A button captioned with a row of the language table, named for tests and handlers.
inline QPushButton* pulsante(QWidget* parent, QStringView key, const char* objectName) {
    auto* button = new QPushButton(L(key), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

// The buttons in a row, pushed to the right (or centred).
inline QHBoxLayout* rigaPulsanti(std::initializer_list<QWidget*> buttons, bool centred = false) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons) row->addWidget(b);
    if (centred) row->addStretch();
    return row;
}

}  // namespace kvr
