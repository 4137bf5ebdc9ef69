#pragma once
// The cell editor of the user grid's surname, name and note: a character typed (or pasted)
// beyond the longest text is cut off and the limit is shown until the next key or the next
// change of the text.

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

namespace kvr {

class CellTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    // `maxLength` characters at most; `message` shows the limit (an empty text clears it).
    CellTextDelegate(int maxLength, std::function<void(const QString&)> message, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Any key typed into the editor clears the message; the text it makes may show it again.
    bool eventFilter(QObject* object, QEvent* event) override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The editor open in the grid, if any.
    QLineEdit* openEditor() const { return open_; }
    // Hands the open editor's text to the model and closes it.
    void commitOpenEditor();

  private:
    const int maxLength_;
    std::function<void(const QString&)> message_;
    mutable QPointer<QLineEdit> open_;
};

}  // namespace kvr
