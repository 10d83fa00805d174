#pragma once

#include <QChar>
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

// Why a key was refused; None when it was let through.
enum class KeyRefusal {
    None,
    DecimalComma, // a "," or the locale's own decimal key where only "." is read
    SecondPoint, // the text already holds a "."
    SecondDollar, // the text already holds a "$"
    NotAllowed, // a character the rule never takes
};

struct KeyVerdict
{
    char16_t code; // the character to deliver, 0 when the key is refused
    KeyRefusal refusal;
};

// The key filter of the number cells and the shipping edit. Takes the typed character code
// and the whole current text of the cell or edit (caret and selection do not matter); the
// verdict holds the code to deliver, or 0 and the reason when the key is refused. Codes up to
// 23 (backspace, tab, Enter, Ctrl+C, Ctrl+V …) always pass; Ctrl+X (24) and above are judged
// by the rule. Every key that is let through sets `edited`; a refused key leaves it as it was.
//
// Numbers are only ever read with ".", so where the user's locale writes decimals with another
// character (decimalPoint, "," in German), that key in a number cell enters "." instead:
// Quantity, text "12", "," → "." ; text "1.5", "," → refused (SecondPoint).
KeyVerdict FilterKey(KeyRule rule, char16_t code, const QString &currentText, bool &edited,
                     QChar decimalPoint = QLatin1Char('.'));

// The short reason shown beside the control when a key is refused, empty for None.
QString RefusalText(KeyRule rule, KeyRefusal refusal);

} // namespace tally
