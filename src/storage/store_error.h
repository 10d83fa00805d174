#pragma once

#include <QString>
#include <stdexcept>

namespace tally {

// A failure of a store or file operation. Its text is the message the user sees.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace tally
