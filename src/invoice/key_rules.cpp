/*
 * Decides, key by key, what may be typed into the number cells and the shipping edit. A column
 * first maps to a rule, FilterKey judges one key under that rule against the text already there,
 * and RefusalText words a refusal for the user. Nothing is kept between calls; the caller holds
 * the text and the edited flag.
 */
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

KeyRefusal Judge(KeyRule rule, char16_t code, const QString &text)
{
    if (rule == KeyRule::Any || (code >= u'0' && code <= u'9'))
        return KeyRefusal::None;
    if (code == u'.')
        return text.contains(QLatin1Char('.')) ? KeyRefusal::SecondPoint : KeyRefusal::None;
    // Under Quantity a "$" fails this test and ends as NotAllowed.
    if (code == u'$' && rule == KeyRule::Money)
        return text.contains(QLatin1Char('$')) ? KeyRefusal::SecondDollar : KeyRefusal::None;
    // A "," is nearly always meant as a decimal comma; taken as it is, "12,50" would read as 1250.
    if (code == u',')
        return KeyRefusal::DecimalComma;
    return KeyRefusal::NotAllowed;
}

} // namespace

KeyVerdict FilterKey(KeyRule rule, char16_t code, const QString &currentText, bool &edited, QChar decimalPoint)
{
    if (code <= 23) {
        // Code 0 passes without counting as an edit and comes back as {0, None}, so a refusal is
        // told by the refusal field, not by a zero code.
        if (code != 0)
            edited = true;
        return {code, KeyRefusal::None};
    }
    // Swapped before judging, so the key is also checked against a point already in the text.
    if (rule != KeyRule::Any && decimalPoint != QLatin1Char('.') && code == decimalPoint.unicode())
        code = u'.';
    const KeyRefusal refusal = Judge(rule, code, currentText);
    if (refusal != KeyRefusal::None)
        return {0, refusal};
    edited = true;
    return {code, KeyRefusal::None};
}

QString RefusalText(KeyRule rule, KeyRefusal refusal)
{
    switch (refusal) {
    case KeyRefusal::None:
        break;
    case KeyRefusal::DecimalComma:
        return QStringLiteral("Use \".\" for decimals");
    case KeyRefusal::SecondPoint:
        return QStringLiteral("Only one \".\" in a number");
    case KeyRefusal::SecondDollar:
        return QStringLiteral("Only one \"$\" in an amount");
    case KeyRefusal::NotAllowed:
        return rule == KeyRule::Money ? QStringLiteral("Only digits, \".\" and \"$\" here")
                                      : QStringLiteral("Only digits and \".\" here");
    }
    return QString();
}

} // namespace tally
