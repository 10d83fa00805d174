#pragma once

#include <QString>

namespace tally {

// What a control, or a grid column, lets the user type.
enum class KeyRule {
    Any, // every character
    Quantity, // digits and one "."
    Money, // digits, one "." and one "$" anywhere
};

KeyRule ItemsGridRule(int col);
KeyRule TaxGridRule(int col);
KeyRule ShippingEditRule();

// The key filter of the number cells and the shipping edit. Takes the typed character code
// and the whole current text of the cell or edit (caret and selection do not matter); returns
// the code to deliver, or 0 when the key is refused. Codes up to 23 (backspace, tab, Enter,
// Ctrl+C, Ctrl+V …) always pass; Ctrl+X (24) and above are judged by the rule. Every key that
// is let through sets `edited`; a refused key leaves it as it was.
char16_t FilterKey(KeyRule rule, char16_t code, const QString &currentText, bool &edited);

} // namespace tally
