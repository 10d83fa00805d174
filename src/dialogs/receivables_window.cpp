#include "dialogs/receivables_window.h"

#include "books/cents.h"
#include "dialogs/bar_chart.h"
#include "dialogs/list_view.h"
#include "dialogs/receivables_model.h"

#include <QChartView>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tally {

namespace {

QTableWidget *FigureTable(QWidget *parent, const QString &name)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab moves on to the next widget instead of walking through the cells.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->setWordWrap(false);
    return table;
}

// The chart's axis has room for short names only; the table beside it has the full ones.
const QString ShortBucketText[BucketCount]
    = {QStringLiteral("Current"), QStringLiteral("1–30"), QStringLiteral("31–60"),
       QStringLiteral("61–90"),   QStringLiteral("90+"),  QStringLiteral("No date")};

QTableWidgetItem *Figure(const QString &text, bool right)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    return item;
}

} // namespace

ReceivablesWindow::ReceivablesWindow(const QDate &asOf, QWidget *parent)
    : QDialog(parent), m_model(new ReceivablesModel(this))
{
    setWindowTitle(QStringLiteral("Receivables"));
    setObjectName(QStringLiteral("ReceivablesWindow"));
    resize(1000, 720);

    m_asOf = new QDateEdit(asOf, this);
    m_asOf->setObjectName(QStringLiteral("AsOfEdit"));
    m_asOf->setCalendarPopup(true);
    m_asOf->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *asOfLabel = new QLabel(QStringLiteral("&As of:"), this);
    asOfLabel->setBuddy(m_asOf);
    // Connected after the box already has its first date, so building the window does not trigger
    // a refresh.
    connect(m_asOf, &QDateEdit::dateChanged, this, [this] { refresh(); });

    m_list = MakeListView(this, m_model, QStringLiteral("ReceivablesList"), QStringLiteral("Open invoices"),
                          QStringLiteral("Enter or a double click opens the selected invoice."),
                          ReceivablesModel::CustomerCol, ReceivablesModel::NumberCol);
    // The filter sees Enter in the list before the list or the dialog does; see eventFilter.
    m_list->installEventFilter(this);
    connect(m_list, &QTableView::doubleClicked, this, [this] { openSelected(); });

    m_undatedHint = new QLabel(QStringLiteral("No readable date: mend the Date box of these invoices. Their balances "
                                              "are counted under \"No readable date\"."),
                               this);
    m_undatedHint->setWordWrap(true);
    m_undated = FigureTable(this, QStringLiteral("UndatedList"));
    m_undated->setMaximumHeight(90);

    m_totals = FigureTable(this, QStringLiteral("BucketTotals"));
    m_totals->setAccessibleName(QStringLiteral("Totals per aging bucket"));

    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("BucketChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumSize(420, 240);
    // Keeps the chart out of the Tab order, as it has nothing to operate by keyboard here.
    m_chart->setFocusPolicy(Qt::NoFocus);

    auto *buttons = new QDialogButtonBox(this);
    // The button box's accepted signal is not connected, so clicking Open does not close the
    // window by itself; openSelected decides that.
    QPushButton *open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("OpenBtn"));
    open->setDefault(true);
    QPushButton *csv = buttons->addButton(QStringLiteral("Export &CSV\u2026"), QDialogButtonBox::ActionRole);
    csv->setObjectName(QStringLiteral("ExportCsvBtn"));
    // Open stays the default button even while this one has the focus.
    csv->setAutoDefault(false);
    QPushButton *pdf = buttons->addButton(QStringLiteral("Export &PDF\u2026"), QDialogButtonBox::ActionRole);
    pdf->setObjectName(QStringLiteral("ExportPdfBtn"));
    pdf->setAutoDefault(false);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(csv, &QPushButton::clicked, this, [this] {
        if (exportCsv)
            exportCsv(m_shown);
    });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (exportPdf)
            exportPdf(m_shown);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(asOfLabel);
    top->addWidget(m_asOf);
    top->addStretch(1);
    auto *figures = new QHBoxLayout;
    figures->addWidget(m_totals, 1);
    figures->addWidget(m_chart, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 3);
    layout->addWidget(m_undatedHint);
    layout->addWidget(m_undated);
    layout->addLayout(figures, 2);
    layout->addWidget(buttons);
    // With the focus in the list, the arrow keys and Enter work as soon as the window appears.
    m_list->setFocus();
}

ReceivablesWindow::~ReceivablesWindow()
{
    // The rows the list shows go before the list does.
    m_model->setStandings(nullptr);
}

void ReceivablesWindow::setAsOf(const QDate &asOf)
{
    // Refreshes through dateChanged, which is emitted only when the date differs; setting the date
    // already shown does not reload the figures.
    m_asOf->setDate(asOf);
}

bool ReceivablesWindow::refresh()
{
    if (!ageOn)
        return false;
    std::optional<Receivables> aged = ageOn(m_asOf->date());
    if (!aged)
        return false;
    // The list lets go of the rows it shows before they are replaced.
    m_model->setStandings(nullptr);
    m_shown = std::move(*aged);
    m_model->setStandings(&m_shown.open);
    if (m_model->rowCount() > 0)
        m_list->selectRow(0);
    const bool undated = !m_shown.noReadableDate.empty();
    m_undatedHint->setVisible(undated);
    m_undated->setVisible(undated);
    m_undated->clear();
    m_undated->setColumnCount(4);
    m_undated->setHorizontalHeaderLabels(
        {QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Customer"), QStringLiteral("Balance")});
    m_undated->setRowCount(static_cast<int>(m_shown.noReadableDate.size()));
    for (int row = 0; row < m_undated->rowCount(); ++row) {
        const InvoiceStanding &standing = m_shown.noReadableDate[static_cast<std::size_t>(row)];
        m_undated->setItem(row, 0, Figure(QString::number(standing.number), true));
        m_undated->setItem(row, 1, Figure(standing.date, false));
        m_undated->setItem(row, 2, Figure(standing.customer, false));
        m_undated->setItem(row, 3, Figure(CentsText(standing.balance), true));
    }
    m_undated->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    showTotals();
    showChart();
    return true;
}

// Builds one row for all customers and one for each customer. Column 0 holds the name, bucket b
// goes in column b + 1 and the total in column BucketCount + 1, so the header must be built in the
// same order.
void ReceivablesWindow::showTotals()
{
    QStringList header {QStringLiteral("Customer")};
    for (int bucket = 0; bucket < BucketCount; ++bucket)
        header.append(BucketText(bucket));
    header.append(QStringLiteral("Total"));
    m_totals->clear();
    m_totals->setColumnCount(static_cast<int>(header.size()));
    m_totals->setHorizontalHeaderLabels(header);
    // The extra row is row 0, the overall totals; with three customers there are four rows, and
    // the customers fill rows 1 to 3.
    m_totals->setRowCount(static_cast<int>(m_shown.byCustomer.size()) + 1);
    auto fill = [this](int row, const QString &name, const AgingTotals &totals) {
        m_totals->setItem(row, 0, Figure(name, false));
        for (int bucket = 0; bucket < BucketCount; ++bucket)
            m_totals->setItem(row, bucket + 1,
                              Figure(CentsText(totals.buckets[static_cast<std::size_t>(bucket)]), true));
        m_totals->setItem(row, BucketCount + 1, Figure(CentsText(totals.total), true));
    };
    fill(0, QStringLiteral("All customers"), m_shown.overall);
    int row = 1;
    // An invoice without a customer name is grouped under an empty name, which would otherwise
    // show as a blank cell.
    for (const auto &[customer, totals] : m_shown.byCustomer)
        fill(row++, customer.isEmpty() ? QStringLiteral("(no customer)") : customer, totals);
    m_totals->resizeColumnsToContents();
}

// Charts the same overall buckets as the table's "All customers" row. The values are passed as
// whole cents, not as formatted text.
void ReceivablesWindow::showChart()
{
    QStringList buckets;
    QList<qint64> balances;
    for (int bucket = 0; bucket < BucketCount; ++bucket) {
        buckets.append(ShortBucketText[bucket]);
        balances.append(m_shown.overall.buckets[static_cast<std::size_t>(bucket)]);
    }
    ShowBarChart(*m_chart, QStringLiteral("Open balances by days past due"), QStringLiteral("Balance"), buckets,
                 balances, QStringLiteral("Days past due"), QStringLiteral("Balance"));
}

// Shared by the double click, the Open button and Enter in the list. The window closes only when
// openInvoice returns true; with no current row, no callback or a refusal it stays open.
void ReceivablesWindow::openSelected()
{
    const QModelIndex current = m_list->currentIndex();
    const int number = current.isValid() ? m_model->numberAt(current.row()) : 0;
    if (number != 0 && openInvoice && openInvoice(number))
        accept();
}

bool ReceivablesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openSelected();
            // Ends the key press here; passed on, it could reach the dialog and click the default
            // Open button, opening the invoice a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tally
