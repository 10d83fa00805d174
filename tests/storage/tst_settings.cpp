/*
 * Passes the invoice screen, the printer font and the printer name through SaveSettings and back
 * through RestoreLastState or LoadSettings, and compares what returns, down to the raw bytes of
 * Settings.json. WindowLikeForm brings in a second source of data: when the restored number
 * differs from its own, it loads the archived invoice, so the tests can tell which values come
 * from the archive and which from the settings. The file paths are built from m_folder, which init
 * points at a new temporary folder before each test and each data row.
 */
#include "storage/archive.h"
#include "storage/json_config.h"
#include "storage/settings.h"
#include "storage/store_error.h"
#include "support/plain_invoice_form.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;

namespace {

// Like the window: a different number in the number box shows the invoice archived under it.
class WindowLikeForm : public PlainInvoiceForm
{
public:
    explicit WindowLikeForm(const QString &archiveFile) : m_archiveFile(archiveFile) { }

    void setInvoiceNumber(int value) override
    {
        // The restore test relies on this early return: restoring number 1 into a new form must
        // leave archiveLoads at 0, while restoring 7 must raise it to 1.
        if (value == number)
            return;
        // The number is stored before the load, so the form already carries the new value while
        // LoadInvoice fills it.
        number = value;
        ++archiveLoads;
        LoadInvoice(m_archiveFile, *this);
    }

    int archiveLoads = 0;

private:
    QString m_archiveFile;
};

// The settings a first run writes when it is closed at once, byte for byte.
QByteArray FirstRunSettings()
{
    return test::ReadFileBytes(QStringLiteral(TALLYVANE_TEST_DATA "/settings-first-run.json"));
}

// Everything on screen differs from the defaults.
void FillScreen(PlainInvoiceForm &form, int number)
{
    // Assigned directly, not through setInvoiceNumber, so that filling a WindowLikeForm neither
    // reads the archive nor counts as a load.
    form.number = number;
    form.setDateText("1/25/2020");
    form.setCompanyInfo("My Company\r\nMain Street");
    form.setCustomerInfo("Screen customer");
    form.setShippingInfo("Screen address");
    const QStringList row1 {"Widget", "2", "$1.50", "$3.00"};
    // setCell takes the column first, then the row. Row 0 of the items and taxes grids holds the
    // headings, so data starts at row 1.
    for (int c = 0; c < 4; ++c)
        form.items.setCell(c, 1, row1.at(c));
    // A lone zero quantity in an otherwise untouched row: the restore test expects it to come back
    // as an empty cell.
    form.items.setCell(1, 2, "0");
    form.taxes.setCell(0, 1, "GST");
    form.taxes.setCell(1, 1, "5");
    form.taxes.setCell(2, 1, "1");
    form.taxes.setCell(0, 2, "PST");
    form.taxes.setCell(1, 2, "7");
    // Unlike the zero quantity above, this "0" must still read "0" after a restore.
    form.taxes.setCell(2, 2, "0");
    form.setShowTaxSummary(false);
    form.setShippingText("$4.00");
    const QStringList totals {"$3.00", "$0.15", "$4.00", "$7.15"};
    // The totals grid has no heading row, so its four values start at row 0, in column 1.
    for (int r = 0; r < 4; ++r)
        form.totals.setCell(1, r, totals.at(r));
    form.setFinalText("Screen comment");
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that init can replace it; the old directory is deleted from disk when its
    // object goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Ends with a slash, because the file names are appended to it without a separator.
    QString m_folder;

    QString settingsFile() const { return m_folder + "Settings.json"; }
    QString archiveFile() const { return m_folder + "Projects.json"; }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // A failed check here fails the test before its body runs, so no test works with an
        // unusable folder.
        QVERIFY(m_dir->isValid());
        m_folder = m_dir->path() + "/Tallyvane/";
        QVERIFY(QDir().mkdir(m_folder));
    }

    // Without the folder, loading returns false and leaves form, font and printer as they were,
    // and saving neither throws nor creates the folder.
    void missingFolderChangesNothing()
    {
        const QString folder = m_dir->path() + "/absent/";
        PlainInvoiceForm form;
        FillScreen(form, 7);
        PrinterFont font {"Serif", 10, 3};
        QString printer = "Office";
        QVERIFY(!LoadSettings(folder, form, font, printer));
        QCOMPARE(form.dateText(), QString("1/25/2020"));
        QCOMPARE(form.items.cell(0, 1), QString("Widget"));
        QCOMPARE(font.name, QString("Serif"));
        QCOMPARE(printer, QString("Office"));

        SaveSettings(folder, form, font, printer);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The form, font and printer start with other values, so the checks show that a restore
    // without a settings file overwrites them with the defaults instead of leaving them alone.
    void firstRunGivesTheDefaults()
    {
        PlainInvoiceForm form;
        FillScreen(form, 1);
        PrinterFont font {"Serif", 10, 3};
        QString printer = "Office";
        QVERIFY(RestoreLastState(m_folder, form, font, printer));

        QCOMPARE(form.number, 1);
        QCOMPARE(form.dateText(), QString());
        QCOMPARE(form.companyInfo(), QString("Company Name\r\nPhone:\r\nFax:\r\nEmail:\r\nWebsite:\r\nAddress:"));
        QCOMPARE(form.customerInfo(), QString("Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:"));
        QCOMPARE(form.shippingInfo(), QString("Shipping Info."));
        // One heading row plus MaxItems rows for items. The taxes grid below follows the same
        // pattern: 21 rows are one heading and 20 taxes.
        QCOMPARE(form.items.gridRowCount(), MaxItems + 1);
        QCOMPARE(form.items.column(0).mid(0, 2), QStringList({"Items", ""}));
        QCOMPARE(form.items.column(1).mid(0, 3), QStringList({"Qty", "", ""}));
        QCOMPARE(form.items.cell(2, 0), QString("Amount"));
        QCOMPARE(form.items.cell(3, 0), QString("Total"));
        QCOMPARE(form.taxes.gridRowCount(), 21);
        QCOMPARE(form.taxes.cell(0, 0), QString("Tax"));
        QCOMPARE(form.taxes.cell(1, 0), QString("%"));
        QCOMPARE(form.taxes.cell(0, 1), QString());
        // Starts at 1 to leave out the heading; each of the 20 tax rows must hold "0" in the third
        // column, not an empty text.
        for (int r = 1; r < 21; ++r)
            QCOMPARE(form.taxes.cell(2, r), QString("0"));
        QVERIFY(form.showTaxSummary());
        QCOMPARE(form.shippingText(), QString("$0.00"));
        QCOMPARE(form.totals.column(1), QStringList({"", "", "", ""}));
        QCOMPARE(form.finalText(), QString("Please make checks payable to Company Name."));
        QCOMPARE(font.name, QString("Sans"));
        QCOMPARE(font.size, 12);
        QCOMPARE(font.style, 0);
        QCOMPARE(printer, QString());
        // Restoring only reads: the file first appears when settings are saved.
        QVERIFY(!QFileInfo::exists(settingsFile()));
    }

    void firstRunClosedAtOnceWritesTheDefaults()
    {
        PlainInvoiceForm form;
        PrinterFont font;
        QString printer;
        QVERIFY(RestoreLastState(m_folder, form, font, printer));
        // The null QString stands for no selected printer. The comparison below is byte for byte,
        // so member order and formatting count as well as values.
        SaveSettings(m_folder, form, font, QString());
        QCOMPARE(test::ReadFileBytes(settingsFile()), FirstRunSettings());
    }

    void restoresTheLastState_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("address");

        // The archive also holds an invoice 1, dated 1/1/2019, but a new form does not load it, so
        // the date saved from the screen wins.
        QTest::addRow("number 1") << 1 << true << "1/25/2020"
                                  << "Screen customer"
                                  << "Screen address";
        // Here the form loads invoice 7, and its date, customer and address are expected in place
        // of those saved from the screen.
        QTest::addRow("archived number") << 7 << true << "3/4/2021"
                                         << "Archived customer"
                                         << "Archived address";
        // With no invoice 7 in the archive, the date comes back empty, while customer and address
        // still come from the settings.
        QTest::addRow("number never saved") << 7 << false << ""
                                            << "Screen customer"
                                            << "Screen address";
    }

    void restoresTheLastState()
    {
        QFETCH(int, number);
        QFETCH(bool, archived);
        QFETCH(QString, date);
        QFETCH(QString, customer);
        QFETCH(QString, address);

        {
            // The enclosing block ends this object's life before the forms below use the same
            // archive file.
            TJSONConfig archive;
            archive.setFilename(archiveFile());
            archive.setFormatted(true);
            for (const QString &key : {QString("1"), QString("7")}) {
                if (key == "7" && !archived)
                    continue;
                archive.WriteText(key + "/date", key == "1" ? "1/1/2019" : "3/4/2021");
                archive.WriteText(key + "/customer_info", "Archived customer");
                archive.WriteText(key + "/shipping_info", "Archived address");
                // Items, tax summary, shipping and final text differ from the screen's on purpose:
                // if the archive overrode the settings for them, the checks at the end would fail.
                archive.WriteTextList(key + "/items/item_column", {"Items", "Archived item", "More"});
                archive.WriteBoolean(key + "/show_tax_summary", true);
                archive.WriteText(key + "/shipping", "$9.00");
                archive.WriteText(key + "/final_text", "Archived comment");
            }
            archive.Flush();
        }

        WindowLikeForm closing(archiveFile());
        FillScreen(closing, number);
        SaveSettings(m_folder, closing, PrinterFont {"Serif", 10, 3}, "Office");
        // Saving must not shrink the live form's grids, even though most of their rows are empty.
        QCOMPARE(closing.items.gridRowCount(), MaxItems + 1);
        QCOMPARE(closing.taxes.gridRowCount(), 21);

        WindowLikeForm next(archiveFile());
        PrinterFont font;
        QString printer;
        QVERIFY(RestoreLastState(m_folder, next, font, printer));

        QCOMPARE(next.number, number);
        // Number 7 counts one load even when it is not in the archive, because the counter rises
        // before LoadInvoice looks for it.
        QCOMPARE(next.archiveLoads, number == 1 ? 0 : 1);
        QCOMPARE(next.dateText(), date);
        QCOMPARE(next.customerInfo(), customer);
        QCOMPARE(next.shippingInfo(), address);
        // From here on the expected values are the same for all three data rows: these parts come
        // from the settings, whether or not an archived invoice was loaded.
        QCOMPARE(next.companyInfo(), QString("My Company\r\nMain Street"));
        QCOMPARE(next.items.gridRowCount(), MaxItems + 1);
        QCOMPARE(next.items.column(0).mid(0, 3), QStringList({"Items", "Widget", ""}));
        // The third entry is the quantity "0" typed by FillScreen, now empty.
        QCOMPARE(next.items.column(1).mid(0, 3), QStringList({"Qty", "2", ""}));
        QCOMPARE(next.items.column(3).mid(0, 3), QStringList({"Total", "$3.00", ""}));
        QCOMPARE(next.taxes.column(0).mid(0, 4), QStringList({"Tax", "GST", "PST", ""}));
        QCOMPARE(next.taxes.column(1).mid(0, 3), QStringList({"%", "5", "7"}));
        // The "1" and the first "0" are the GST and PST rows; the last "0" is a row that was never
        // filled.
        QCOMPARE(next.taxes.column(2).mid(0, 4), QStringList({"", "1", "0", "0"}));
        QCOMPARE(next.taxes.cell(2, 20), QString("0"));
        QVERIFY(!next.showTaxSummary());
        QCOMPARE(next.shippingText(), QString("$4.00"));
        QCOMPARE(next.totals.column(1), QStringList({"$3.00", "$0.15", "$4.00", "$7.15"}));
        QCOMPARE(next.finalText(), QString("Screen comment"));
        QCOMPARE(font.name, QString("Serif"));
        QCOMPARE(font.size, 10);
        QCOMPARE(font.style, 3);
        QCOMPARE(printer, QString("Office"));
    }

    void printerNameStaysWhileNoneIsSelected()
    {
        PlainInvoiceForm form;
        SaveSettings(m_folder, form, PrinterFont(), "Office");
        // Saving without a printer name must keep the "Office" stored by the save before it, not
        // clear it.
        SaveSettings(m_folder, form, PrinterFont(), QString());
        PrinterFont font;
        QString printer;
        QVERIFY(RestoreLastState(m_folder, form, font, printer));
        QCOMPARE(printer, QString("Office"));

        SaveSettings(m_folder, form, PrinterFont(), "Shop");
        QVERIFY(RestoreLastState(m_folder, form, font, printer));
        QCOMPARE(printer, QString("Shop"));
    }

    // Each row gives the members of a settings file and the number, font size and style they must
    // lead to. Members left out take the defaults 1, 12 and 0.
    void handEditedValuesAreUsedSensibly_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("style");

        QTest::addRow("bold italic") << QByteArray("\"printer\":{\"font_style\":3}") << 1 << 12 << 3;
        QTest::addRow("strikeout underline") << QByteArray("\"printer\":{\"font_style\":12}") << 1 << 12 << 12;
        QTest::addRow("strikeout") << QByteArray("\"printer\":{\"font_style\":4}") << 1 << 12 << 4;
        // Only the low four bits count: 49 is 32 + 16 + 1, so 1 remains.
        QTest::addRow("unknown style bits") << QByteArray("\"printer\":{\"font_style\":49}") << 1 << 12 << 1;
        // A negative style becomes 0 outright; keeping the low four bits of -1 would give 15.
        QTest::addRow("negative style") << QByteArray("\"printer\":{\"font_style\":-1}") << 1 << 12 << 0;
        // Zero and negative sizes fall back to the default 12 rather than to the nearest valid
        // size, whereas a size that is too large is cut to 1000.
        QTest::addRow("size zero") << QByteArray("\"printer\":{\"font_size\":0}") << 1 << 12 << 0;
        QTest::addRow("negative size") << QByteArray("\"printer\":{\"font_size\":-8}") << 1 << 12 << 0;
        QTest::addRow("huge size") << QByteArray("\"printer\":{\"font_size\":2000000000}") << 1 << 1000 << 0;
        // Numbers are held between 1 and 100000: 0 and -5 become 1, 200000 becomes 100000, and
        // 100000 itself passes unchanged.
        QTest::addRow("number zero") << QByteArray("\"invoice_number\":0") << 1 << 12 << 0;
        QTest::addRow("number negative") << QByteArray("\"invoice_number\":-5") << 1 << 12 << 0;
        QTest::addRow("number too high") << QByteArray("\"invoice_number\":200000") << 100000 << 12 << 0;
        QTest::addRow("highest number") << QByteArray("\"invoice_number\":100000") << 100000 << 12 << 0;
        QTest::addRow("number as text") << QByteArray("\"invoice_number\":\"abc\"") << 1 << 12 << 0;
        QTest::addRow("size as text") << QByteArray("\"printer\":{\"font_size\":\"large\"}") << 1 << 12 << 0;
        // Every member has the wrong JSON type, such as an array for the number and a text where
        // the printer object belongs. The restore must still succeed with the defaults.
        QTest::addRow("every kind wrong")
            << QByteArray("\"invoice_number\":[7],\"date\":5,\"items\":\"x\",\"taxes\":{\"check\":[true,{}]},"
                          "\"totals\":{\"a\":1},\"show_tax_summary\":\"yes\",\"printer\":\"Office\"")
            << 1 << 12 << 0;
    }

    void handEditedValuesAreUsedSensibly()
    {
        QFETCH(QByteArray, members);
        QFETCH(int, number);
        QFETCH(int, size);
        QFETCH(int, style);

        const QByteArray content = "{" + members + "}";
        QVERIFY(test::WriteFileBytes(settingsFile(), content));
        // No archive file is written in this test, so the rows that end at 100000 also make the
        // form load from an archive that does not exist.
        WindowLikeForm form(archiveFile());
        PrinterFont font;
        QString printer;
        QVERIFY(RestoreLastState(m_folder, form, font, printer));
        QCOMPARE(form.number, number);
        QCOMPARE(font.size, size);
        QCOMPARE(font.style, style);
        // The corrected values stay in memory; restoring leaves the user's file as it was typed.
        QCOMPARE(test::ReadFileBytes(settingsFile()), content);
    }

    void damagedFileIsNeverReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("broken") << QByteArray("{ \"date\" : ");
        // Valid JSON, but the top level has to be an object.
        QTest::addRow("array") << QByteArray("[1, 2]");
        // A file of zero bytes counts as damaged, unlike a missing file, which gives the defaults.
        QTest::addRow("empty") << QByteArray();
    }

    void damagedFileIsNeverReplaced()
    {
        QFETCH(QByteArray, content);

        QVERIFY(test::WriteFileBytes(settingsFile(), content));
        PlainInvoiceForm form;
        FillScreen(form, 7);
        PrinterFont font {"Serif", 10, 3};
        QString printer;
        // The error must come before anything is assigned, so the form and font below still hold
        // their earlier values.
        QVERIFY_THROWS_EXCEPTION(StoreError, LoadSettings(m_folder, form, font, printer));
        QCOMPARE(form.dateText(), QString("1/25/2020"));
        QCOMPARE(form.number, 7);
        QCOMPARE(form.items.cell(0, 1), QString("Widget"));
        QCOMPARE(font.name, QString("Serif"));

        // Saving has to refuse as well: writing the current state would destroy what could still
        // be recovered from the damaged file by hand.
        QVERIFY_THROWS_EXCEPTION(StoreError, SaveSettings(m_folder, form, font, "Office"));
        QCOMPARE(test::ReadFileBytes(settingsFile()), content);
    }
};

TV_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
