#pragma once

#include "invoice/invoice_design.h"
#include "invoice/invoice_form.h"

namespace tally {

// An invoice form without widgets. It starts with the window's design-time content; the
// window keeps one to remember what the invoice on screen looked like when it was loaded
// or saved, and tests and benchmarks use it in place of the window.
class InvoiceCopy : public InvoiceForm
{
public:
    InvoiceCopy();

    GridModel &itemsGrid() override { return items; }
    GridModel &taxGrid() override { return taxes; }
    GridModel &totalGrid() override { return totals; }
    int invoiceNumber() const override { return number; }
    void setInvoiceNumber(int value) override { number = value; }
    QString dateText() const override { return date; }
    void setDateText(const QString &text) override { date = text; }
    QString companyInfo() const override { return company; }
    void setCompanyInfo(const QString &text) override { company = text; }
    QString customerInfo() const override { return customer; }
    void setCustomerInfo(const QString &text) override { customer = text; }
    QString shippingInfo() const override { return shippingAddress; }
    void setShippingInfo(const QString &text) override { shippingAddress = text; }
    QString finalText() const override { return comment; }
    void setFinalText(const QString &text) override { comment = text; }
    bool showTaxSummary() const override { return taxSummary; }
    void setShowTaxSummary(bool on) override { taxSummary = on; }
    QString shippingText() const override { return shipping; }
    void setShippingText(const QString &text) override { shipping = text; }

    GridModel items;
    GridModel taxes;
    GridModel totals;
    int number = 1;
    QString date;
    QString company;
    QString customer;
    QString shippingAddress;
    QString comment;
    bool taxSummary = true;
    QString shipping;
};

// Copies everything the form shows but the number, whose change on the window would load
// another invoice.
void CopyInvoice(InvoiceForm &from, InvoiceForm &to);

} // namespace tally
