/*
 * Collects a program, a period and a table of tax codes, and hands them to the caller's exportTo.
 * The dialog does no reading or writing itself: taxNames and remembered supply what refresh()
 * shows, and mapping() reads the edited fields back. The caller sets these functions first and
 * then has refresh() run, since the constructor leaves the table empty. A change of program or
 * period runs refresh() again.
 */
#include "dialogs/accountant_export_dialog.h"

#include "dialogs/period_picker.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tally {

AccountantExportDialog::AccountantExportDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export for Accountant"));
    setObjectName(QStringLiteral("AccountantExportDialog"));
    resize(640, 480);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("FormatCombo"));
    // Each item carries its enum value as data, so format() and setFormat() do not depend on the
    // order of the list.
    for (const ExportFormat format : {ExportFormat::Xero, ExportFormat::QuickBooks, ExportFormat::Register})
        m_format->addItem(ExportFormatText(format), static_cast<int>(format));
    m_period = new PeriodPicker(this);
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("AccountEdit"));
    m_account->setToolTip(QStringLiteral("The account the accounting program books these sales to, such as 200."));
    m_noTax = new QLineEdit(this);
    m_noTax->setObjectName(QStringLiteral("NoTaxEdit"));
    m_noTax->setToolTip(QStringLiteral("The tax code of lines that bear no tax, such as shipping; empty leaves it to "
                                       "the accounting program."));
    m_codes = new QTableWidget(this);
    m_codes->setObjectName(QStringLiteral("TaxCodeTable"));
    m_codes->setAccessibleName(QStringLiteral("Tax codes"));
    m_codes->setColumnCount(2);
    m_codes->setHorizontalHeaderLabels({QStringLiteral("Tax on the invoices"), QStringLiteral("Tax code there")});
    m_codes->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_codes->verticalHeader()->hide();
    // Tab leaves the table for the next control instead of moving from cell to cell.
    m_codes->setTabKeyNavigation(false);
    m_codes->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Program:"), m_format);
    form->addRow(m_period);
    form->addRow(QStringLiteral("&Account code:"), m_account);
    form->addRow(QStringLiteral("Code for lines &without tax:"), m_noTax);
    auto *codesLabel = new QLabel(QStringLiteral("Tax &codes:"), this);
    codesLabel->setBuddy(m_codes);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *exportButton = buttons->addButton(QStringLiteral("&Export\u2026"), QDialogButtonBox::AcceptRole);
    exportButton->setObjectName(QStringLiteral("ExportBtn"));
    exportButton->setDefault(true);
    // Without this, Close would become the default button when it has the focus.
    buttons->addButton(QDialogButtonBox::Close)->setAutoDefault(false);
    // Wired to exportNow() and not to accept(), because the dialog may close only once the export
    // has succeeded.
    connect(exportButton, &QPushButton::clicked, this, [this] { exportNow(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(codesLabel);
    layout->addWidget(m_codes, 1);
    layout->addWidget(m_hint);
    layout->addWidget(buttons);

    // Connected last: adding the first item to the combo box already changes its index, and
    // refresh() would then use widgets that do not exist yet.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_period, &PeriodPicker::periodChanged, this, [this] { refresh(); });
}

ExportFormat AccountantExportDialog::format() const
{
    return static_cast<ExportFormat>(m_format->currentData().toInt());
}

ReportPeriod AccountantExportDialog::period() const
{
    return m_period->period();
}

void AccountantExportDialog::setFormat(ExportFormat format)
{
    // A changed index runs refresh() through the signal; choosing the program already shown
    // changes nothing and refreshes nothing.
    m_format->setCurrentIndex(m_format->findData(static_cast<int>(format)));
}

void AccountantExportDialog::setPeriod(const ReportPeriod &period)
{
    m_period->setPeriod(PeriodPicker::Custom, period);
}

// Rebuilds the fields from the remembered mapping and the tax names. Codes typed since then are
// not carried over when the program or the period changes.
void AccountantExportDialog::refresh()
{
    // The register uses no codes, so nothing is looked up for it and its fields are emptied or
    // disabled.
    const bool mapped = format() != ExportFormat::Register;
    const std::optional<ExportMapping> kept = mapped && remembered ? remembered(format()) : std::nullopt;
    // The names come from reading the whole archive: read again only for another period, not
    // when only the program changes.
    if (!m_namesRead || !(m_namesPeriod.from == period().from && m_namesPeriod.to == period().to)) {
        // An empty list is kept like any other, so taxNames has to be set before the first
        // refresh. The flag is needed beside the period because a default period could equal the
        // one asked for.
        m_periodNames = taxNames ? taxNames(period()) : QStringList();
        m_namesPeriod = period();
        m_namesRead = true;
    }
    // A copy, so that names added from one program's mapping do not stay in the list and turn up
    // under another program.
    QStringList names = m_periodNames;
    if (kept) {
        // Remembered taxes that the period lacks get a row too, because mapping() reads nothing
        // but the table and would drop their codes. With GST in the period and GST and PST
        // remembered, both are listed.
        for (const auto &[name, code] : kept->taxCodes) {
            if (!names.contains(name))
                names.append(name);
        }
        names.sort(Qt::CaseInsensitive);
    }
    m_account->setText(kept ? kept->accountCode : QString());
    m_account->setEnabled(mapped);
    m_noTax->setText(kept ? kept->noTaxCode : QString());
    m_noTax->setEnabled(mapped);
    m_codes->setEnabled(mapped);
    m_codes->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < m_codes->rowCount(); ++row) {
        const QString &name = names.at(row);
        auto *nameItem = new QTableWidgetItem(name);
        // Not editable: mapping() uses this text as the key of the tax.
        nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_codes->setItem(row, 0, nameItem);
        // A tax with no remembered code starts with its own name. If GST is remembered as G5 and
        // PST is new, the rows show G5 and PST.
        QString code = name;
        if (kept) {
            const auto found = kept->taxCodes.find(name);
            if (found != kept->taxCodes.end())
                code = found->second;
        }
        m_codes->setItem(row, 1, new QTableWidgetItem(code));
    }
    // The hint tells apart no codes needed, codes remembered and a first export. One arg() call
    // fills every %1 in its text.
    if (!mapped)
        m_hint->setText(QStringLiteral("The register lists every invoice of the period with its taxes, payments and "
                                       "status; it needs no codes."));
    else if (kept)
        m_hint->setText(QStringLiteral("These codes were remembered at the last export to %1. Changes are "
                                       "remembered when you export.")
                            .arg(ExportFormatText(format())));
    else
        m_hint->setText(QStringLiteral("First export to %1: give the tax code %1 uses for each tax (the tax names "
                                       "stand until you do) and the account for these sales. They are remembered "
                                       "when you export.")
                            .arg(ExportFormatText(format())));
}

// Codes are trimmed and a tax whose code is empty is left out, so a missing key means that no code
// was given. The tax name is taken exactly as shown, since refresh() looks it up by that same
// text.
ExportMapping AccountantExportDialog::mapping() const
{
    ExportMapping mapping;
    mapping.accountCode = m_account->text().trimmed();
    mapping.noTaxCode = m_noTax->text().trimmed();
    for (int row = 0; row < m_codes->rowCount(); ++row) {
        const QString code = m_codes->item(row, 1) ? m_codes->item(row, 1)->text().trimmed() : QString();
        if (!code.isEmpty())
            mapping.taxCodes[m_codes->item(row, 0)->text()] = code;
    }
    return mapping;
}

void AccountantExportDialog::exportNow()
{
    // When exportTo is unset or returns false, the dialog stays open with what was typed.
    if (exportTo && exportTo(format(), period(), mapping()))
        accept();
}

} // namespace tally
