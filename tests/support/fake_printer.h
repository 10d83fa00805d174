#pragma once

#include "printing/printer_service.h"

namespace tally {

// A printer for tests and benchmarks: reports what it is given and records every
// document operation in order ("begin", "draw WxH@x,y,w,h", "newpage", "end", "abort").
class FakePrinter : public PrinterService
{
public:
    int resolution() const override { return dpi; }
    int pageWidth() const override { return width; }
    int pageHeight() const override { return height; }
    void setPortrait() override { log << QStringLiteral("portrait"); }
    int copies() const override { return copyCount; }
    QString printerName() const override { return name; }
    QStringList installedPrinters() const override { return installed; }
    void selectPrinter(const QString &printer) override;
    bool runPrintDialog(int copiesPreset) override;
    void beginDocument() override;
    void newPage() override;
    void drawImage(const QRect &target, const QImage &page) override;
    bool aborted() const override { return isAborted; }
    void endDocument() override;
    void abortDocument() override;

    int dpi = 600;
    int width = 4961;
    int height = 7016;
    int copyCount = 1;
    QString name;
    QStringList installed;
    // What the next print dialog answers; when confirmed, dialogResolution/dialogWidth/
    // dialogHeight (when set) become the current printer's.
    bool dialogAnswer = true;
    int dialogResolution = 0;
    int dialogWidth = 0;
    int dialogHeight = 0;
    int dialogCopiesSeen = 0;
    // When set, selecting a printer throws this, as a printer the system lists but cannot open.
    QString selectRefusal;
    // Makes drawImage throw, as a failing driver would.
    bool failOnDraw = false;
    // Makes the printer report the job as aborted once a page is drawn, as when the user
    // cancels the job in the print service.
    bool abortOnDraw = false;
    bool isAborted = false;
    bool documentOpen = false;
    QStringList log;
    std::vector<QImage> sheets;
};

} // namespace tally
