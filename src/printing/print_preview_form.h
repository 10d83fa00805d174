#pragma once

#include "printing/fitted_image.h"
#include "printing/page_drawing.h"
#include "printing/printer_service.h"

#include <QDialog>
#include <vector>

class QPushButton;

namespace tally {

// The print preview: the pages of one invoice, one at a time, with Back and Forward.
class TPrintPreviewForm : public QDialog
{
    Q_OBJECT
public:
    // The pages are not owned and must outlive the window.
    TPrintPreviewForm(int width, int height, const PageList *pages);
    // Laid-out pages: the one on show is drawn at the size it is shown at, and again when that
    // size changes, so the window never holds a page at the printer's resolution.
    TPrintPreviewForm(int width, int height, std::vector<PageDrawing> pages);

    int PageIndex = 0;
    int PageCount() const;
    QPushButton *BackBtn = nullptr;
    QPushButton *ForwardBtn = nullptr;
    FittedImage *PageImage = nullptr;
    const PageList *Pages = nullptr; // null for laid-out pages

    void BackBtnClick();
    void ForwardBtnClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The angle of one notch of a mouse wheel, in eighths of a degree.
    static constexpr int WheelNotch = 120;

    void FormResize();
    // Rolled toward the user (negative) pages forward, away from the user back.
    void WheelTurned(int angleDelta);
    void SetUp();
    void ShowPage();
    bool HasPages() const { return PageCount() > 0; }
    // The page on show drawn for the page area's size; nothing when it is already.
    void DrawShownPage();

    int m_wheelAngle = 0; // turned since the last page step
    std::vector<PageDrawing> m_drawings;
    QSize m_drawnSize; // of the page on show, in device pixels; empty when none is drawn
};

} // namespace tally
