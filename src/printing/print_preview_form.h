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

private:
    void FormResize();
    void ShowPage();
    bool HasPages() const { return Pages && !Pages->empty(); }
};

} // namespace tally
