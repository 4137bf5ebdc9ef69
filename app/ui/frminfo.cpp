/*
 * Builds the information dialog: a sunken panel holding the unit picture, a large bold version
 * label and an OK button that closes it, all in a fixed-size vertical layout.
 */
#include "app/ui/frminfo.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/ui/artwork.h"
#include "base/ui/forms.h"

namespace kvr {

FrmInfo::FrmInfo(QWidget* main)
    : OverMainDialog(main, "frmInfo", [](const QRect& m, const QSize& self) {
          // Half of the free width centres it across the main window; a quarter of the free height
          // keeps it in the upper part.
          return QPoint(m.left() + (m.width() - self.width()) / 2,
                        m.top() + (m.height() - self.height()) / 4);
      }) {
    setWindowTitle(L(u"Informazioni"));
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1 = new QLabel(Picture1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(artwork::unitPicture(240));
    Image1->setAlignment(Qt::AlignCenter);
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Base);
    auto* picture = new QVBoxLayout(Picture1);
    picture->setContentsMargins(40, 16, 40, 16);
    picture->addWidget(Image1);

    lblVersione = new QLabel(QStringLiteral("KVR220 ") + L(u"Versione ") + kVersione, this);
    lblVersione->setObjectName(QStringLiteral("lblVersione"));
    lblVersione->setAlignment(Qt::AlignCenter);
    QFont big = lblVersione->font();
    // The version font is 40 percent larger than the dialog's own font, so it scales with the
    // system font.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lblVersione->setFont(big);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(Picture1);
    layout->addWidget(lblVersione);
    layout->addLayout(buttonRow({cmdOk}, true));
    // The dialog takes exactly the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace kvr
