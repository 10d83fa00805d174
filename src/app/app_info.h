#pragma once

#include <QIcon>
#include <QString>

namespace tally {

// The program name: window caption, application title and configuration folder name.
QString ProgramName();

// The description shown in the About window: two lines joined by CR LF.
QString ProgramDescription();

// The maker's web site as shown in the About window, and the address a click on it opens.
QString WebSiteAddress();
QString WebSiteUrl();

// The window icon: a sheet with text lines and a total, drawn rather than loaded.
QIcon ProgramIcon();

} // namespace tally
