/*
 * Builds a frameless line editor for each grid cell and, in the columns the user grid model marks
 * editable, cuts any edit that runs past maxLength_ and reports the limit through the message
 * callback. open_ tracks the one editor in use, so that the event filter, destroyEditor and
 * commitOpenEditor act only on that editor.
 */
#include "registry/ui/celltextdelegate.h"

#include <QEvent>

#include "base/lingua.h"
#include "registry/usermodels.h"

namespace kvr {

CellTextDelegate::CellTextDelegate(int maxLength, std::function<void(const QString&)> message,
                                   QObject* parent)
    : QStyledItemDelegate(parent), maxLength_(maxLength), message_(std::move(message)) {}

QWidget* CellTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (UserGridModel::editable(index.column())) {
        // Example with a limit of 15: pasting 20 characters keeps the first 15 and shows the
        // limit, while an edit that stays within the limit clears the message.
        connect(editor, &QLineEdit::textEdited, editor, [this, editor](const QString& text) {
            if (text.size() <= maxLength_) {
                message_({});
                return;
            }
            editor->setText(text.left(maxLength_));
            message_(L(u"MAX 15 car.!"));
        });
    }
    open_ = editor;
    return editor;
}

bool CellTextDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress && object == open_) message_({});
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellTextDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Only the tracked editor clears open_; QPointer also turns it null if the editor is deleted
    // some other way.
    if (editor == open_) open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CellTextDelegate::commitOpenEditor() {
    if (QLineEdit* editor = open_) {
        emit commitData(editor);
        emit closeEditor(editor);
    }
}

}  // namespace kvr
