#include "invoice/key_rules.h"

namespace tally {

KeyRule ItemsGridRule(int col)
{
    switch (col) {
    case 1:
        return KeyRule::Quantity;
    case 2:
        return KeyRule::Money;
    default:
        return KeyRule::Any;
    }
}

KeyRule TaxGridRule(int col)
{
    return col == 1 ? KeyRule::Quantity : KeyRule::Any;
}

KeyRule ShippingEditRule()
{
    return KeyRule::Money;
}

namespace {

bool Allowed(KeyRule rule, char16_t code, const QString &text)
{
    if (rule == KeyRule::Any)
        return true;
    if (code >= u'0' && code <= u'9')
        return true;
    if (code == u'.')
        return !text.contains(QLatin1Char('.'));
    if (code == u'$' && rule == KeyRule::Money)
        return !text.contains(QLatin1Char('$'));
    return false;
}

} // namespace

char16_t FilterKey(KeyRule rule, char16_t code, const QString &currentText, bool &edited)
{
    if (code > 23 && !Allowed(rule, code, currentText))
        code = 0;
    if (code != 0)
        edited = true;
    return code;
}

} // namespace tally
