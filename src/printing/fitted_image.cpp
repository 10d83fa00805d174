/*
 * Draws an image fitted and centred in a widget, reports clicks and wheel steps as signals, and
 * tells assistive tools whether it can be pressed. Painting goes through imageArea and a scaled
 * copy, kept until the image or its size in pixels changes. The mouse and the accessible press end
 * in the same clicked signal.
 */
#include "printing/fitted_image.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

namespace tally {

namespace {

class FittedImageAccessible : public QAccessibleWidget
{
public:
    explicit FittedImageAccessible(FittedImage *image) : QAccessibleWidget(image, QAccessible::Graphic) { }

    QAccessible::Role role() const override
    {
        // Looked up on each call, so a later setPressable changes the role as well.
        return image()->pressable() ? QAccessible::Button : QAccessible::Graphic;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (image()->pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && image()->pressable())
            image()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    FittedImage *image() const { return static_cast<FittedImage *>(widget()); }
};

QAccessibleInterface *FittedImageAccessibleFactory(const QString &, QObject *object)
{
    auto *image = qobject_cast<FittedImage *>(object);
    // Null lets Qt go on to other factories for this object.
    return image ? new FittedImageAccessible(image) : nullptr;
}

} // namespace

FittedImage::FittedImage(QWidget *parent) : QWidget(parent)
{
    // Qt asks its factories for an object's interface the first time a tool looks at it; the
    // factory is installed once, before any image can be asked about.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(FittedImageAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void FittedImage::setImage(const QImage &image)
{
    m_image = image;
    // The old copy must go: paintEvent compares sizes only, so a new image of the same size would
    // still show the old one.
    m_scaled = QPixmap();
    update();
}

QRect FittedImage::imageArea() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    // A 400 × 200 image in a 300 × 300 widget becomes 300 × 150 at (0, 75).
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void FittedImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = imageArea();
    if (!area.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        // Device pixels keep the image sharp: an area of 300 × 150 at ratio 2 needs 600 × 300.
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
    // Letting go outside the widget cancels the click.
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
    // Wheel events arrive accepted; ignoring them passes them on to the parent widget.
    event->ignore();
}

} // namespace tally
