#include "app/key_filter.h"

#include "invoice/key_rules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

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

QChar LocaleDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.at(0) : QLatin1Char('.');
}

// A refused key says why, just below the place it was typed into (cell: in the widget's
// coordinates), for long enough to read.
void ShowRefusal(QWidget *widget, const QRect &cell, const QString &reason)
{
    constexpr int ShownMs = 4000;
    QToolTip::showText(widget->mapToGlobal(QPoint(cell.left(), cell.center().y())), reason, widget, QRect(), ShownMs);
}

enum class Outcome { Pass, Refused, Translated };

// Runs the typed text of one key through the rule. A key that types more than one character
// is refused whole when any of them is. translated receives the text to deliver instead when
// a character became another (the locale's decimal key becoming ".").
Outcome JudgeKey(KeyRule rule, const QKeyEvent *key, const QString &currentText, bool &edited, QString &translated,
                 QString &reason)
{
    QString text = currentText;
    QString delivered;
    bool wouldEdit = edited;
    for (const QChar c : key->text()) {
        const KeyVerdict verdict = FilterKey(rule, c.unicode(), text, wouldEdit, LocaleDecimalPoint());
        if (verdict.code == 0) {
            reason = RefusalText(rule, verdict.refusal);
            return Outcome::Refused;
        }
        delivered += QChar(verdict.code);
        text += QChar(verdict.code);
    }
    edited = wouldEdit;
    if (delivered == key->text())
        return Outcome::Pass;
    translated = delivered;
    return Outcome::Translated;
}

// Delivers the key again with the translated text in place of what was typed.
void Redeliver(QObject *receiver, const QKeyEvent *key, const QString &text)
{
    const int code = text == QLatin1String(".") ? int(Qt::Key_Period) : key->key();
    QKeyEvent translated(key->type(), code, key->modifiers(), text, key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(receiver, &translated);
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
        QString translated;
        QString reason;
        switch (JudgeKey(m_rule, key, m_edit->text(), m_edited, translated, reason)) {
        case Outcome::Pass:
            return false;
        case Outcome::Refused:
            ShowRefusal(m_edit, m_edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(), reason);
            return true;
        case Outcome::Translated:
            Redeliver(m_edit, key, translated);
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
        QString translated;
        QString reason;
        switch (JudgeKey(m_rule(current.column()), key, text, m_edited, translated, reason)) {
        case Outcome::Pass:
            return false;
        case Outcome::Refused:
            ShowRefusal(m_grid->viewport(), m_grid->visualRect(current), reason);
            return true;
        case Outcome::Translated:
            Redeliver(m_grid, key, translated);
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

// Keeps the keys of the menus' shortcuts from the controls of one window (see the header).
class MenuShortcutPriority : public QObject
{
public:
    MenuShortcutPriority(QWidget *window, QMenuBar *menus) : QObject(window), m_window(window), m_menus(menus)
    {
        // On the application: a shortcut's key goes first to the focused control, whichever it
        // is, cell editors that come and go included.
        qApp->installEventFilter(this);
    }

    ~MenuShortcutPriority() override
    {
        if (QCoreApplication::instance())
            qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        if (static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence typed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (!holds(m_menus->actions(), typed))
            return false;
        // Not accepted, so the key goes on to the shortcut instead of to the control.
        event->ignore();
        return true;
    }

private:
    static bool holds(const QList<QAction *> &actions, const QKeySequence &typed)
    {
        for (const QAction *action : actions) {
            if (!action->isEnabled())
                continue;
            if (action->shortcuts().contains(typed))
                return true;
            if (action->menu() && holds(action->menu()->actions(), typed))
                return true;
        }
        return false;
    }

    QWidget *m_window;
    QMenuBar *m_menus;
};

} // namespace

void GiveMenuShortcutsPriority(QWidget *window, QMenuBar *menus)
{
    new MenuShortcutPriority(window, menus);
}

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
