#include "app/app_info.h"
#include "app/main_window.h"
#include "app/memory_policy.h"
#include "app/qt_prompts.h"
#include "printing/qt_printer.h"

#include <QApplication>
#include <QDate>
#include <cstdio>

namespace {

// A report or an export runs without a window, and so without a display: it needs the fonts of
// a GUI application for a PDF and nothing of a screen.
int RunJob(const tally::HeadlessJob &job, char *program)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, &program);
    QGuiApplication::setApplicationName(tally::ProgramName());
    QString notes;
    QString error;
    const int exitCode = tally::RunHeadlessJob(job, tally::DefaultConfigFolder(), QDate::currentDate(), notes, error);
    std::fputs(notes.toLocal8Bit().constData(), stderr);
    if (!error.isEmpty())
        std::fprintf(stderr, "tallyvane: %s\n", error.toLocal8Bit().constData());
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    tally::SetMemoryThresholds();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const tally::CommandLineAnswer answer = tally::AnswerCommandLine(arguments);
    if (answer.runJob)
        return RunJob(answer.job, argv[0]);
    if (!answer.startProgram) {
        std::fputs(answer.output.toLocal8Bit().constData(), stdout);
        std::fputs(answer.error.toLocal8Bit().constData(), stderr);
        return answer.exitCode;
    }

    // Qt would read options of its own (-platform, -style, -session …) from the arguments it
    // gets; it gets none, so nothing on the command line changes what the program does.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(tally::ProgramName());
    QApplication::setApplicationVersion(tally::ProgramVersion());
    QApplication::setDesktopFileName(tally::DesktopFileName());
    QApplication::setWindowIcon(tally::ProgramIcon());
    tally::QtPrinterService printer;
    tally::QtPrompts prompts(nullptr);
    tally::TMainForm window(prompts, printer);
    prompts.setParentWindow(&window);
    window.show();
    return app.exec();
}
