#include "printing/fitted_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

namespace tally {

FittedImage::FittedImage(QWidget *parent) : QWidget(parent) { }

void FittedImage::setImage(const QImage &image)
{
    m_image = image;
    m_scaled = QPixmap();
    update();
}

QRect FittedImage::imageArea() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void FittedImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = imageArea();
    if (!area.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = area.size() * ratio;
        if (m_scaled.size() != pixels) {
            m_scaled = QPixmap::fromImage(m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(area.topLeft(), m_scaled);
    }
    // Only an image that takes the keyboard focus (the logo) can have it.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void FittedImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void FittedImage::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta < 0)
        emit wheelTowardUser();
    else if (delta > 0)
        emit wheelAwayFromUser();
    event->ignore();
}

} // namespace tally
