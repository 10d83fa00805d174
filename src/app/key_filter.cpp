#include "app/key_filter.h"

#include "invoice/key_rules.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

namespace tally {

namespace {

// Keys that edit or navigate without typing a character reach the control untouched:
// the grid's own Escape, Enter and Tab handling must keep working in every column.
bool TypesCharacter(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return false;
    default:
        return !key->text().isEmpty();
    }
}

// Applies a rule to the key presses of one line edit.
class LineEditKeyFilter : public QObject
{
public:
    LineEditKeyFilter(QLineEdit *edit, KeyRule rule, bool &invoiceEdited)
        : QObject(edit), m_edit(edit), m_rule(rule), m_edited(invoiceEdited)
    {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            m_edited = true; // deleting changes the cell as much as typing does
            return false;
        }
        if (!TypesCharacter(key))
            return false;
        for (const QChar c : key->text()) {
            if (FilterKey(m_rule, c.unicode(), m_edit->text(), m_edited) == 0)
                return true;
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    KeyRule m_rule;
    bool &m_edited;
};

// Gives every cell editor of a grid the rule of the column it edits.
class FilteringDelegate : public QStyledItemDelegate
{
public:
    FilteringDelegate(QTableView *grid, KeyRule (*rule)(int), bool &invoiceEdited)
        : QStyledItemDelegate(grid), m_rule(rule), m_edited(invoiceEdited)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            new LineEditKeyFilter(edit, m_rule(index.column()), m_edited);
        ++m_openEditors;
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        --m_openEditors;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    bool editing() const { return m_openEditors > 0; }

private:
    KeyRule (*m_rule)(int);
    bool &m_edited;
    mutable int m_openEditors = 0;
};

// Judges keys that reach a grid while no cell is being edited: a refused key must not open
// the cell editor, and an accepted one (a space on a tick box, too) counts as an edit.
class GridKeyFilter : public QObject
{
public:
    GridKeyFilter(QTableView *grid, const FilteringDelegate *delegate, KeyRule (*rule)(int), bool &invoiceEdited)
        : QObject(grid), m_grid(grid), m_delegate(delegate), m_rule(rule), m_edited(invoiceEdited)
    {
        grid->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_grid || event->type() != QEvent::KeyPress || m_delegate->editing())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_grid->currentIndex();
        if (!current.isValid() || !TypesCharacter(key))
            return false;
        const QString text = current.data(Qt::EditRole).toString();
        for (const QChar c : key->text()) {
            if (FilterKey(m_rule(current.column()), c.unicode(), text, m_edited) == 0)
                return true;
        }
        return false;
    }

private:
    QTableView *m_grid;
    const FilteringDelegate *m_delegate;
    KeyRule (*m_rule)(int);
    bool &m_edited;
};

} // namespace

void InstallItemsGridKeyFilter(QTableView *grid, bool &invoiceEdited)
{
    auto *delegate = new FilteringDelegate(grid, &ItemsGridRule, invoiceEdited);
    grid->setItemDelegate(delegate);
    new GridKeyFilter(grid, delegate, &ItemsGridRule, invoiceEdited);
}

void InstallTaxGridKeyFilter(QTableView *grid, bool &invoiceEdited)
{
    auto *delegate = new FilteringDelegate(grid, &TaxGridRule, invoiceEdited);
    grid->setItemDelegate(delegate);
    new GridKeyFilter(grid, delegate, &TaxGridRule, invoiceEdited);
}

void InstallShippingEditKeyFilter(QLineEdit *edit, bool &invoiceEdited)
{
    new LineEditKeyFilter(edit, ShippingEditRule(), invoiceEdited);
}

} // namespace tally
