/*
 * Builds a store error from its message, converted to UTF-8.
 */
#include "storage/store_error.h"

namespace tally {

StoreError::StoreError(const QString &message) : std::runtime_error(message.toStdString()) { }

} // namespace tally
