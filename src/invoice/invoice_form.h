#pragma once

#include "invoice/grid_model.h"
#include "invoice/invoice_design.h"

#include <QString>

namespace tally {

// The parts of an invoice besides its number. The field table (invoice_fields.h) says how
// each is stored; a form only holds them.
enum class TextField { Date, CompanyInfo, CustomerInfo, ShippingInfo, Shipping, FinalText };
enum class FlagField { ShowTaxSummary };
enum class GridField { Items, Taxes, Totals };
constexpr int TextFieldCount = static_cast<int>(TextField::FinalText) + 1;
constexpr int FlagFieldCount = static_cast<int>(FlagField::ShowTaxSummary) + 1;

// What the archive, the settings and the print snapshot see of the invoice window.
// The window implements it over its widgets; tests use a plain one.
// Multi-line texts travel with their lines joined by CR LF, as they are stored.
class InvoiceForm
{
public:
    virtual ~InvoiceForm() = default;

    virtual GridModel &grid(GridField which) = 0;
    virtual QString text(TextField which) const = 0;
    virtual void setText(TextField which, const QString &text) = 0;
    virtual bool flag(FlagField which) const = 0;
    virtual void setFlag(FlagField which, bool on) = 0;

    virtual int invoiceNumber() const = 0;
    // In the window this is a change of the number box: a different value loads that invoice.
    virtual void setInvoiceNumber(int number) = 0;

    GridModel &itemsGrid() { return grid(GridField::Items); }
    GridModel &taxGrid() { return grid(GridField::Taxes); }
    GridModel &totalGrid() { return grid(GridField::Totals); }
    QString dateText() const { return text(TextField::Date); }
    void setDateText(const QString &value) { setText(TextField::Date, value); }
    QString companyInfo() const { return text(TextField::CompanyInfo); }
    void setCompanyInfo(const QString &value) { setText(TextField::CompanyInfo, value); }
    QString customerInfo() const { return text(TextField::CustomerInfo); }
    void setCustomerInfo(const QString &value) { setText(TextField::CustomerInfo, value); }
    QString shippingInfo() const { return text(TextField::ShippingInfo); }
    void setShippingInfo(const QString &value) { setText(TextField::ShippingInfo, value); }
    QString finalText() const { return text(TextField::FinalText); }
    void setFinalText(const QString &value) { setText(TextField::FinalText, value); }
    QString shippingText() const { return text(TextField::Shipping); }
    void setShippingText(const QString &value) { setText(TextField::Shipping, value); }
    bool showTaxSummary() const { return flag(FlagField::ShowTaxSummary); }
    void setShowTaxSummary(bool on) { setFlag(FlagField::ShowTaxSummary, on); }
};

} // namespace tally
