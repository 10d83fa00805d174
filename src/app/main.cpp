#include "app/app_info.h"
#include "app/main_window.h"
#include "app/qt_prompts.h"
#include "printing/qt_printer.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(tally::ProgramName());
    tally::QtPrinterService printer;
    tally::QtPrompts prompts(nullptr);
    tally::TMainForm window(prompts, printer);
    window.show();
    return app.exec();
}
