#pragma once

#include "invoice/user_error.h"

namespace tally {

// A failure of a store or file operation. Its text is the message the user sees.
class StoreError : public UserError
{
public:
    using UserError::UserError;
};

} // namespace tally
