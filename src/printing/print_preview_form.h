#pragma once

#include "printing/printer_service.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QPushButton;

namespace tally {

// Shows one page scaled to fit, keeping its proportions, centred. Wheel steps are reported,
// not consumed.
class PageImageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageImageView(QWidget *parent = nullptr);

    void setPage(const QImage &page);
    const QImage &page() const { return m_page; }
    // Where the page is drawn inside the view.
    QRect pageArea() const;

signals:
    void wheelTowardUser();
    void wheelAwayFromUser();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QImage m_page;
    QPixmap m_scaled; // the page at the size last painted; pages are far larger than the view
};

// The print preview: the pages of one invoice, one at a time, with Back and Forward.
class TPrintPreviewForm : public QDialog
{
    Q_OBJECT
public:
    // The pages are not owned and must outlive the window.
    TPrintPreviewForm(int width, int height, const PageList *pages);

    int PageIndex = 0;
    QPushButton *BackBtn = nullptr;
    QPushButton *ForwardBtn = nullptr;
    PageImageView *PageImage = nullptr;
    const PageList *Pages;

    void BackBtnClick();
    void ForwardBtnClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormResize();
    void ShowPage();
    bool HasPages() const { return Pages && !Pages->empty(); }
};

} // namespace tally
