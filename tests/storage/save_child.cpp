// Saves invoice 7 of an archive over and over, its date alternating between "A" and "B",
// until it is killed. Says "ready" once before the first save.

#include "storage/archive.h"
#include "support/plain_invoice_form.h"

#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    const QString archive = QString::fromLocal8Bit(argv[1]);
    std::printf("ready\n");
    std::fflush(stdout);
    for (unsigned i = 0;; ++i) {
        tally::PlainInvoiceForm form;
        form.number = 7;
        form.setDateText(i % 2 ? QStringLiteral("B") : QStringLiteral("A"));
        try {
            tally::SaveInvoice(archive, form);
        } catch (...) {
            return 1;
        }
    }
}
