#pragma once

#include "invoice/invoice_design.h"
#include "invoice/invoice_form.h"

#include <array>

namespace tally {

// An invoice form without widgets. It starts as a fresh screen shows an invoice; the window
// keeps one to remember what the invoice on screen looked like when it was loaded or saved,
// and tests and benchmarks use it in place of the window.
class InvoiceCopy : public InvoiceForm
{
public:
    InvoiceCopy();

    GridModel &grid(GridField which) override;
    QString text(TextField which) const override { return texts[static_cast<std::size_t>(which)]; }
    void setText(TextField which, const QString &value) override { texts[static_cast<std::size_t>(which)] = value; }
    bool flag(FlagField which) const override { return flags[static_cast<std::size_t>(which)]; }
    void setFlag(FlagField which, bool on) override { flags[static_cast<std::size_t>(which)] = on; }
    int invoiceNumber() const override { return number; }
    void setInvoiceNumber(int value) override { number = value; }

    GridModel items;
    GridModel taxes;
    GridModel totals;
    int number = LowestInvoiceNumber;
    std::array<QString, TextFieldCount> texts;
    std::array<bool, FlagFieldCount> flags {};
};

// Copies everything the form shows but the number, whose change on the window would load
// another invoice.
void CopyInvoice(InvoiceForm &from, InvoiceForm &to);

} // namespace tally
