/*
 * Draws a picture from a pixmap that rescale() prepares whenever the picture or the widget's size
 * changes; painting only centres it.
 */
#include "app/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace tally {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    rescale();
    update();
}

void PictureBox::rescale()
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0) {
        m_scaled = QPixmap();
        return;
    }
    // Scaled once per size change rather than on every paint: a logo may be large.
    m_scaled = QPixmap::fromImage(
        m_picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // At a ratio of 2, a 100 × 50 widget gets a pixmap fitted to 200 × 100 device pixels; this
    // makes it draw at 100 × 50, still sharp.
    m_scaled.setDevicePixelRatio(devicePixelRatioF());
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_scaled.isNull())
        return;
    QPainter painter(this);
    const QSize shown = m_scaled.deviceIndependentSize().toSize();
    painter.drawPixmap((width() - shown.width()) / 2, (height() - shown.height()) / 2, m_scaled);
}

void PictureBox::resizeEvent(QResizeEvent *)
{
    rescale();
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the widget cancels the click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace tally
