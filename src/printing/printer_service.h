#pragma once

#include <QImage>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace tally {

// The rendered pages, page 1 first, each the printer's printable area in printer pixels.
using PageList = std::vector<QImage>;

// A page may reach drawImage in bands of whole rows, each starting on a multiple of this many
// rows of the page; a service that judges a sheet in square tiles uses tiles of this size, so
// that a band's tiles are the page's.
constexpr int SheetTileRows = 32;

// The one printer of the program and its print dialog. Pages are drawn on bitmaps by the
// renderer and reach the device only through drawImage between beginDocument and endDocument.
class PrinterService
{
public:
    virtual ~PrinterService() = default;

    // Vertical resolution in dots per inch: the resolution pages are rendered at.
    virtual int resolution() const = 0;
    // Printable area of the current paper in device pixels, following the orientation.
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    virtual void setPortrait() = 0;
    // The current paper with its unprintable margins; by default a paper of exactly the
    // printable area, or an invalid layout when the printer reports no page.
    virtual QPageLayout paperLayout() const;
    // 1 or more.
    virtual int copies() const = 0;

    // Empty when no printer is selected.
    virtual QString printerName() const = 0;
    virtual QStringList installedPrinters() const = 0;
    virtual void selectPrinter(const QString &name) = 0;

    // Runs the print dialog modally with the number of copies preset; true when the user
    // confirms, and the chosen printer and its settings then become the current printer.
    virtual bool runPrintDialog(int copies) = 0;

    virtual void beginDocument() = 0;
    virtual void newPage() = 0;
    // Draws the page bitmap stretched into the target rectangle of the current sheet. A page may
    // come as several bands, each drawn into its own part of the sheet.
    virtual void drawImage(const QRect &target, const QImage &page) = 0;
    virtual bool aborted() const = 0;
    virtual void endDocument() = 0;
    // Ends a started document without sending it, so the next job can begin.
    virtual void abortDocument() = 0;
};

} // namespace tally
