#pragma once

#include "printing/fitted_image.h"
#include "printing/printer_service.h"

#include <QDialog>

class QPushButton;

namespace tally {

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
    FittedImage *PageImage = nullptr;
    const PageList *Pages;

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
    void ShowPage();
    bool HasPages() const { return Pages && !Pages->empty(); }

    int m_wheelAngle = 0; // turned since the last page step
};

} // namespace tally
