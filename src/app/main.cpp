#include "app/app_info.h"
#include "app/main_window.h"
#include "app/qt_prompts.h"
#include "printing/qt_printer.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const tally::CommandLineAnswer answer = tally::AnswerCommandLine(arguments);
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
