/*
 * Shows a tax report for a chosen period and basis as two figure tables, a bar chart and two
 * invoice lists. A change of period or basis runs refresh, which asks the build callback for a
 * report, keeps it in m_shown and fills everything else from that copy. The export and print
 * buttons hand the same copy to their callbacks, so what goes out is what is on screen. Enter, a
 * double click and the Open button meet in openSelected, which closes the window only when
 * openInvoice agrees. The callbacks may be unset; build must be set before refresh can show
 * anything.
 */
#include "dialogs/tax_report_window.h"

#include "books/cents.h"
#include "dialogs/bar_chart.h"
#include "dialogs/list_view.h"
#include "dialogs/period_picker.h"
#include "dialogs/reported_invoices_model.h"

#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tally {

namespace {

// Makes an empty read-only table; showFigures gives it columns, headings and rows.
QTableWidget *FigureTable(QWidget *parent, const QString &name, const QString &accessibleName)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setAccessibleName(accessibleName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab then moves on to the next control instead of walking through the cells.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->setWordWrap(false);
    return table;
}

QTableWidgetItem *Figure(const QString &text, bool right)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    return item;
}

QPushButton *Button(QDialogButtonBox *box, const QString &text, const QString &name)
{
    // A button with the action role neither accepts nor rejects the dialog, so exporting and
    // printing leave the window open.
    QPushButton *button = box->addButton(text, QDialogButtonBox::ActionRole);
    button->setObjectName(name);
    // An auto-default button becomes the default while it has the focus; turning that off leaves
    // Open as the button Enter presses.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Builds the controls and connects them, but loads no figures: the caller sets the callbacks and
// then calls refresh. The models are made first because the list views are built on them, and they
// belong to the window.
TaxReportWindow::TaxReportWindow(QWidget *parent)
    : QDialog(parent), m_counted(new ReportedInvoicesModel(this)), m_apart(new ReportedInvoicesModel(this))
{
    setWindowTitle(QStringLiteral("Tax and Sales Report"));
    setObjectName(QStringLiteral("TaxReportWindow"));
    resize(1000, 760);

    m_period = new PeriodPicker(this);
    m_basis = new QComboBox(this);
    m_basis->setObjectName(QStringLiteral("BasisCombo"));
    // Each entry carries its ReportBasis as an int; refresh reads it back and setBasis searches
    // for it, so neither depends on the order of the entries.
    m_basis->addItem(QStringLiteral("Invoice date (accrual)"), static_cast<int>(ReportBasis::InvoiceDate));
    m_basis->addItem(QStringLiteral("Payment date (cash)"), static_cast<int>(ReportBasis::PaymentDate));
    auto *basisLabel = new QLabel(QStringLiteral("&Basis:"), this);
    basisLabel->setBuddy(m_basis);

    m_taxes = FigureTable(this, QStringLiteral("TaxTable"), QStringLiteral("Taxes"));
    m_totals = FigureTable(this, QStringLiteral("TotalsTable"), QStringLiteral("Totals"));
    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("SalesChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumSize(360, 220);
    // The chart takes no keyboard input, so Tab passes it by.
    m_chart->setFocusPolicy(Qt::NoFocus);

    const QString opens = QStringLiteral("Enter or a double click opens the selected invoice.");
    m_countedList = MakeListView(this, m_counted, QStringLiteral("CountedList"), QStringLiteral("Invoices counted"),
                                 opens, ReportedInvoicesModel::CustomerCol, ReportedInvoicesModel::NumberCol);
    m_apartList = MakeListView(this, m_apart, QStringLiteral("ApartList"), QStringLiteral("Invoices listed apart"),
                               opens, ReportedInvoicesModel::NoteCol, ReportedInvoicesModel::NumberCol);
    m_apartList->setMaximumHeight(110);
    // Only the invoices listed apart have a note.
    m_countedList->setColumnHidden(ReportedInvoicesModel::NoteCol, true);
    for (QTableView *list : {m_countedList, m_apartList})
        list->horizontalHeader()->setSectionResizeMode(ReportedInvoicesModel::DateCol, QHeaderView::ResizeToContents);
    for (QTableView *list : {m_countedList, m_apartList}) {
        // Lets eventFilter see Enter before the list or the dialog's default button does.
        list->installEventFilter(this);
        connect(list, &QTableView::doubleClicked, this, [this, list] { openSelected(list); });
    }
    auto *countedLabel = new QLabel(QStringLiteral("&Invoices counted:"), this);
    countedLabel->setBuddy(m_countedList);
    m_apartHint = new QLabel(this);
    m_apartHint->setWordWrap(true);
    m_apartHint->setBuddy(m_apartList);

    auto *buttons = new QDialogButtonBox(this);
    // The box's accepted signal is not connected, so pressing Open does not close the window by
    // itself; only openSelected does.
    QPushButton *open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("OpenBtn"));
    open->setDefault(true);
    QPushButton *csv = Button(buttons, QStringLiteral("Export &CSV\u2026"), QStringLiteral("ExportCsvBtn"));
    QPushButton *pdf = Button(buttons, QStringLiteral("Export P&DF\u2026"), QStringLiteral("ExportPdfBtn"));
    QPushButton *print = Button(buttons, QStringLiteral("P&rint\u2026"), QStringLiteral("PrintBtn"));
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this,
            [this] { openSelected(m_apartList->hasFocus() ? m_apartList : m_countedList); });
    connect(csv, &QPushButton::clicked, this, [this] {
        if (exportCsv)
            exportCsv(m_shown);
    });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (exportPdf)
            exportPdf(m_shown);
    });
    connect(print, &QPushButton::clicked, this, [this] {
        // The member needs this-> because the local button of the same name hides it here.
        if (this->print)
            this->print(m_shown);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(m_period, 1);
    top->addWidget(basisLabel);
    top->addWidget(m_basis);
    auto *figures = new QHBoxLayout;
    figures->addWidget(m_taxes, 3);
    figures->addWidget(m_totals, 2);
    figures->addWidget(m_chart, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(figures, 2);
    layout->addWidget(countedLabel);
    layout->addWidget(m_countedList, 3);
    layout->addWidget(m_apartHint);
    layout->addWidget(m_apartList);
    layout->addWidget(buttons);

    // Connected last, so that setting up the controls above starts no refresh.
    connect(m_period, &PeriodPicker::periodChanged, this, [this] { refresh(); });
    connect(m_basis, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // With the list focused and its first row selected by refresh, Enter can open an invoice
    // straight away.
    m_countedList->setFocus();
}

TaxReportWindow::~TaxReportWindow() = default;

void TaxReportWindow::setPeriod(const ReportPeriod &period)
{
    m_period->setPeriod(PeriodPicker::Custom, period);
}

// Selecting another entry refreshes the window through currentIndexChanged; selecting the current
// one emits no signal and so builds nothing.
void TaxReportWindow::setBasis(ReportBasis basis)
{
    m_basis->setCurrentIndex(m_basis->findData(static_cast<int>(basis)));
}

// Both early returns come before anything is changed, so after a failure the old report stays on
// screen and in m_shown. Once a report is there, the lists, tables and chart are filled from it in
// one go.
bool TaxReportWindow::refresh()
{
    if (!build)
        return false;
    std::optional<TaxReport> report
        = build(m_period->period(), static_cast<ReportBasis>(m_basis->currentData().toInt()));
    if (!report)
        return false;
    m_shown = std::move(*report);
    m_counted->setRows(CountedRows(m_shown));
    m_apart->setRows(ApartRows(m_shown));
    // The model reset in setRows dropped the selection, so a row is chosen anew. An empty list
    // keeps no current row, and openSelected then does nothing.
    if (m_counted->rowCount() > 0)
        m_countedList->selectRow(0);
    const bool apart = m_apart->rowCount() > 0;
    m_apartHint->setText(QStringLiteral("&Listed apart: %1 needing recalculation (open, Calculate and Save them; "
                                        "each note says how it is counted), %2 without a readable date (not "
                                        "counted: mend the Date box).")
                             .arg(m_shown.needsRecalculating.size())
                             .arg(m_shown.noReadableDate.size()));
    // The hint and its list appear and vanish together, so a report with nothing set apart leaves
    // their space to the rest of the layout.
    m_apartHint->setVisible(apart);
    m_apartList->setVisible(apart);
    showFigures();
    showChart();
    return true;
}

// Rebuilds both tables from m_shown. The sizes are set before the cells because setItem needs an
// existing row and column; the tables own the items and delete the old ones on clear.
void TaxReportWindow::showFigures()
{
    // clear removes the headings along with the cells, so they are set again on every call.
    m_taxes->clear();
    m_taxes->setColumnCount(5);
    m_taxes->setHorizontalHeaderLabels({QStringLiteral("Tax"), QStringLiteral("Rate %"),
                                        QStringLiteral("Taxable amount"), QStringLiteral("Tax amount"),
                                        QStringLiteral("Invoices")});
    m_taxes->setRowCount(static_cast<int>(m_shown.taxes.size()));
    int row = 0;
    for (const TaxLine &line : m_shown.taxes) {
        m_taxes->setItem(row, 0, Figure(line.name, false));
        m_taxes->setItem(row, 1, Figure(line.rate, true));
        m_taxes->setItem(row, 2, Figure(CentsText(line.taxable), true));
        m_taxes->setItem(row, 3, Figure(CentsText(line.tax), true));
        m_taxes->setItem(row, 4, Figure(QString::number(line.invoices), true));
        ++row;
    }
    m_taxes->resizeColumnsToContents();
    // After the columns are fitted to their text, the first one takes the width left over, which
    // keeps the amounts together at the right.
    m_taxes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    const std::pair<QString, QString> totals[] = {
        {QStringLiteral("Sales excluding tax"), CentsText(m_shown.salesExcludingTax)},
        {QStringLiteral("Zero-rated sales"), CentsText(m_shown.zeroRated)},
        {QStringLiteral("Shipping"), CentsText(m_shown.shipping)},
        {QStringLiteral("Tax"), CentsText(m_shown.tax)},
        {QStringLiteral("Total invoiced"), CentsText(m_shown.totalInvoiced)},
        {QStringLiteral("Invoices"), QString::number(m_shown.invoiceCount)},
    };
    m_totals->clear();
    m_totals->setColumnCount(2);
    m_totals->setHorizontalHeaderLabels({QStringLiteral("Total"), QStringLiteral("Amount")});
    // The row count follows the array, so a total added above needs no other change.
    m_totals->setRowCount(static_cast<int>(std::size(totals)));
    row = 0;
    for (const auto &[name, amount] : totals) {
        m_totals->setItem(row, 0, Figure(name, false));
        m_totals->setItem(row, 1, Figure(amount, true));
        ++row;
    }
    m_totals->resizeColumnsToContents();
    m_totals->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Hands the chart one label and one amount in cents per month, in the order of the report.
void TaxReportWindow::showChart()
{
    QStringList months;
    QList<qint64> sales;
    // Comparing the first and last month is enough because the months run in date order. November
    // 2023 to February 2024 gives labels such as "Nov 23", while April to June of one year gives
    // just "Apr"; the empty test must come first, as front and back need an element.
    const bool manyYears = !m_shown.salesByMonth.empty()
        && m_shown.salesByMonth.front().first.year() != m_shown.salesByMonth.back().first.year();
    for (const auto &[month, cents] : m_shown.salesByMonth) {
        months.append(QLocale().toString(month, manyYears ? QStringLiteral("MMM yy") : QStringLiteral("MMM")));
        sales.append(cents);
    }
    ShowBarChart(*m_chart, QStringLiteral("Sales excluding tax per month"), QStringLiteral("Sales excluding tax"),
                 months, sales, QStringLiteral("Month"), QStringLiteral("Sales"));
}

// Opens the current row of the given list. Without a current row the number is 0 and nothing
// happens; when openInvoice is unset or returns false, the window stays open with its selection.
void TaxReportWindow::openSelected(QTableView *list)
{
    auto *model = list == m_apartList ? m_apart : m_counted;
    const QModelIndex current = list->currentIndex();
    const int number = current.isValid() ? model->numberAt(current.row()) : 0;
    if (number != 0 && openInvoice && openInvoice(number))
        accept();
}

bool TaxReportWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_countedList || watched == m_apartList) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openSelected(static_cast<QTableView *>(watched));
            // The key ends here; passed on, it could also press the default button and open the
            // invoice a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tally
