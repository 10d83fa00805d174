#include "printing/printer_service.h"

#include <QPageSize>
#include <algorithm>

namespace tally {

QPageLayout PrinterService::paperLayout() const
{
    const int dpi = resolution();
    if (dpi <= 0 || pageWidth() <= 0 || pageHeight() <= 0)
        return QPageLayout();
    const double width = pageWidth() * 72.0 / dpi;
    const double height = pageHeight() * 72.0 / dpi;
    // Paper sizes are named upright; a page wider than high is that paper turned.
    const QPageSize paper(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Point);
    return QPageLayout(paper, width > height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace tally
