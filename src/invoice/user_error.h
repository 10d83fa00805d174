#pragma once

#include <QString>
#include <stdexcept>

namespace tally {

// A failure the user can cause or mend (a file that cannot be read or written, a printer
// that went away). Its text is the message the user sees; the window's error guard shows
// it as it is. Any other exception is a fault of the program and gets a general message.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message) : std::runtime_error(message.toStdString()) { }
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace tally
