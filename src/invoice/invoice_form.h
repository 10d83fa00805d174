#pragma once

#include "invoice/grid_model.h"
#include "invoice/invoice_design.h"

#include <QString>

namespace tally {

// What the archive, the settings and the print snapshot see of the invoice window.
// The window implements it over its widgets; tests use a plain one.
// Multi-line texts travel with their lines joined by CR LF, as they are stored.
class InvoiceForm
{
public:
    virtual ~InvoiceForm() = default;

    virtual GridModel &itemsGrid() = 0;
    virtual GridModel &taxGrid() = 0;
    virtual GridModel &totalGrid() = 0;

    virtual int invoiceNumber() const = 0;
    // In the window this is a change of the number box: a different value loads that invoice.
    virtual void setInvoiceNumber(int number) = 0;

    virtual QString dateText() const = 0;
    virtual void setDateText(const QString &text) = 0;
    virtual QString companyInfo() const = 0;
    virtual void setCompanyInfo(const QString &text) = 0;
    virtual QString customerInfo() const = 0;
    virtual void setCustomerInfo(const QString &text) = 0;
    virtual QString shippingInfo() const = 0;
    virtual void setShippingInfo(const QString &text) = 0;
    virtual QString finalText() const = 0;
    virtual void setFinalText(const QString &text) = 0;
    virtual bool showTaxSummary() const = 0;
    virtual void setShowTaxSummary(bool on) = 0;
    virtual QString shippingText() const = 0;
    virtual void setShippingText(const QString &text) = 0;
};

} // namespace tally
