// Renders a realistic invoice through the fake printer and compares the time with the bare
// cost of the same number of page bitmaps (allocate and fill white), the floor no renderer
// can go below. Then renders the same invoice with a closing comment of one long word (a
// pasted blob without a space, the worst case for wrapping) and compares it with the plain
// invoice.
//
// With --export it instead exports the invoice as a PDF (the layout for a 600 dpi page of
// the printer's paper, drawn as text and lines) and compares the time with rendering the
// same pages as 600 dpi bitmaps; peak memory is read after the exports, before any bitmap.
//
// With --print-peak it prints the invoice at 600 and 1200 dpi through the print job and the
// program's own printer service into a PDF file, and reads the peak resident memory of each
// print; the baseline is the same print the former way, with all pages rendered as whole
// bitmaps before the first is sent, measured in the same run.
//
//   render_bench [--items N] [--dpi D] [--comment LENGTH] [--docs FOLDER]
//   render_bench --export [--items N] [--pdf FILE]
//   render_bench --print-peak [--items N]
//
// --comment 0 leaves the long-comment run out (default 100000 characters).
// --pdf keeps the last exported file.
// --docs writes a one-page and a three-page sample invoice as PNG files instead (150 dpi unless
// --dpi says otherwise).

#include "app/memory_policy.h"
#include "printing/page_canvas.h"
#include "printing/page_renderer.h"
#include "printing/pdf_export.h"
#include "printing/print_job.h"
#include "printing/qt_printer.h"
#include "support/fake_printer.h"
#include "support/peak_memory.h"
#include "support/sample_invoice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace tally;

namespace {

long PeakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Processor time of this thread: what the work costs while other programs share the machine.
qint64 ThreadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs work once and keeps the shorter time in best (nanoseconds; negative before the first run).
template<typename Work> void KeepBestTime(qint64 &best, Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    const qint64 elapsed = timer.nsecsElapsed();
    best = best < 0 ? elapsed : std::min(best, elapsed);
}

QImage SampleLogo()
{
    QImage logo(400, 100, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x6f, 0xb5));
    painter.drawEllipse(QRect(6, 6, 88, 88));
    painter.setBrush(QColor(0xf2, 0xa9, 0x00));
    painter.drawRect(QRect(30, 30, 40, 40));
    painter.setPen(QColor(0x1f, 0x3a, 0x5f));
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(108, 0, 292, 100), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tallyvane"));
    return logo;
}

// The shared sample invoice with the bench's logo: what --docs draws for the README.
TInvoiceDate SampleInvoice(int items)
{
    TInvoiceDate s = test::SampleSnapshot(items);
    s.Logo = SampleLogo();
    return s;
}

void A4At(FakePrinter &printer, int dpi)
{
    printer.dpi = dpi;
    printer.width = qRound(210.0 / 25.4 * dpi);
    printer.height = qRound(297.0 / 25.4 * dpi);
}

int WriteDocs(const QString &folder, int dpi)
{
    FakePrinter printer;
    A4At(printer, dpi);
    QDir().mkpath(folder);
    const PageList one = RenderInvoicePages(SampleInvoice(8), printer);
    if (one.size() != 1 || !one.front().save(folder + QStringLiteral("/invoice-one-page.png")))
        return 1;
    const PageList three = RenderInvoicePages(SampleInvoice(80), printer);
    for (size_t p = 0; p < three.size(); ++p) {
        if (!three[p].save(folder + QStringLiteral("/invoice-three-pages-%1.png").arg(p + 1)))
            return 1;
    }
    std::printf("one-page invoice: %zu page, three-page invoice: %zu pages\n", one.size(), three.size());
    return three.size() == 3 ? 0 : 1;
}

// Export and bitmap rendering take turns, so a busy machine slows both alike; the exports
// come first in each turn, so the peak read after the first one holds no page bitmap.
int BenchExport(const TInvoiceDate &snapshot, int items, const QString &keep)
{
    FakePrinter printer;
    A4At(printer, ExportResolution);
    const QPageLayout paper = ExportPaper(printer);
    const QRect area = paper.paintRectPixels(ExportResolution);
    printer.width = area.width();
    printer.height = area.height();
    const long startMegabytes = PeakMegabytes();

    constexpr int runs = 3;
    qint64 exportBest = -1;
    qint64 renderBest = -1;
    long exportPeak = 0;
    QByteArray pdf;
    size_t pageCount = 0;
    for (int r = 0; r < runs; ++r) {
        KeepBestTime(exportBest, [&] { pdf = RenderInvoicePdf(snapshot, paper); });
        if (r == 0)
            exportPeak = PeakMegabytes();
        KeepBestTime(renderBest, [&] { pageCount = RenderInvoicePages(snapshot, printer).size(); });
    }
    std::printf("items: %d, export at %d dpi, page: %d x %d\n", items, ExportResolution, printer.width, printer.height);
    std::printf("pages: %zu, PDF bytes: %lld, per page: %lld\n", pageCount, static_cast<long long>(pdf.size()),
                static_cast<long long>(pdf.size() / qMax<qsizetype>(1, qsizetype(pageCount))));
    std::printf("export ms: %.1f (best of %d)\n", exportBest / 1e6, runs);
    std::printf("bitmap render ms: %.1f (best of %d)\n", renderBest / 1e6, runs);
    std::printf("export ratio: %.2f\n", double(exportBest) / double(renderBest));
    std::printf("export peak memory MB: %ld (at start %ld)\n", exportPeak, startMegabytes);
    if (!keep.isEmpty()) {
        QFile file(keep);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return 1;
    }
    return 0;
}

// The program's printer service, printing into a PDF file at a resolution of the bench's choosing
// instead of the service's own: what a job at that resolution keeps and sends is all there.
class PdfFilePrinter : public QtPrinterService
{
public:
    PdfFilePrinter(const QString &file, int dpi) : m_dpi(dpi)
    {
        // A4 without margins, as the other runs of this bench.
        printer().setOutputFormat(QPrinter::PdfFormat);
        printer().setPageSize(QPageSize(QPageSize::A4));
        printer().setPageMargins(QMarginsF(0, 0, 0, 0));
        printer().setOutputFileName(file);
    }
    int resolution() const override { return m_dpi; }
    int pageWidth() const override { return paperLayout().paintRectPixels(m_dpi).width(); }
    int pageHeight() const override { return paperLayout().paintRectPixels(m_dpi).height(); }
    void beginDocument() override
    {
        printer().setResolution(m_dpi);
        QtPrinterService::beginDocument();
    }

protected:
    bool execPrintDialog() override { return true; }

private:
    int m_dpi;
};

// The print job as it was: every page rendered as a whole bitmap first, then sent.
void PrintAllPagesAtOnce(const TInvoiceDate &snapshot, PrinterService &printer)
{
    printer.setPortrait();
    if (!printer.runPrintDialog(printer.copies()))
        return;
    const PageList pages = RenderInvoicePages(snapshot, printer);
    printer.beginDocument();
    const QRect pageRect(0, 0, printer.pageWidth(), printer.pageHeight());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        printer.drawImage(pageRect, pages[i]);
    }
    printer.endDocument();
}

struct PrintRun
{
    double peakMegabytes = 0;
    double milliseconds = 0;
    QByteArray pdf; // without its creation date
};

template<typename Print> PrintRun MeasurePrint(Print print, const QString &file)
{
    QFile::remove(file);
    if (!test::ResetPeakResident())
        std::fprintf(stderr, "render_bench: the peak memory cannot be reset here; figures include earlier runs\n");
    QElapsedTimer timer;
    timer.start();
    print();
    PrintRun run;
    run.milliseconds = timer.nsecsElapsed() / 1e6;
    run.peakMegabytes = test::PeakResidentKb() / 1024.0;
    QFile written(file);
    if (written.open(QIODevice::ReadOnly))
        run.pdf = written.readAll();
    const qsizetype date = run.pdf.indexOf("/CreationDate (");
    if (date >= 0)
        run.pdf.remove(date, run.pdf.indexOf(')', date) + 1 - date);
    return run;
}

int BenchPrintPeak(const TInvoiceDate &snapshot, int items)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("print.pdf"));
    std::printf("items: %d, printed into a PDF file through the printer service\n", items);
    std::printf("resident at start MB: %.0f\n", test::ResidentKb() / 1024.0);
    struct Bound
    {
        int dpi;
        double megabytes;
    };
    int different = 0;
    for (const Bound bound : {Bound {600, 150}, Bound {1200, 300}}) {
        PdfFilePrinter printer(file, bound.dpi);
        const double pageMegabytes = double(printer.pageWidth()) * printer.pageHeight() * 4 / (1024.0 * 1024.0);
        const size_t pages = LayOutInvoicePages(snapshot, GeometryOf(printer)).size();
        const PrintRun banded = MeasurePrint([&] { PrintInvoice(snapshot, printer); }, file);
        const PrintRun whole = MeasurePrint([&] { PrintAllPagesAtOnce(snapshot, printer); }, file);
        std::printf("%d dpi: %zu pages of %d x %d (%.0f MB each as a bitmap)\n", bound.dpi, pages, printer.pageWidth(),
                    printer.pageHeight(), pageMegabytes);
        std::printf("  print peak MB: %.0f (bound %.0f), %.0f ms\n", banded.peakMegabytes, bound.megabytes,
                    banded.milliseconds);
        std::printf("  all pages at once peak MB: %.0f, %.0f ms\n", whole.peakMegabytes, whole.milliseconds);
        std::printf("  peak ratio: %.2f\n", banded.peakMegabytes / whole.peakMegabytes);
        std::printf("  PDF: %lld bytes, %s\n", static_cast<long long>(banded.pdf.size()),
                    banded.pdf == whole.pdf ? "the same as all pages at once" : "DIFFERENT from all pages at once");
        different += banded.pdf == whole.pdf && !banded.pdf.isEmpty() ? 0 : 1;
    }
    return different > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    int items = 100;
    int dpi = 0;
    int commentLength = 100000;
    QString docs;
    bool exportPdf = false;
    bool printPeak = false;
    QString keepPdf;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--items") && i + 1 < args.size())
            items = args[++i].toInt();
        else if (args[i] == QLatin1String("--dpi") && i + 1 < args.size())
            dpi = args[++i].toInt();
        else if (args[i] == QLatin1String("--comment") && i + 1 < args.size())
            commentLength = args[++i].toInt();
        else if (args[i] == QLatin1String("--docs") && i + 1 < args.size())
            docs = args[++i];
        else if (args[i] == QLatin1String("--export"))
            exportPdf = true;
        else if (args[i] == QLatin1String("--pdf") && i + 1 < args.size())
            keepPdf = args[++i];
        else if (args[i] == QLatin1String("--print-peak"))
            printPeak = true;
        else {
            std::fprintf(stderr,
                         "usage: render_bench [--items N] [--dpi D] [--comment LENGTH] [--docs FOLDER]\n"
                         "       render_bench --export [--items N] [--pdf FILE]\n"
                         "       render_bench --print-peak [--items N]\n");
            return 2;
        }
    }

    if (!docs.isEmpty())
        return WriteDocs(docs, dpi > 0 ? dpi : 150);
    if (exportPdf)
        return BenchExport(SampleInvoice(std::max(0, items)), items, keepPdf);
    if (printPeak)
        return BenchPrintPeak(SampleInvoice(std::max(0, items)), items);
    if (dpi <= 0)
        dpi = 600;

    FakePrinter printer;
    A4At(printer, dpi);
    const TInvoiceDate snapshot = SampleInvoice(std::max(0, items));
    const long startMegabytes = PeakMegabytes();

    // Render and floor take turns, so a busy machine slows both alike.
    constexpr int runs = 3;
    qint64 renderBest = -1;
    qint64 floorBest = -1;
    size_t pageCount = 0;
    qsizetype pageBytes = 0;
    long renderPeak = 0;
    for (int r = 0; r < runs; ++r) {
        KeepBestTime(renderBest, [&] {
            const PageList pages = RenderInvoicePages(snapshot, printer);
            pageCount = pages.size();
            pageBytes = pages.front().sizeInBytes();
            if (r == 0)
                renderPeak = PeakMegabytes();
        });
        KeepBestTime(floorBest, [&] {
            std::vector<QImage> pages;
            for (size_t p = 0; p < pageCount; ++p) {
                pages.emplace_back(printer.width, printer.height, QImage::Format_RGB32);
                pages.back().fill(Qt::white);
            }
        });
    }

    const double pagesMegabytes = double(pageCount) * double(pageBytes) / (1024.0 * 1024.0);
    std::printf("items: %d, dpi: %d, page: %d x %d\n", items, dpi, printer.width, printer.height);
    std::printf("pages: %zu\n", pageCount);
    std::printf("render ms: %.1f (best of %d)\n", renderBest / 1e6, runs);
    std::printf("floor ms: %.1f (best of %d)\n", floorBest / 1e6, runs);
    std::printf("peak memory MB: %ld (at start %ld, pages %.0f, limit %.0f)\n", renderPeak, startMegabytes,
                pagesMegabytes, pagesMegabytes + 64 + startMegabytes);
    std::printf("ratio: %.2f\n", double(renderBest) / double(floorBest));

    if (commentLength > 0) {
        TInvoiceDate commented = snapshot;
        QString blob;
        blob.reserve(commentLength);
        for (int i = 0; i < commentLength; ++i)
            blob.append(QLatin1Char(char('a' + i % 26)));
        commented.FinalText.append(blob);
        qint64 commentBest = -1;
        size_t commentPages = 0;
        for (int r = 0; r < runs; ++r)
            KeepBestTime(commentBest, [&] { commentPages = RenderInvoicePages(commented, printer).size(); });
        std::printf("long comment: %d characters without a space, pages: %zu\n", commentLength, commentPages);
        std::printf("long comment render ms: %.1f (best of %d)\n", commentBest / 1e6, runs);
        std::printf("long comment ratio to the plain render: %.2f\n", double(commentBest) / double(renderBest));

        // The wrapping alone, in the font and width the page gives the closing comment.
        QImage none;
        GlyphCache glyphs;
        PageCanvas canvas(none, glyphs);
        canvas.setFont(commented.FontName, commented.FontSize * (dpi / 150 + 1), false);
        const int margin = printer.width / 20;
        const int width = (printer.width - margin - 1) - margin - 2 * MeasureTextMetrics(canvas).CharWidth;
        qint64 wrapBest = -1;
        qint64 wrapCpuBest = -1;
        TArrayOfString lines;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            const qint64 cpuStart = ThreadCpuNanoseconds();
            timer.start();
            WrapArrayOfString(canvas, width, commented.FinalText, lines);
            const qint64 elapsed = timer.nsecsElapsed();
            const qint64 cpu = ThreadCpuNanoseconds() - cpuStart;
            wrapBest = wrapBest < 0 ? elapsed : std::min(wrapBest, elapsed);
            wrapCpuBest = wrapCpuBest < 0 ? cpu : std::min(wrapCpuBest, cpu);
        }
        std::printf("long comment wrap ms: %.1f, processor ms: %.1f (best of %d; %lld lines of %d px)\n",
                    wrapBest / 1e6, wrapCpuBest / 1e6, runs, static_cast<long long>(lines.size()), width);
    }
    return 0;
}
