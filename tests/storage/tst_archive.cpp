/*
 * Saves invoices from an in-memory form into a JSON archive, loads them back, and compares both
 * the file and the form with what is expected. Grids are addressed as column then row, with
 * headings in row 0 of the items and taxes grids; saving cuts the empty rows off the end and then
 * gives the form its full height again. The tests share one temporary folder and one archive path,
 * and the file is removed before each of them, so none depends on another's result. Checks on
 * stored values open a store of their own, so they see what reached the disk and not what the form
 * holds.
 */
#include "storage/archive.h"
#include "storage/json_config.h"
#include "support/peak_memory.h"
#include "support/plain_invoice_form.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;

namespace {

// Reads through a new store each time, so the result comes from the file as it is now. The default
// is an empty string.
QStringList list(const QString &archive, const QString &path)
{
    TJSONConfig store;
    store.setFilename(archive);
    QStringList out;
    store.ReadTextList(path, out, QString());
    return out;
}

// Gives the invoice numbers in the order the file holds them, which the test of saving again
// relies on.
QStringList rootMembers(const QString &archive)
{
    TJSONConfig store;
    store.setFilename(archive);
    QStringList out;
    store.ObjectMemberNames("/", out);
    return out;
}

// Drops the heading in row 0, so index i of the result is grid row i + 1 and a full taxes grid
// gives 20 entries.
QStringList ticks(GridModel &taxes)
{
    QStringList out = taxes.column(2);
    out.removeFirst();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except init and the slots ending in _data, which
// supply the rows for the test of the same name.
class ArchiveTest : public QObject
{
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_archive;

private slots:
    // Qt Test calls this before every test function and again before every data row. On the first
    // run there is no file to remove, so the result of remove is ignored.
    void init()
    {
        m_archive = m_dir.filePath("Projects.json");
        QFile::remove(m_archive);
    }

    // The expected count is the index of the last filled row plus one, so the heading row always
    // counts and gaps are included: rows 1 and 5 give 6, not 3.
    void filledRowCount_data()
    {
        QTest::addColumn<QList<int>>("filledRows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addRow("empty grid") << QList<int>() << QString("x") << 1;
        QTest::addRow("rows 1 to 3") << QList<int>({1, 2, 3}) << QString("x") << 4;
        QTest::addRow("rows 1 and 5") << QList<int>({1, 5}) << QString("x") << 6;
        // Only the exact text "0" is taken as empty, so row 4 is ignored and just the heading is
        // left.
        QTest::addRow("zero counts as empty") << QList<int>({4}) << QString("0") << 1;
        QTest::addRow("0.00 counts as filled") << QList<int>({4}) << QString("0.00") << 5;
        // The leading space makes this differ from "0", so row 100 counts as filled and gives 101.
        QTest::addRow("last row") << QList<int>({100}) << QString(" 0") << 101;
    }
    void filledRowCount()
    {
        QFETCH(QList<int>, filledRows);
        QFETCH(QString, text);
        QFETCH(int, expected);
        PlainInvoiceForm form;
        // Spreads the cells over the four columns, row 5 going to column 1 and row 100 to column
        // 0, so a count that looked at a single column would fail.
        for (int row : filledRows)
            form.items.setCell(row % 4, row, text);
        QCOMPARE(FilledRowCount(form.items), expected);
    }

    void tickHelpers()
    {
        PlainInvoiceForm form;
        form.taxes.setCell(2, 0, "head");
        form.taxes.setCell(2, 1, "1");
        form.taxes.setCell(2, 2, "yes");
        // Only "1" survives as a tick: "yes" and the blank rows all become "0", while the heading
        // in row 0 is left alone.
        NormalizeTaxChecks(form.taxes);
        QCOMPARE(form.taxes.cell(2, 0), QString("head"));
        QCOMPARE(ticks(form.taxes), QStringList({"1"}) + QStringList(19, "0"));
        ClearTaxChecks(form.taxes);
        QCOMPARE(ticks(form.taxes), QStringList(20, "0"));
        QCOMPARE(form.taxes.cell(2, 0), QString("head"));
    }

    // Pins the exact bytes of a formatted archive, so a change in member order, indentation,
    // spacing or line ends fails here.
    void projectsExample()
    {
        PlainInvoiceForm form;
        form.number = 2;
        // The totals grid has no heading row, so its values start at row 0 and all four are
        // stored.
        for (int r = 0; r < 4; ++r)
            form.totals.setCell(1, r, "$0.00");
        SaveInvoice(m_archive, form);
        // With nothing filled in, each grid column is stored as its heading alone. Line ends are
        // CRLF with none after the last brace, while those inside a text are written as escapes.
        const QByteArray expected
            = "{\r\n"
              "  \"2\" : {\r\n"
              "    \"date\" : \"\",\r\n"
              "    \"customer_info\" : \"Customer Name\\r\\nPhone:\\r\\nFax:\\r\\nEmail:\\r\\nAddress:\",\r\n"
              "    \"shipping_info\" : \"Shipping Info.\",\r\n"
              "    \"items\" : {\r\n"
              "      \"item_column\" : [\r\n"
              "        \"Items\"\r\n"
              "      ],\r\n"
              "      \"quantity_column\" : [\r\n"
              "        \"Qty\"\r\n"
              "      ],\r\n"
              "      \"amount_column\" : [\r\n"
              "        \"Amount\"\r\n"
              "      ],\r\n"
              "      \"total_column\" : [\r\n"
              "        \"Total\"\r\n"
              "      ]\r\n"
              "    },\r\n"
              "    \"taxes\" : {\r\n"
              "      \"name\" : [\r\n"
              "        \"Tax\"\r\n"
              "      ],\r\n"
              "      \"percent\" : [\r\n"
              "        \"%\"\r\n"
              "      ],\r\n"
              "      \"check\" : [\r\n"
              "        \"\"\r\n"
              "      ]\r\n"
              "    },\r\n"
              "    \"show_tax_summary\" : true,\r\n"
              "    \"shipping\" : \"0\",\r\n"
              "    \"totals\" : [\r\n"
              "      \"$0.00\",\r\n"
              "      \"$0.00\",\r\n"
              "      \"$0.00\",\r\n"
              "      \"$0.00\"\r\n"
              "    ],\r\n"
              "    \"final_text\" : \"Please make checks payable to Company Name.\"\r\n"
              "  }\r\n"
              "}";
        QCOMPARE(test::ReadFileBytes(m_archive), expected);
    }

    void saveTrimsAndRestoresTheGrids()
    {
        PlainInvoiceForm form;
        form.number = 5;
        form.items.setCell(0, 1, "Widget");
        form.items.setCell(1, 1, "2");
        form.items.setCell(2, 1, "$1.50");
        // Row 5 is the last filled row in any column, so every items list is stored with six
        // entries, rows 0 to 5, and the gaps become empty strings.
        form.items.setCell(3, 5, "$9.00");
        form.items.setCell(1, 6, "0"); // only a zero quantity: not stored, and cleared
        form.taxes.setCell(2, 20, "1"); // a tick alone counts as filled
        form.taxes.setCell(2, 3, "maybe");
        SaveInvoice(m_archive, form);

        QCOMPARE(list(m_archive, "5/items/item_column"), QStringList({"Items", "Widget", "", "", "", ""}));
        QCOMPARE(list(m_archive, "5/items/quantity_column"), QStringList({"Qty", "2", "", "", "", ""}));
        QCOMPARE(list(m_archive, "5/items/total_column"), QStringList({"Total", "", "", "", "", "$9.00"}));
        QCOMPARE(list(m_archive, "5/taxes/check").size(), 21);
        // The file gets the cell's raw text; the ticks are normalized in the form only, where the
        // same cell reads "0" afterwards.
        QCOMPARE(list(m_archive, "5/taxes/check").at(3), QString("maybe"));
        QCOMPARE(form.items.gridRowCount(), 101);
        QCOMPARE(form.items.cell(1, 6), QString());
        QCOMPARE(form.taxes.gridRowCount(), 21);
        QStringList expectedTicks(20, "0");
        // Index 19 is grid row 20, as the heading has been dropped.
        expectedTicks[19] = "1";
        QCOMPARE(ticks(form.taxes), expectedTicks);
    }

    void savingAgainKeepsThePlaceNewNumbersGoLast()
    {
        for (int number : {3, 1, 2})
            test::SaveDatedInvoice(m_archive, number, QString::number(number));
        // Invoice 1 is already in the middle of the file, so replacing it must not move it to the
        // end.
        test::SaveDatedInvoice(m_archive, 1, "1/25/2020");
        QCOMPARE(rootMembers(m_archive), QStringList({"3", "1", "2"}));
        // The slash is escaped in the file, and reading through the store must undo that.
        QVERIFY(test::ReadFileBytes(m_archive).contains("\"date\" : \"1\\/25\\/2020\""));
        TJSONConfig store;
        store.setFilename(m_archive);
        QCOMPARE(store.ReadText("1/date", ""), QString("1/25/2020"));
    }

    void loadShowsTheSavedInvoice()
    {
        PlainInvoiceForm saved;
        saved.number = 9;
        saved.setDateText("3/4/2021");
        saved.setCustomerInfo("Acme\r\nPhone: 1");
        saved.setShippingInfo("Dock 4");
        saved.setFinalText("Thanks");
        saved.setShowTaxSummary(false);
        saved.setShippingText("$5.00");
        saved.items.setCell(0, 1, "Bolt");
        saved.items.setCell(0, 2, "Nut");
        saved.taxes.setCell(0, 1, "GST");
        saved.taxes.setCell(1, 1, "5");
        saved.taxes.setCell(2, 1, "1");
        saved.taxes.setCell(0, 2, "PST");
        saved.totals.setCell(1, 3, "$12.00");
        SaveInvoice(m_archive, saved);

        PlainInvoiceForm shown;
        // Fills every row beforehand, so the load has to clear those past the three entries
        // stored, not just overwrite the first ones.
        for (int r = 1; r <= 100; ++r)
            shown.items.setCell(0, r, "stale");
        shown.taxes.setCell(2, 5, "1");
        // Company info is not part of a saved invoice, so loading must leave it as it is.
        shown.setCompanyInfo("Our company");
        shown.number = 9;
        LoadInvoice(m_archive, shown);
        QCOMPARE(shown.dateText(), saved.dateText());
        QCOMPARE(shown.customerInfo(), saved.customerInfo());
        QCOMPARE(shown.shippingInfo(), saved.shippingInfo());
        QCOMPARE(shown.finalText(), saved.finalText());
        QCOMPARE(shown.showTaxSummary(), false);
        QCOMPARE(shown.shippingText(), saved.shippingText());
        QCOMPARE(shown.items.column(0), QStringList({"Items", "Bolt", "Nut"}) + QStringList(98, QString()));
        QCOMPARE(shown.taxes.column(0), QStringList({"Tax", "GST", "PST"}) + QStringList(18, QString()));
        QCOMPARE(ticks(shown.taxes), QStringList({"1"}) + QStringList(19, "0"));
        QCOMPARE(shown.totals.column(1), QStringList({"", "", "", "$12.00"}));
        QCOMPARE(shown.items.gridRowCount(), 101);
        QCOMPARE(shown.companyInfo(), QString("Our company"));
    }

    // A number never saved (or no archive at all) shows an emptied invoice but keeps the
    // address and comment boxes and the tax names.
    void loadOfANumberNotArchived_data()
    {
        QTest::addColumn<bool>("archiveExists");
        QTest::addRow("missing archive") << false;
        QTest::addRow("other numbers only") << true;
    }
    void loadOfANumberNotArchived()
    {
        QFETCH(bool, archiveExists);
        if (archiveExists)
            test::SaveDatedInvoice(m_archive, 1, "x");
        PlainInvoiceForm form;
        form.number = 77;
        form.setDateText("12/1/2020");
        form.setCustomerInfo("Kept customer");
        form.setShippingInfo("Kept address");
        form.setFinalText("Kept comment");
        form.setShippingText("$3.00");
        form.items.setCell(0, 1, "Item");
        form.taxes.setCell(0, 1, "GST");
        form.taxes.setCell(1, 1, "5");
        form.taxes.setCell(2, 1, "1");
        form.totals.setCell(1, 0, "$1.00");
        LoadInvoice(m_archive, form);
        QCOMPARE(form.dateText(), QString());
        QCOMPARE(form.shippingText(), QString());
        // A new form starts with this on, as the bytes in projectsExample show, so false here was
        // set by the load.
        QCOMPARE(form.showTaxSummary(), false);
        QCOMPARE(form.customerInfo(), QString("Kept customer"));
        QCOMPARE(form.shippingInfo(), QString("Kept address"));
        QCOMPARE(form.finalText(), QString("Kept comment"));
        QCOMPARE(form.items.column(0), QStringList({"Items"}) + QStringList(100, QString()));
        QCOMPARE(form.taxes.cell(0, 1), QString("GST"));
        QCOMPARE(ticks(form.taxes), QStringList(20, "0"));
        QCOMPARE(form.totals.column(1), QStringList(4, QString()));
        // Loading from a missing archive must not create one.
        QCOMPARE(QFile::exists(m_archive), archiveExists);
    }

    void listsLongerThanTheGridAreCut()
    {
        {
            TJSONConfig store;
            store.setFilename(m_archive);
            store.setFormatted(true);
            QStringList names;
            // The first entry lands in row 0, over the heading, so T20 is in row 20, the last one,
            // and T21 to T24 are dropped.
            for (int i = 0; i < 25; ++i)
                names << QString("T%1").arg(i);
            store.WriteTextList("4/taxes/name", names);
            store.Flush();
        }
        PlainInvoiceForm form;
        form.number = 4;
        LoadInvoice(m_archive, form);
        QCOMPARE(form.taxes.gridRowCount(), 21);
        QCOMPARE(form.taxes.cell(0, 20), QString("T20"));
        // No percent list was stored, so that column keeps its heading and its other rows are
        // blank.
        QCOMPARE(form.taxes.column(1), QStringList({"%"}) + QStringList(20, QString()));
    }

    // Entries past the grid's last row are not even read, so a list of millions costs
    // memory by the grid's size rather than the file's.
    void aVeryLongListCostsNoMoreThanTheFile()
    {
        QByteArray text = "{\r\n  \"1\" : {\r\n    \"items\" : {\r\n      \"item_column\" : [\r\n"
                          "        \"Items\",\r\n";
        const QByteArray entry = "        \"Bolt\",\r\n";
        const int entries = 2000000;
        // Each entry is 17 bytes, so the text is about 34 MB. Reserving it at once avoids
        // regrowing the buffer; the 64 spare bytes cover the closing part.
        text.reserve(text.size() + entries * entry.size() + 64);
        for (int i = 0; i < entries; ++i)
            text += entry;
        text += "        \"last\"\r\n      ]\r\n    }\r\n  }\r\n}";
        QVERIFY(test::WriteFileBytes(m_archive, text));

        PlainInvoiceForm form;
        form.number = 1;
        // Must come after the text and the form are built, so that their memory is in the starting
        // figure and only the load's growth is measured.
        QVERIFY(test::ResetPeakResident());
        const qint64 beforeKb = test::PeakResidentKb();
        LoadInvoice(m_archive, form);
        const qint64 grownKb = test::PeakResidentKb() - beforeKb;
        // The peak is in kB and the text size in bytes, hence the factor of 1024. The limit is
        // twice the file, about 68 MB.
        QVERIFY2(grownKb * 1024 <= 2 * text.size(),
                 qPrintable(QString("grew by %1 kB for a %2 kB file").arg(grownKb).arg(text.size() / 1024)));
        QCOMPARE(form.items.column(0), QStringList("Items") + QStringList(100, "Bolt"));
    }

    void failures()
    {
        // Saving where the folder is missing fails after the grids were trimmed and restored,
        // and the re-added tax rows keep their empty tick cells.
        PlainInvoiceForm form;
        form.taxes.setCell(2, 1, "1");
        const QString nowhere = m_dir.filePath("missing/Projects.json");
        try {
            SaveInvoice(nowhere, form);
            QFAIL("no error");
        } catch (const StoreError &e) {
            QCOMPARE(e.message(), QString("Unable to create file \"%1\"").arg(nowhere));
        }
        QCOMPARE(form.taxes.cell(2, 1), QString("1"));
        // Blank and not "0", unlike after a save that succeeds: the ticks are normalized only once
        // the write has gone through.
        QCOMPARE(form.taxes.cell(2, 2), QString());

        // Loading a damaged archive has only cleared the ticks.
        QFile f(m_archive);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"1\": ");
        f.close();
        form.setDateText("kept");
        try {
            LoadInvoice(m_archive, form);
            QFAIL("no error");
        } catch (const StoreError &e) {
            // The text is six characters long and positions count from 1, so its end is reported
            // as position 7.
            QCOMPARE(e.message(), QString("Error at line 1, Pos 7:Unexpected EOF encountered."));
        }
        QCOMPARE(form.dateText(), QString("kept"));
        QCOMPARE(form.taxes.cell(2, 1), QString("0"));
        try {
            SaveInvoice(m_archive, form);
            QFAIL("no error");
        } catch (const StoreError &) {
        }
        // Saving has to read the archive first, so a damaged file makes it fail and the bytes on
        // disk stay as they were.
        QCOMPARE(test::ReadFileBytes(m_archive), QByteArray("{\"1\": "));
    }
};

TV_TEST_MAIN(ArchiveTest)
#include "tst_archive.moc"
