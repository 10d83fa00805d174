#pragma once

namespace tally {

// The answer to a Yes/No/Cancel question. Closing a window with its close box is Cancel.
enum class Answer { Yes, No, Cancel };

} // namespace tally
