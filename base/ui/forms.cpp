/*
 * Lays out a window top to bottom: the top widgets, a two-column grid of fields, the extra widgets
 * and a right-aligned row of buttons. The labels it makes are returned in field order, skipping
 * fields without a caption.
 */
#include "base/ui/forms.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace kvr {

QList<QLabel*> layOutWindow(QWidget* window, const QList<QWidget*>& top,
                               const QList<QPair<QString, QWidget*>>& fields,
                               const QList<QWidget*>& extra, const QList<QWidget*>& buttons) {
    QList<QLabel*> labels;
    auto* grid = new QGridLayout;
    for (int row = 0; row < fields.size(); ++row) {
        // An empty caption makes the widget span both columns, with no label.
        if (fields[row].first.isEmpty()) {
            grid->addWidget(fields[row].second, row, 0, 1, 2);
            continue;
        }
        auto* label = new QLabel(fields[row].first, window);
        // The buddy lets the label's access key move the focus to its field.
        label->setBuddy(fields[row].second);
        labels << label;
        grid->addWidget(label, row, 0);
        grid->addWidget(fields[row].second, row, 1);
    }
    auto* layout = new QVBoxLayout(window);
    for (QWidget* w : top) layout->addWidget(w);
    layout->addLayout(grid);
    for (QWidget* w : extra) layout->addWidget(w);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons) row->addWidget(b);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return labels;
}

}  // namespace kvr
