/*
 * Shows invoice pages one at a time in a dialog, either from finished bitmaps or from page
 * drawings painted on demand at the size they appear. Both constructors end in SetUp, which builds
 * the child widgets and shows page 0 if there is one. Buttons and mouse wheel meet in the two
 * click handlers, which move PageIndex and call ShowPage. A resize repaints only in drawing mode,
 * through DrawShownPage.
 */
#include "printing/print_preview_form.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace tally {

// Only the pointer is kept, so the caller's page list must outlive the dialog.
TPrintPreviewForm::TPrintPreviewForm(int width, int height, const PageList *pages) : QDialog(nullptr), Pages(pages)
{
    resize(width, height);
    SetUp();
}

TPrintPreviewForm::TPrintPreviewForm(int width, int height, std::vector<PageDrawing> pages)
    : QDialog(nullptr), m_drawings(std::move(pages))
{
    resize(width, height);
    SetUp();
}

void TPrintPreviewForm::SetUp()
{
    setWindowTitle(QStringLiteral("Print Preview"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()).topLeft());

    const double w = this->width();
    const double h = this->height();

    PageImage = new FittedImage(this);
    PageImage->setObjectName(QStringLiteral("PageImage"));
    PageImage->setGeometry(5, 50, std::max(0, int(w - 10)), std::max(0, int(h - 60)));
    PageImage->installEventFilter(this);

    BackBtn = new QPushButton(QStringLiteral("Back"), this);
    BackBtn->setObjectName(QStringLiteral("BackBtn"));
    // Push buttons in a QDialog are auto-default, so Enter would press one of them; this turns
    // that off.
    BackBtn->setAutoDefault(false);
    BackBtn->setGeometry(5, 5, std::max(0, int(w * 0.5 - 10)), 35);
    connect(BackBtn, &QPushButton::clicked, this, &TPrintPreviewForm::BackBtnClick);

    ForwardBtn = new QPushButton(QStringLiteral("Forward"), this);
    ForwardBtn->setObjectName(QStringLiteral("ForwardBtn"));
    ForwardBtn->setAutoDefault(false);
    ForwardBtn->setGeometry(int(w * 0.5 + 5), 5, std::max(0, int(w * 0.5 - 10)), 35);
    connect(ForwardBtn, &QPushButton::clicked, this, &TPrintPreviewForm::ForwardBtnClick);

    setTabOrder(BackBtn, ForwardBtn);
    BackBtn->setFocus();

    if (HasPages()) {
        PageIndex = 0;
        ShowPage();
    }
}

void TPrintPreviewForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TPrintPreviewForm::FormResize()
{
    // A resize event may come before SetUp has created the child widgets.
    if (!PageImage || !BackBtn || !ForwardBtn)
        return;
    const double w = width();
    // At a width of 801 this gives int(390.5) = 390, and the Forward button starts at 405.
    const int buttonWidth = std::max(0, int(w * 0.5 - 10));
    BackBtn->resize(buttonWidth, BackBtn->height());
    ForwardBtn->setGeometry(int(w * 0.5 + 5), ForwardBtn->y(), buttonWidth, ForwardBtn->height());
    // The page area keeps its distances to all four edges.
    PageImage->setGeometry(5, 50, std::max(0, width() - 10), std::max(0, height() - 60));
    if (HasPages())
        DrawShownPage();
}

bool TPrintPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PageImage && event->type() == QEvent::Wheel)
        WheelTurned(static_cast<QWheelEvent *>(event)->angleDelta().y());
    return QDialog::eventFilter(watched, event); // the wheel stays unhandled, as before
}

void TPrintPreviewForm::WheelTurned(int angleDelta)
{
    // A touchpad or a free-spinning wheel sends many small deltas: a page per full notch
    // of 120, or a single swipe would race through the whole invoice. A turn the other
    // way starts afresh.
    if ((angleDelta < 0 && m_wheelAngle > 0) || (angleDelta > 0 && m_wheelAngle < 0))
        m_wheelAngle = 0;
    m_wheelAngle += angleDelta;
    // The remainder is carried over: three deltas of -50 add up to -150, which moves one page
    // forward and leaves -30.
    for (; m_wheelAngle <= -WheelNotch; m_wheelAngle += WheelNotch)
        ForwardBtnClick();
    for (; m_wheelAngle >= WheelNotch; m_wheelAngle -= WheelNotch)
        BackBtnClick();
}

int TPrintPreviewForm::PageCount() const
{
    if (Pages)
        return static_cast<int>(Pages->size());
    return static_cast<int>(m_drawings.size());
}

void TPrintPreviewForm::ShowPage()
{
    if (Pages) {
        PageImage->setImage(Pages->at(static_cast<size_t>(PageIndex)));
    } else {
        // Forgetting the last size forces a repaint; otherwise a new page of equal size would be
        // skipped and the old one would stay visible.
        m_drawnSize = QSize();
        DrawShownPage();
    }
    PageImage->setAccessibleName(QStringLiteral("Page %1 of %2").arg(PageIndex + 1).arg(PageCount()));
}

void TPrintPreviewForm::DrawShownPage()
{
    if (Pages)
        return;
    const PageDrawing &page = m_drawings[static_cast<size_t>(PageIndex)];
    // Fitted in device pixels, so the page stays sharp on scaled screens: a 600x800 area at ratio
    // 1.5 holds 900x1200, and a 6000x9000 page becomes 800x1200.
    const QSize size = page.size.scaled(PageImage->size() * PageImage->devicePixelRatioF(), Qt::KeepAspectRatio);
    // Resizing that leaves the fitted size alone, such as widening when height is the limit, needs
    // no repaint.
    if (size == m_drawnSize && !PageImage->image().isNull())
        return;
    m_drawnSize = size;
    PageImage->setImage(PaintPageAtSize(page, size));
}

void TPrintPreviewForm::BackBtnClick()
{
    if (!HasPages())
        return;
    PageIndex = std::max(0, PageIndex - 1);
    ShowPage();
}

void TPrintPreviewForm::ForwardBtnClick()
{
    if (!HasPages())
        return;
    // Clamped, so going forward on the last page shows it again.
    PageIndex = std::min(PageCount() - 1, PageIndex + 1);
    ShowPage();
}

} // namespace tally
