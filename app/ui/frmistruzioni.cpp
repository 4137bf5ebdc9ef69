/*
 * Shows the program manual, a PDF chosen by the settings' language, either inside the main
 * window's MDI area or as a window of its own. The constructor builds the document, the bookmark
 * and search models, and the controls. Form_Load places the window and opens the file; when the
 * file is missing or unreadable it shows a message and closes the window again. The contents tree,
 * the search box with its hit buttons and the zoom buttons all drive the ManualView, and hit_
 * remembers which search result is shown.
 */
#include "app/ui/frmistruzioni.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSearchModel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/ui/manualview.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/routines.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"

namespace kvr {

namespace {

// The zooms Ctrl++ and Ctrl+- step through.
constexpr std::array<double, 13> kZooms = {0.5,  0.67, 0.8, 0.9, 1.0, 1.1, 1.25,
                                           1.5,  1.75, 2.0, 2.5, 3.0, 4.0};

}  // namespace

// The document and both models are children of this window and are deleted with it; nothing is
// loaded until Form_Load.
FrmIstruzioni::FrmIstruzioni(Environment& env, QMainWindow* main)
    : QWidget(main), env_(env), main_(main) {
    setObjectName(QStringLiteral("frmIstruzioni"));
    setWindowTitle(TogliAmpersand(L(u"&Istruzioni KVR220")));
    documento = new QPdfDocument(this);
    bookmarks = new QPdfBookmarkModel(this);
    search = new QPdfSearchModel(this);
    buildControls();
}

void FrmIstruzioni::buildControls() {
    const auto button = [this](QStringView row, const char* name) {
        auto* b = captionedButton(this, row, name);
        // These buttons are not auto-default, so Return in the search box goes to its
        // returnPressed handler rather than clicking a button in the bar.
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    searchLabel = new QLabel(L(u"&Trova:"), this);
    searchLabel->setObjectName(QStringLiteral("searchLabel"));
    searchBox = new QLineEdit(this);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchLabel->setBuddy(searchBox);
    searchBox->setAccessibleName(TogliAmpersand(searchLabel->text()));
    previousHit = button(u"&Precedente", "previousHit");
    nextHit = button(u"&Successivo", "nextHit");
    hitCount = label("hitCount");
    zoomOut = button(u"&Riduci", "zoomOut");
    zoomLabel = label("zoomLabel");
    zoomIn = button(u"&Ingrandisci", "zoomIn");
    actualSize = button(u"&100 %", "actualSize");
    pageLabel = label("pageLabel");
    cmdChiudi = button(u"&CHIUDI", "cmdChiudi");

    contents = new QTreeView(this);
    contents->setObjectName(QStringLiteral("contents"));
    contents->setAccessibleName(L(u"Indice"));
    contents->setHeaderHidden(true);
    contents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contents->setModel(bookmarks);
    ReadPdf = new ManualView(this);
    ReadPdf->setObjectName(QStringLiteral("ReadPdf"));
    ReadPdf->setAccessibleName(windowTitle());
    ReadPdf->setFocusPolicy(Qt::StrongFocus);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("split"));
    split->addWidget(contents);
    split->addWidget(ReadPdf);
    split->setStretchFactor(1, 1);
    // The index gets 3600 twips and the pages 9000; with stretch factor 1 on the view, only the
    // pages grow when the window widens.
    split->setSizes({twips(this, 3600), twips(this, 9000)});

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{searchLabel, searchBox, previousHit, nextHit, hitCount})
        bar->addWidget(w);
    bar->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{zoomOut, zoomLabel, zoomIn, actualSize})
        bar->addWidget(w);
    bar->addSpacing(twips(this, 200));
    bar->addWidget(pageLabel);
    bar->addSpacing(twips(this, 200));
    bar->addWidget(cmdChiudi);
    auto* layout = new QVBoxLayout(this);
    const int margin = twips(this, 10);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    // The width of the widest count and zoom, so that the bar does not move as they change.
    hitCount->setMinimumWidth(
        hitCount->fontMetrics().horizontalAdvance(L(u"Nessuna corrispondenza")) + 4);
    zoomLabel->setMinimumWidth(zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("400 %")) + 4);
    zoomLabel->setAlignment(Qt::AlignCenter);

    connect(cmdChiudi, &QPushButton::clicked, this, &FrmIstruzioni::chiudi);
    connect(contents, &QTreeView::clicked, this, &FrmIstruzioni::showEntry);
    connect(contents, &QTreeView::activated, this, &FrmIstruzioni::showEntry);
    // After each reset of the bookmark model the whole tree is expanded, so no chapter starts
    // folded.
    connect(bookmarks, &QAbstractItemModel::modelReset, contents, &QTreeView::expandAll);
    connect(searchBox, &QLineEdit::textChanged, this, &FrmIstruzioni::searchChanged);
    // Return in the search box steps to the next hit, like the Successivo button.
    connect(searchBox, &QLineEdit::returnPressed, this, [this] { showHit(1); });
    connect(nextHit, &QPushButton::clicked, this, [this] { showHit(1); });
    connect(previousHit, &QPushButton::clicked, this, [this] { showHit(-1); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { stepZoom(1); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { stepZoom(-1); });
    connect(actualSize, &QPushButton::clicked, this, [this] { stepZoom(0); });
    connect(ReadPdf, &QPdfView::zoomFactorChanged, this, [this](qreal f) {
        // Example: a factor of 1.25 shows "125 %".
        zoomLabel->setText(QString::number(qRound(f * 100)) + QStringLiteral(" %"));
    });
    connect(ReadPdf, &ManualView::currentPageChanged, this, [this](int page) {
        // Pages count from 0 in the view and from 1 on the label: page 0 of a 40-page manual shows
        // "Pagina 1 / 40". A negative page clears the label.
        pageLabel->setText(page < 0 ? QString()
                                    : L(u"Pagina") + QStringLiteral(" %1 / %2")
                                                         .arg(page + 1)
                                                         .arg(documento->pageCount()));
    });

    // Each key sequence once: two shortcuts with the same keys in one window would cancel out.
    const auto shortcut = [this](QList<QKeySequence> keys, auto slot) {
        keys.removeIf([](const QKeySequence& k) { return k.isEmpty(); });
        QList<QKeySequence> unique;
        for (const QKeySequence& k : keys)
            if (!unique.contains(k)) unique << k;
        auto* s = new QShortcut(this);
        s->setKeys(unique);
        // The keys act only while focus is in this window or one of its controls, so they leave
        // the other MDI windows alone.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::keyBindings(QKeySequence::Find), [this] {
        searchBox->setFocus(Qt::ShortcutFocusReason);
        searchBox->selectAll();
    });
    shortcut(QKeySequence::keyBindings(QKeySequence::FindNext), [this] { showHit(1); });
    shortcut(QKeySequence::keyBindings(QKeySequence::FindPrevious), [this] { showHit(-1); });
    // Ctrl++ with or without Shift (on many keyboards + is a shifted =), and Ctrl+=.
    shortcut(QKeySequence::keyBindings(QKeySequence::ZoomIn) +
                 QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                                     QKeySequence(Qt::CTRL | Qt::Key_Equal)},
             [this] { stepZoom(1); });
    shortcut(QKeySequence::keyBindings(QKeySequence::ZoomOut) +
                 QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Minus)},
             [this] { stepZoom(-1); });
    // Ctrl+0 returns to 100 %, like the 100 % button.
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { stepZoom(0); });
}

// Disconnecting each sender from this window removes every lambda and slot connection made in
// buildControls before the children are destroyed.
FrmIstruzioni::~FrmIstruzioni() {
    // The children go after this window's own members: the document, closing, tells the view,
    // which moves its page, and the models reset. None of that may reach this window any more.
    for (QObject* sender : {static_cast<QObject*>(ReadPdf), static_cast<QObject*>(documento),
                            static_cast<QObject*>(bookmarks), static_cast<QObject*>(search)})
        sender->disconnect(this);
}

// Returns true when the manual is open and shown. It returns false after a message when the file
// is missing or unusable; by then the window has already been closed through chiudi.
bool FrmIstruzioni::Form_Load() {
    // At the top left of the window area: the main window's width and the height down to the
    // lower status bar, each less a margin.
    auto* area = main_->findChild<QMdiArea*>(QStringLiteral("mdiArea"));
    // Without an area named mdiArea, the window becomes a top-level window that deletes itself
    // when closed.
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(this);
        // Each side is at least 200 pixels, so even a very small main window gives a usable
        // reader.
        sub->setGeometry(0, 0, std::max(200, main_->width() - twips(main_, 500)),
                         std::max(200, area->height() - twips(main_, 100)));
        sub->show();
    } else {
        setWindowFlag(Qt::Window);
        setAttribute(Qt::WA_DeleteOnClose);
        const QRect r = main_->geometry();
        setGeometry(r.left(), r.top(), std::max(200, r.width() - twips(main_, 500)),
                    std::max(200, r.height() - twips(main_, 100)));
        show();
    }

    // Which manual file opens depends on the language stored in the settings.
    const QString path = env_.paths.installed(manualFile(env_.imp.Lingua));
    if (!QFileInfo(path).isFile()) {
        env_.messages.show(main_, MessaggioPercorso(L(u"File non trovato"), path),
                             Icon::Critical);
        chiudi();
        return false;
    }
    // A file that is no PDF, is cut short or is locked does not open, or opens with no page.
    if (documento->load(path) != QPdfDocument::Error::None || documento->pageCount() < 1) {
        documento->close();
        env_.messages.show(main_, damagedFileMessage(path), Icon::Critical);
        chiudi();
        return false;
    }
    // The view receives the document before its zoom is set. zoomLabel is filled in by hand
    // because no change signal may come when the factor is already 1.0.
    ReadPdf->setDocument(documento);
    ReadPdf->setZoomFactor(1.0);
    zoomLabel->setText(QStringLiteral("100 %"));
    // The bookmarks and the search read the same document as the view.
    bookmarks->setDocument(documento);
    search->setDocument(documento);
    // The pages take the keys first: PgDn reads on at once.
    ReadPdf->setFocus(Qt::OtherFocusReason);
    return true;
}

void FrmIstruzioni::showEntry(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Each bookmark entry gives a page and a place on that page; the view scrolls to both.
    const int page = index.data(int(QPdfBookmarkModel::Role::Page)).toInt();
    ReadPdf->showLocation(page, index.data(int(QPdfBookmarkModel::Role::Location)).toPointF());
}

void FrmIstruzioni::searchChanged() {
    // A hit_ of -1 means no hit is chosen yet, so the next showHit looks for the hit nearest the
    // page in view instead of stepping.
    hit_ = -1;
    // The old highlight is cleared at once, before the new results are known.
    ReadPdf->markHit(-1, {});
    search->setSearchString(searchBox->text());
    if (searchBox->text().isEmpty()) {
        showCount();
        return;
    }
    // Every page is searched now (a manual is a few dozen pages), so the count is whole and
    // the first hit from the page in view is shown as the text is typed.
    for (int page = 0; page < documento->pageCount(); ++page) (void)search->resultsOnPage(page);
    showHit(1);
}

// Example: hits on pages 2, 5 and 9, with page 6 in view. Going forward, pages 2 and 5 are skipped
// and hit 2 (page 9) is chosen; going back, page 9 is skipped and hit 1 (page 5) is chosen. When
// no page qualifies, the first or last hit is used.
void FrmIstruzioni::showHit(int step) {
    const int count = search->rowCount({});
    if (searchBox->text().isEmpty() || count == 0) {
        showCount();
        return;
    }
    if (hit_ < 0) {
        // The first hit on or after the page in view (or the last one on or before it).
        const int page = std::max(0, ReadPdf->currentPage());
        hit_ = step > 0 ? 0 : count - 1;
        for (int i = 0; i < count; ++i) {
            const int at = step > 0 ? i : count - 1 - i;
            const int on = search->resultAtIndex(at).page();
            if (step > 0 ? on >= page : on <= page) {
                hit_ = at;
                break;
            }
        }
    } else {
        // Later steps wrap around: with 3 hits, going back from hit 0 gives (0 - 1 + 3) % 3 = 2,
        // and going forward from 2 gives 0.
        hit_ = (hit_ + step + count) % count;
    }
    const QPdfLink link = search->resultAtIndex(hit_);
    ReadPdf->markHit(link.page(), link.rectangles());
    // The view scrolls to the top-left corner of the hit's first rectangle, or to the link's own
    // location when there is no rectangle.
    ReadPdf->showLocation(link.page(), link.rectangles().isEmpty()
                                           ? link.location()
                                           : link.rectangles().first().topLeft());
    showCount();
}

// hit_ + 1 counts from one, so the third of twelve hits reads "3 di 12".
void FrmIstruzioni::showCount() {
    if (searchBox->text().isEmpty())
        hitCount->clear();
    else if (search->rowCount({}) == 0)
        hitCount->setText(L(u"Nessuna corrispondenza"));
    else
        hitCount->setText(L(u"%1 di %2").arg(hit_ + 1).arg(search->rowCount({})));
}

// Example: at 1.0, zooming in finds 1.1 and zooming out finds 0.9. At 1.2, a factor not in the
// list, they give 1.25 and 1.1. At 4.0 zooming in stays at 4.0, and a step of 0 goes to 1.0.
void FrmIstruzioni::stepZoom(int step) {
    const double now = ReadPdf->zoomFactor();
    double next = 1.0;
    if (step > 0) {
        // The 0.001 tolerance lets a factor that equals a list entry, give or take rounding, count
        // as that entry.
        const auto it = std::upper_bound(kZooms.begin(), kZooms.end(), now + 0.001);
        next = it == kZooms.end() ? kZooms.back() : *it;
    } else if (step < 0) {
        const auto it = std::lower_bound(kZooms.begin(), kZooms.end(), now - 0.001);
        next = it == kZooms.begin() ? kZooms.front() : *(it - 1);
    }
    setZoom(next);
}

// Example: the page top is at 1000, the scroll bar at 1300 and the page height is 1200, so down =
// 0.25. After the zoom the top is 2000 and the height 2400, so the scroll bar goes to 2600.
void FrmIstruzioni::setZoom(double factor) {
    // The place at the top of the view stays there: its page, and how far down the page.
    const int page = std::max(0, ReadPdf->currentPage());
    const QRect before = ReadPdf->pageRect(page);
    const double down =
        before.height() > 0
            ? double(ReadPdf->verticalScrollBar()->value() - before.top()) / before.height()
            : 0.0;
    ReadPdf->setZoomFactor(factor);
    const QRect after = ReadPdf->pageRect(page);
    ReadPdf->verticalScrollBar()->setValue(after.top() + qRound(down * after.height()));
}

void FrmIstruzioni::keyPressEvent(QKeyEvent* event) {
    // The page keys that reach the window (from the search box, a button) move the pages.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    QScrollBar* bar = ReadPdf->verticalScrollBar();
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_PageDown)
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (modifiers == Qt::NoModifier && event->key() == Qt::Key_PageUp)
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Home)
        ReadPdf->goToFirstPage();
    else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_End)
        ReadPdf->goToLastPage();
    else
        QWidget::keyPressEvent(event);
}

void FrmIstruzioni::chiudi() {
    // Inside the MDI area the sub-window is closed, which closes this widget with it; on its own,
    // the window closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmIstruzioni::closeEvent(QCloseEvent* event) {
    event->accept();
    // chiusa_ makes Chiudi go out only once, however many close events arrive.
    if (chiusa_) return;
    chiusa_ = true;
    emit Chiudi(Istruzioni);
}

}  // namespace kvr
