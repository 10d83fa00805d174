#pragma once

#include "invoice/invoice_fields.h"

#include <QString>

namespace tally {

class TJSONConfig;

// Which file a field is read from: the two give different defaults for a missing member.
enum class FieldPlace { Archive, Settings };

// Writes one field of the form under prefix + its member names. A grid is written trimmed to
// its filled rows and then given its full rows back, as the window shows it.
void WriteField(TJSONConfig &store, const QString &prefix, const InvoiceField &field, InvoiceForm &form);

// Reads one field into the form from prefix + its member names, with the place's default for
// a missing member. A tick column read back holds only "1" and "0".
void ReadField(const TJSONConfig &store, const QString &prefix, const InvoiceField &field, InvoiceForm &form,
               FieldPlace place);

} // namespace tally
