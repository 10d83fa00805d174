#pragma once

#include "books/reuse_index.h"

#include <QListView>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QStringListModel;
class QThread;

namespace tally {

class GridModel;
class GridView;
class InvoiceForm;

// The archive's customers and items, read off the interface thread: the first request starts
// the reading, and so does every request after the archive file changed. Until a reading ends
// the index read before it stays in use.
class ReuseBook : public QObject
{
    Q_OBJECT
public:
    explicit ReuseBook(const QString &archiveFile, QObject *parent = nullptr);
    ~ReuseBook() override;

    // The newest index read; null before the first reading ends.
    std::shared_ptr<const ReuseIndex> index();
    // Whether a reading is under way.
    bool reading() const { return m_reading != nullptr; }

signals:
    void indexRead();

private:
    void startReading();

    QString m_archiveFile;
    std::shared_ptr<const ReuseIndex> m_index;
    ArchiveStamp m_stamp; // of the file the newest reading started on
    bool m_started = false;
    QThread *m_reading = nullptr;
};

// The list of suggestions under a control being typed into. It is a window of its own that is
// never activated and takes no focus: the control keeps the keys, and its filter hands the list
// the ones that choose (key()).
class CompletionList : public QListView
{
    Q_OBJECT
public:
    enum class Key {
        Passed, // not the list's: the control has it
        Taken, // moved the choice or closed the list
        Chosen, // Enter on a row: chosenRow() says which
    };

    // Owned by anchor, and shown below a place in it.
    explicit CompletionList(QWidget *anchor, const char *name);

    // Shows rows below place (in the anchor's coordinates), none chosen yet; no rows hides it.
    void offer(const QStringList &rows, const QRect &place);
    Key key(const QKeyEvent *event);
    int chosenRow() const;

    // A row clicked.
    std::function<void(int)> chosen;

private:
    QWidget *m_anchor;
    QStringListModel *m_rows;
};

// Offers earlier customers while the first line of the customer block is typed; a choice
// fills the customer and shipping blocks with the texts of the newest invoice that had them.
class CustomerCompletion : public QObject
{
    Q_OBJECT
public:
    CustomerCompletion(QPlainTextEdit *memo, InvoiceForm &form, ReuseBook &book);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keyHandled();
    void refresh();
    void choose(int row);
    bool inFirstLine() const;

    QPointer<QPlainTextEdit> m_memo;
    // What the filter compares events with: a memo on its way out is a plain QObject by then.
    const QObject *m_watched;
    const QObject *m_window;
    InvoiceForm &m_form;
    ReuseBook &m_book;
    QPointer<CompletionList> m_list;
    std::shared_ptr<const ReuseIndex> m_offeredFrom; // keeps the offered entries alive
    std::vector<int> m_offered;
    bool m_keyPending = false; // a key reached the memo and its change is not looked at yet
    bool m_typed = false; // that key changed the text
    bool m_waiting = false; // suggestions wait for the index
};

// Offers earlier item descriptions while an Items cell is typed in; a choice fills the
// description, and the Amount cell with the amount last used for it when that cell is empty.
class ItemCompletion : public QObject
{
    Q_OBJECT
public:
    ItemCompletion(GridView *grid, GridModel &items, ReuseBook &book);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editorOpened(QWidget *editor, const QModelIndex &index);
    void refresh();
    void choose(int row);

    QPointer<GridView> m_grid;
    GridModel &m_items;
    ReuseBook &m_book;
    QPointer<CompletionList> m_list;
    QPointer<QLineEdit> m_editor;
    const QObject *m_watched = nullptr; // the editor, compared with also while it is destroyed
    const QObject *m_window;
    QPersistentModelIndex m_cell;
    std::shared_ptr<const ReuseIndex> m_offeredFrom;
    std::vector<int> m_offered;
    bool m_waiting = false;
};

// Both completions of the invoice window over one reading of its archive.
class InvoiceCompletion
{
public:
    InvoiceCompletion(QPlainTextEdit *customerMemo, GridView *itemsGrid, GridModel &items, InvoiceForm &form,
                      const QString &archiveFile);

private:
    ReuseBook m_book;
    CustomerCompletion m_customers;
    ItemCompletion m_items;
};

} // namespace tally
