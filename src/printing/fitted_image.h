#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tally {

// Shows an image scaled to fit, keeping its proportions, centred: the company logo in the
// invoice window and the page in the print preview. Clicks and wheel steps are reported;
// wheel events are not consumed.
//
// Assistive tools see a picture, or a push button whose press action clicks it once the
// image is made pressable.
class FittedImage : public QWidget
{
    Q_OBJECT
public:
    explicit FittedImage(QWidget *parent = nullptr);

    void setPressable(bool pressable) { m_pressable = pressable; }
    bool pressable() const { return m_pressable; }
    // Reports a click, as the mouse and the accessible press action do.
    void click() { emit clicked(); }

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // Where the image is drawn inside the widget.
    QRect imageArea() const;

signals:
    void clicked();
    void wheelTowardUser();
    void wheelAwayFromUser();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QImage m_image;
    // The image at the size last painted: logos and pages are far larger than the widget.
    QPixmap m_scaled;
    bool m_pressable = false;
};

} // namespace tally
