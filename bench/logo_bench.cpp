// Reads large PNG logos by the program's logo rule and reports, for each, the time and the
// peak resident memory, against Qt's own reader asked for the same scaled size (the baseline,
// measured in the same run).
//
//   logo_bench [--folder FOLDER]
//
// The pictures are written to FOLDER (a temporary folder unless given): mostly one colour,
// so even 20000 x 20000 pixels take about a megabyte of file.

#include "app/memory_policy.h"
#include "storage/kept_logo.h"
#include "storage/png_scaled_reader.h"
#include "support/peak_memory.h"
#include "support/png_file.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace tally;

namespace {

// The largest resident set since the last reset, in MB; -1 when the kernel does not say.
long PeakMegabytes()
{
    const qint64 kb = test::PeakResidentKb();
    return kb < 0 ? -1 : long(kb / 1024);
}

struct Measure
{
    double seconds = 0;
    long peakMegabytes = 0;
    QSize size;
};

Measure Run(const std::function<QImage()> &read)
{
    test::ResetPeakResident();
    QElapsedTimer timer;
    timer.start();
    const QImage image = read();
    Measure m;
    m.seconds = double(timer.nsecsElapsed()) / 1e9;
    m.peakMegabytes = PeakMegabytes();
    m.size = image.size();
    return m;
}

QString Describe(const Measure &m)
{
    if (m.size.isEmpty())
        return QStringLiteral("refused        %1 s, peak %2 MB").arg(m.seconds, 0, 'f', 2).arg(m.peakMegabytes);
    return QStringLiteral("%1 x %2  %3 s, peak %4 MB")
        .arg(m.size.width())
        .arg(m.size.height())
        .arg(m.seconds, 0, 'f', 2)
        .arg(m.peakMegabytes);
}

} // namespace

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Where to write the pictures."), QStringLiteral("dir")});
    parser.process(app);
    QTemporaryDir temporary;
    const QString folder
        = parser.isSet(QStringLiteral("folder")) ? parser.value(QStringLiteral("folder")) : temporary.path();
    if (!test::ResetPeakResident())
        std::printf("note: the peak cannot be reset here; each figure includes the ones before it\n");
    std::printf("after start-up: peak %ld MB\n", PeakMegabytes());

    struct Case
    {
        int side;
        bool interlaced;
    };
    for (const Case c : {Case {6000, false}, Case {20000, false}, Case {8000, true}}) {
        const QString path = QStringLiteral("%1/poster-%2%3.png").arg(folder).arg(c.side).arg(c.interlaced ? "-i" : "");
        const QByteArray bytes = test::PosterPng(c.side, c.interlaced);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();

        const Measure ours = Run([&] { return ReadPicture(path, "png", LogoLongestSide); });
        const Measure qt = Run([&] {
            QImageReader reader(path, "png");
            reader.setScaledSize(ScaledPictureSize(reader.size(), LogoLongestSide));
            return reader.read();
        });
        std::printf("%d x %d%s, %lld kB of file\n", c.side, c.side, c.interlaced ? " interlaced" : "",
                    qint64(bytes.size() / 1024));
        std::printf("  logo rule (libpng rows): %s\n", qPrintable(Describe(ours)));
        std::printf("  Qt reader, scaled size:  %s\n", qPrintable(Describe(qt)));
        if (!qt.size.isEmpty())
            std::printf("  time ratio logo rule / Qt: %.2f\n", ours.seconds / qt.seconds);
    }
    return 0;
}
