#include "app/ui/overmain.h"

#include <QCloseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>

#include "app/usersettings.h"
#include "base/routines.h"

namespace kvr {

OverMainDialog::OverMainDialog(QWidget* main, const char* objectName, Placement place)
    : QDialog(main), main_(main), place_(std::move(place)) {
    setObjectName(QString::fromLatin1(objectName));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // A title and a close box: the windows keep the size their content needs.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
}

OverMainDialog::Placement OverMainDialog::centredOver(int reserve) {
    return [reserve](const QRect& m, const QSize& self) {
        return QPoint(m.left() + (m.width() - self.width()) / 2,
                      m.top() + (m.height() - reserve - self.height()) / 3);
    };
}

void OverMainDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Wide enough for its title in a title bar with three buttons.
    QFont bold = font();
    bold.setBold(true);
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(windowTitle()) + 120;
    if (width() < titleWidth) {
        if (layout()) layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        setFixedSize(titleWidth, sizeHint().height());
    }
    if (main_) move(place_(main_->frameGeometry(), frameGeometry().size()));
}

void OverMainDialog::closeEvent(QCloseEvent* event) {
    event->accept();
}

void OverMainDialog::reject() {
    close();
}

void keepDigitsUpTo(QLineEdit* box, int maximum) {
    QObject::connect(box, &QLineEdit::textChanged, box, [box, maximum](const QString& text) {
        const QString kept = numberBoxText(text, maximum);
        if (kept == text) return;
        // The digits before the caret stay before it; a value brought down to the maximum
        // leaves the caret at the end.
        const QString digits = SoloCifre(text);
        const qsizetype caret = digits == kept ? SoloCifre(text.left(box->cursorPosition())).size()
                                               : kept.size();
        box->setText(kept);
        box->setCursorPosition(static_cast<int>(caret));
    });
}

}  // namespace kvr
