#pragma once

#include "printing/printer_service.h"

#include <QImage>
#include <QList>
#include <QPrinter>
#include <QRect>
#include <memory>
#include <vector>

class QWidget;

namespace tally {

// The resolution pages are rendered at for a printer that supports these resolutions: the
// highest one not above 600 dpi, or 300 when there is none. Printers often claim 1200 dpi,
// and a page bitmap at 1200 dpi is half a gigabyte.
int RenderResolution(const QList<int> &supported);

// A page bitmap prepared for the device. Text and lines go as one 1-bit image, which keeps
// a sheet small and sharp; the areas holding colour or photographic tones (a logo) go as
// separate full-colour images drawn over it.
struct SheetImages
{
    QImage mono; // Format_Mono, colour table {black, white}, the page's size
    struct Part
    {
        QRect area; // in page pixels
        QImage image; // Format_RGB32, area's size
    };
    std::vector<Part> colourParts;
};
SheetImages SplitSheet(const QImage &page);

// The program's printer: the system's current printer through Qt, or, when no printer is
// installed, a PDF file chosen in the print dialog.
class QtPrinterService : public PrinterService
{
public:
    explicit QtPrinterService(QWidget *dialogParent = nullptr);
    ~QtPrinterService() override;

    int resolution() const override;
    int pageWidth() const override;
    int pageHeight() const override;
    void setPortrait() override;
    QPageLayout paperLayout() const override;
    int copies() const override;

    QString printerName() const override;
    QStringList installedPrinters() const override;
    void selectPrinter(const QString &name) override;

    bool runPrintDialog(int copies) override;

    void beginDocument() override;
    void newPage() override;
    void drawImage(const QRect &target, const QImage &page) override;
    bool aborted() const override;
    void endDocument() override;
    void abortDocument() override;

    // The underlying printer, for settings the service does not expose.
    QPrinter &printer() { return *m_printer; }

protected:
    // Shows the dialog; true when confirmed. Tests replace it to print without a dialog.
    virtual bool execPrintDialog();

private:
    void applyRenderResolution();

    // One page bitmap, or the bands of one, as the sheet receives it.
    struct Drawing
    {
        QRect target;
        QSize size; // of the bitmap, its bands together
        std::vector<QImage> mono; // the bands' 1-bit images, top to bottom
        std::vector<SheetImages::Part> colourParts; // areas in the bitmap's pixels
    };
    using Sheet = std::vector<Drawing>;

    QWidget *m_dialogParent;
    std::unique_ptr<QPrinter> m_printer;
    bool m_pdfOnly = false;
    // Qt cannot take back a job once painting on the printer has begun, so the sheets are
    // collected and handed over only when the document ends; aborting just drops them.
    bool m_documentOpen = false;
    std::vector<Sheet> m_sheets;
};

} // namespace tally
