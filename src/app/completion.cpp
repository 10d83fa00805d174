/*
 * Suggests customers and items from the archive while an invoice is typed. ReuseBook reads the
 * archive into an index on a worker thread; the customer and item completions ask it for that
 * index, show the matches in a CompletionList and write the chosen entry into the form or the
 * grid. Their event filters see the keys before the edited widget does and let the list take those
 * it uses. A completion that finds no index yet notes that it is waiting and refreshes when
 * indexRead() arrives.
 */
#include "app/completion.h"

#include "app/grid_view.h"
#include "invoice/grid_model.h"
#include "invoice/invoice_design.h"
#include "invoice/invoice_form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStringListModel>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

namespace tally {

namespace {

// Suggestions offered at most, and rows the list shows before it scrolls.
constexpr int OfferedAtMost = 50;
constexpr int VisibleRows = 8;
// Suggestions start from the second typed character: one letter matches most of an archive.
constexpr int TypedAtLeast = 2;

const QString Dash = QStringLiteral(" \u2014 ");

// "Acme Ltd\r\nPhone: 555\r\n\r\n1 Main St" -> "Acme Ltd — Phone: 555, 1 Main St": blocks that
// share a first line are told apart by the rest.
QString CustomerRow(const QString &block)
{
    QStringList lines = block.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // split() yields at least one element even for an empty block, so takeFirst() has something to
    // take. The first line stays even if blank; blank lines after it are dropped.
    QString row = lines.takeFirst();
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    if (!lines.isEmpty())
        row += Dash + lines.join(QStringLiteral(", "));
    return row;
}

// The window moved, changed size or gave way to another one.
bool LeavesWindow(const QEvent *event)
{
    // The list is placed in screen coordinates and does not follow the window, so a move or a
    // resize would leave it away from its control.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        return true;
    default:
        return false;
    }
}

QString ItemRow(const KnownItem &item)
{
    return item.amount.isEmpty() ? item.description : item.description + Dash + item.amount;
}

} // namespace

// ---- the book ----

ReuseBook::ReuseBook(const QString &archiveFile, QObject *parent) : QObject(parent), m_archiveFile(archiveFile) { }

ReuseBook::~ReuseBook()
{
    // Destroying a QThread that still runs aborts the program, and the thread is a child of this
    // object. The wait lasts as long as the rest of the reading.
    if (m_reading)
        m_reading->wait();
}

std::shared_ptr<const ReuseIndex> ReuseBook::index()
{
    // One reading runs at a time: a request made during it gets the index at hand, and a file
    // changed meanwhile is noticed by the first request after it ends. m_started makes the first
    // request read whatever the stamps compare to.
    if (!m_reading && (!m_started || StampOf(m_archiveFile) != m_stamp))
        startReading();
    return m_index;
}

void ReuseBook::startReading()
{
    m_started = true;
    // Taken before reading: a save during the reading leaves a newer stamp, and the next
    // request reads again.
    m_stamp = StampOf(m_archiveFile);
    // The worker gets a copy of the file name and this shared slot, and touches no member of the
    // book. The slot lives as long as either lambda holds it.
    auto result = std::make_shared<std::shared_ptr<const ReuseIndex>>();
    m_reading = QThread::create([file = m_archiveFile, result] {
        try {
            *result = std::make_shared<const ReuseIndex>(ReuseIndex::Read(file));
        } catch (...) {
            // A damaged archive is reported by whatever opens it; it only offers nothing here.
            *result = std::make_shared<const ReuseIndex>();
        }
    });
    m_reading->setParent(this);
    // With this as context the lambda runs in the book's thread, so the members need no lock.
    // m_reading is cleared before indexRead() goes out, because a receiver calls index() again and
    // may need to start the next reading.
    connect(m_reading, &QThread::finished, this, [this, result] {
        m_index = *result;
        m_reading->deleteLater();
        m_reading = nullptr;
        emit indexRead();
    });
    m_reading->start(QThread::LowPriority);
}

// ---- the list ----

CompletionList::CompletionList(QWidget *anchor, const char *name)
    : QListView(anchor), m_anchor(anchor), m_rows(new QStringListModel(this))
{
    setObjectName(QLatin1String(name));
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // offer() relies on equal row heights when it sizes the whole list from row 0.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setModel(m_rows);
    setAccessibleName(QStringLiteral("Suggestions"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (chosen && index.isValid())
            chosen(index.row());
    });
}

void CompletionList::offer(const QStringList &rows, const QRect &place)
{
    if (rows.isEmpty()) {
        hide();
        return;
    }
    m_rows->setStringList(rows);
    // With nothing chosen beforehand, Enter keeps its usual meaning until an arrow key picks a
    // row.
    setCurrentIndex(QModelIndex());
    clearSelection();
    scrollToTop();
    const int rowHeight = qMax(sizeHintForRow(0), fontMetrics().height());
    // With rows 18 high and a frame of 1, three rows give 3 * 18 + 2 = 56, and fifty rows stop at
    // 8 * 18 + 2 = 146 and scroll.
    const int height = rowHeight * qMin(VisibleRows, static_cast<int>(rows.size())) + 2 * frameWidth();
    const int width = qMax(place.width(), 240);
    QPoint at = m_anchor->mapToGlobal(place.bottomLeft());
    // Above the place where the screen ends below it.
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect free = screen->availableGeometry();
        if (at.y() + height > free.bottom())
            at.setY(m_anchor->mapToGlobal(place.topLeft()).y() - height);
        // Shifts the list left where it would pass the right edge of the screen. The inner qMax
        // keeps the upper bound from dropping below the lower one when the list is wider than the
        // screen; it then starts at the left edge.
        at.setX(qBound(free.left(), at.x(), qMax(free.left(), free.right() - width)));
    }
    setGeometry(QRect(at, QSize(width, height)));
    if (!isVisible())
        show();
}

CompletionList::Key CompletionList::key(const QKeyEvent *event)
{
    if (!isVisible())
        return Key::Passed;
    const int rows = model()->rowCount();
    const int current = chosenRow();
    switch (event->key()) {
    case Qt::Key_Down:
        // current is -1 while nothing is chosen, so the first Down goes to row 0 and the first Up
        // to the last row. Both wrap: of three rows, Down from row 2 returns to row 0.
        setCurrentIndex(model()->index(current + 1 < rows ? current + 1 : 0, 0));
        return Key::Taken;
    case Qt::Key_Up:
        setCurrentIndex(model()->index(current > 0 ? current - 1 : rows - 1, 0));
        return Key::Taken;
    case Qt::Key_Escape:
        hide();
        return Key::Taken;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A chosen row leaves the closing of the list to the owner's choose(). Without one the
        // list closes here and Enter goes on to the control as in plain typing.
        if (current >= 0)
            return Key::Chosen;
        hide();
        return Key::Passed;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        hide();
        return Key::Passed;
    default:
        return Key::Passed;
    }
}

int CompletionList::chosenRow() const
{
    const QModelIndex current = currentIndex();
    // The current row counts only while it is also selected; -1 stands for no choice, and the
    // choose() methods turn it down.
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

// ---- customers ----

CustomerCompletion::CustomerCompletion(QPlainTextEdit *memo, InvoiceForm &form, ReuseBook &book)
    : m_memo(memo), m_watched(memo), m_form(form), m_book(book),
      m_list(new CompletionList(memo, "CustomerCompletionList"))
{
    m_list->chosen = [this](int row) { choose(row); };
    memo->installEventFilter(this);
    // The list is a window of its own: it must not stay behind where the window was.
    m_window = memo->window();
    // The window is looked up once, here, so the memo must already sit in its final window when
    // this object is made.
    memo->window()->installEventFilter(this);
    // textChanged also comes from changes made by code, such as the form filling the memo. Only a
    // change between a key press and keyHandled() counts as typing.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_keyPending)
            m_typed = true;
    });
    // A list already open is rebuilt too, so that it shows the entries of the newer index.
    connect(&book, &ReuseBook::indexRead, this, [this] {
        if (m_waiting || (m_list && m_list->isVisible()))
            refresh();
    });
}

bool CustomerCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_list && LeavesWindow(event))
        m_list->hide();
    if (watched != m_watched || !m_list)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Read ahead: the suggestions are ready by the second letter.
        m_book.index();
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (m_list->key(key)) {
        case CompletionList::Key::Chosen:
            choose(m_list->chosenRow());
            // The memo must not get this Enter, or it would break the line in the text just filled
            // in.
            return true;
        case CompletionList::Key::Taken:
            return true;
        case CompletionList::Key::Passed:
            break;
        }
        // What the key does to the text is known once the memo has had it.
        if (!m_keyPending) {
            // Several keys pressed before the timer fires share one check.
            m_keyPending = true;
            QTimer::singleShot(0, this, [this] { keyHandled(); });
        }
        break;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        m_list->hide();
        // Otherwise an index arriving later would try to refresh a memo the user has left.
        m_waiting = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool CustomerCompletion::inFirstLine() const
{
    return m_memo->textCursor().blockNumber() == 0;
}

void CustomerCompletion::keyHandled()
{
    // Both flags are reset ahead of the early return, so the next key can start a new timer and
    // does not inherit this key's change.
    m_keyPending = false;
    const bool typed = m_typed;
    m_typed = false;
    if (!m_memo || !m_list)
        return;
    // Leaving the first line closes the list, while moving the cursor within that line changes
    // nothing; only changed text asks for new suggestions.
    if (!inFirstLine()) {
        m_list->hide();
        m_waiting = false;
    } else if (typed) {
        refresh();
    }
}

void CustomerCompletion::refresh()
{
    m_waiting = false;
    if (!m_memo || !m_list || !m_memo->hasFocus() || !inFirstLine())
        return;
    const QString typed = m_memo->document()->firstBlock().text();
    if (typed.size() < TypedAtLeast) {
        m_list->hide();
        return;
    }
    // m_offered holds positions in this very index. Keeping the index beside them means a newer
    // one read while the list is open cannot make a row point to another customer.
    m_offeredFrom = m_book.index();
    if (!m_offeredFrom) {
        m_waiting = true;
        return;
    }
    m_offered = m_offeredFrom->customersMatching(typed, OfferedAtMost);
    QStringList rows;
    for (int at : m_offered)
        rows << CustomerRow(m_offeredFrom->customers().at(static_cast<std::size_t>(at)).customerInfo);
    // cursorRect() counts from the memo's viewport but offer() expects coordinates of the memo,
    // the list's anchor, hence the mapping. Of the result only the top and height are used: the
    // list spans the memo's full width.
    const QRect line = m_memo->cursorRect(QTextCursor(m_memo->document()->firstBlock()));
    const QRect place = QRect(m_memo->viewport()->mapTo(m_memo, line.topLeft()), line.size());
    m_list->offer(rows, QRect(0, place.top(), m_memo->width(), place.height()));
}

void CustomerCompletion::choose(int row)
{
    if (!m_memo || !m_list || !m_offeredFrom || row < 0 || row >= static_cast<int>(m_offered.size()))
        return;
    m_list->hide();
    // m_offered leads from a list row to an index entry: if it holds 7 and 2, row 1 is customer 2.
    const KnownCustomer &customer = m_offeredFrom->customers().at(static_cast<std::size_t>(m_offered.at(row)));
    m_form.setText(TextField::CustomerInfo, customer.customerInfo);
    m_form.setText(TextField::ShippingInfo, customer.shippingInfo);
    m_memo->moveCursor(QTextCursor::End);
}

// ---- items ----

ItemCompletion::ItemCompletion(GridView *grid, GridModel &items, ReuseBook &book)
    : m_grid(grid), m_items(items), m_book(book), m_list(new CompletionList(grid->viewport(), "ItemCompletionList"))
{
    m_list->chosen = [this](int row) {
        choose(row);
        // A click ends the cell's editing as Enter would.
        if (m_grid)
            m_grid->commitOpenEditor();
    };
    connect(grid, &GridView::editorOpened, this, &ItemCompletion::editorOpened);
    m_window = grid->window();
    grid->window()->installEventFilter(this);
    connect(&book, &ReuseBook::indexRead, this, [this] {
        if (m_waiting || (m_list && m_list->isVisible()))
            refresh();
    });
}

void ItemCompletion::editorOpened(QWidget *editor, const QModelIndex &index)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || index.column() != ItemDescriptionCol)
        return;
    m_editor = line;
    m_watched = line;
    // A persistent index, so it follows the cell when the model reports rows added or removed
    // while the editor is open.
    m_cell = index;
    m_book.index();
    line->installEventFilter(this);
    // textEdited comes from the user's typing and not from setText(), so filling in a choice does
    // not open the list again.
    connect(line, &QLineEdit::textEdited, this, [this, line] {
        if (line == m_editor)
            refresh();
    });
    connect(line, &QObject::destroyed, this, [this] {
        m_waiting = false;
        if (m_list)
            m_list->hide();
    });
}

bool ItemCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_list && LeavesWindow(event))
        m_list->hide();
    if (watched != m_watched || !m_list)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        switch (m_list->key(static_cast<QKeyEvent *>(event))) {
        case CompletionList::Key::Chosen:
            choose(m_list->chosenRow());
            // Enter goes on to the grid, which takes the cell's text and closes its editor.
            return false;
        case CompletionList::Key::Taken:
            return true;
        case CompletionList::Key::Passed:
            break;
        }
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        m_list->hide();
        m_waiting = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ItemCompletion::refresh()
{
    m_waiting = false;
    if (!m_editor || !m_grid || !m_list || !m_cell.isValid())
        return;
    const QString typed = m_editor->text();
    if (typed.size() < TypedAtLeast) {
        m_list->hide();
        return;
    }
    m_offeredFrom = m_book.index();
    if (!m_offeredFrom) {
        m_waiting = true;
        return;
    }
    m_offered = m_offeredFrom->itemsMatching(typed, OfferedAtMost);
    QStringList rows;
    for (int at : m_offered)
        rows << ItemRow(m_offeredFrom->items().at(static_cast<std::size_t>(at)));
    // visualRect() is already in the coordinates of the grid's viewport, which is this list's
    // anchor, so no mapping is needed.
    m_list->offer(rows, m_grid->visualRect(m_cell));
}

void ItemCompletion::choose(int row)
{
    if (!m_editor || !m_list || !m_offeredFrom || !m_cell.isValid() || row < 0
        || row >= static_cast<int>(m_offered.size()))
        return;
    m_list->hide();
    const KnownItem &item = m_offeredFrom->items().at(static_cast<std::size_t>(m_offered.at(row)));
    // This changes only the editor's text; the model gets it when the grid commits the editor.
    m_editor->setText(item.description);
    const int line = m_cell.row() + m_items.fixedRows();
    // An amount already entered is kept, and one made only of spaces counts as empty.
    if (!item.amount.isEmpty() && m_items.cell(ItemAmountCol, line).trimmed().isEmpty())
        m_items.setCell(ItemAmountCol, line, item.amount);
}

// ---- both ----

InvoiceCompletion::InvoiceCompletion(QPlainTextEdit *customerMemo, GridView *itemsGrid, GridModel &items,
                                     InvoiceForm &form, const QString &archiveFile)
    : m_book(archiveFile), m_customers(customerMemo, form, m_book), m_items(itemsGrid, items, m_book)
{
}

} // namespace tally
