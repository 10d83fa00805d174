#pragma once

#include "app/headless_jobs.h"

#include <QIcon>
#include <QString>
#include <QStringList>

namespace tally {

// The program name: window caption, application title and configuration folder name.
QString ProgramName();

// The version, as the package, --version and the About window give it: "2020.2.1".
QString ProgramVersion();

// The description shown in the About window: two lines joined by CR LF.
QString ProgramDescription();

// The maker's web site as shown in the About window, and the address a click on it opens.
QString WebSiteAddress();
QString WebSiteUrl();

// The desktop entry's name without ".desktop", which lets the desktop match the window to it.
QString DesktopFileName();

// The program's icon in every size the desktop's icon theme gets, compiled in.
QIcon ProgramIcon();

// The configuration folder, ending with "/": the program's folder in the user's data folder.
QString DefaultConfigFolder();

// What the command line asks for: the window, which no option changes; --help or --version;
// or a report or export run without a window. Anything else is refused with one line, before
// any window.
struct CommandLineAnswer
{
    bool startProgram = true;
    bool runJob = false; // run job instead of the window
    HeadlessJob job;
    int exitCode = 0; // when not starting
    QString output; // for standard output
    QString error; // for standard error
};

// arguments: the command line without the program itself.
CommandLineAnswer AnswerCommandLine(const QStringList &arguments);

} // namespace tally
