#pragma once

#include "invoice/user_error.h"

namespace tally {

// A failure of a store or file operation. Its text is the message the user sees.
class StoreError : public UserError
{
public:
    using UserError::UserError;
};

// The store's message with the file it is about on a first line, so that every error that
// comes from a file names it. Only a syntax error ("Error at line ...") names no file of its
// own; the others already name the file they are about, which may be another one (a backup).
inline QString NamingFile(const QString &path, const QString &message)
{
    if (!message.startsWith(QLatin1String("Error at line")))
        return message;
    return path + QLatin1Char('\n') + message;
}

// Runs work on one file; a store error it raises comes out naming that file.
template<typename Work> auto OnFile(const QString &path, Work work)
{
    try {
        return work();
    } catch (const StoreError &error) {
        throw StoreError(NamingFile(path, error.message()));
    }
}

} // namespace tally
