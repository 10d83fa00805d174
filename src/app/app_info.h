#pragma once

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

// What the command line asks for. The program has no options that change what it does: it
// answers --help and --version and refuses anything else with one line, before any window.
struct CommandLineAnswer
{
    bool startProgram = true;
    int exitCode = 0; // when not starting
    QString output; // for standard output
    QString error; // for standard error
};

// arguments: the command line without the program itself.
CommandLineAnswer AnswerCommandLine(const QStringList &arguments);

} // namespace tally
