#pragma once

#include "invoice/invoice_copy.h"

namespace tally {

// The widget-free invoice form under the name the tests and benchmarks know it by.
using PlainInvoiceForm = InvoiceCopy;

} // namespace tally
