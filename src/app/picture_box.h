#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tally {

// Shows a picture scaled to fit, keeping its aspect ratio, centred; emits clicked() on a
// left click.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rescale();

    QImage m_picture;
    QPixmap m_scaled;
};

} // namespace tally
