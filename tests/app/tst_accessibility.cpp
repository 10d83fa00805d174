/*
 * Checks what a screen reader is told about the main window and the dialogs. A window is shown and
 * its tree of accessible interfaces walked; controls and tables without a name are collected as
 * descriptions, so that one failure lists them together. The dialogs come from small maker
 * functions that a data table hands to one shared test. The tests of captions, cells, editors,
 * logo and preview instead ask single interfaces for exact names, roles or actions.
 */
#include "app/app_info.h"
#include "app/grid_view.h"
#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/error_form.h"
#include "dialogs/open_invoice_form.h"
#include "dialogs/user_terms.h"
#include "invoice/invoice_design.h"
#include "printing/fitted_image.h"
#include "printing/print_preview_form.h"
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <functional>
#include <memory>

using namespace tally;

namespace {

// Which control an interface belongs to, for a failure message: "role 0x1d at row 3, column 2
// in ItemsGrid".
QString Describe(QAccessibleInterface *iface)
{
    // The climb ends at the first interface that is backed by an object, giving its object name
    // or, when that is empty, its class name. An interface without an object adds nothing, so its
    // parent is tried next.
    QString where;
    for (QAccessibleInterface *up = iface; up && where.isEmpty(); up = up->parent()) {
        if (up->object() && !up->object()->objectName().isEmpty())
            where = up->object()->objectName();
        else if (up->object())
            where = QLatin1String(up->object()->metaObject()->className());
    }
    // The last argument of arg is the base: role 29 is shown as 0x1d.
    QString what = QStringLiteral("role 0x%1").arg(int(iface->role()), 0, 16);
    // Indexes count from 0 and the message from 1: rowIndex 2 is reported as row 3.
    if (QAccessibleTableCellInterface *cell = iface->tableCellInterface())
        what += QStringLiteral(" at row %1, column %2").arg(cell->rowIndex() + 1).arg(cell->columnIndex() + 1);
    return what + QStringLiteral(" in ") + where;
}

// Qt's calendar leaves the corner where its row of day names meets its column of week numbers
// empty. Its cursor moves between days only, so that cell never has the focus.
bool IsCalendarCorner(QAccessibleInterface *iface)
{
    QAccessibleTableCellInterface *cell = iface->tableCellInterface();
    // Without a table the cell's surroundings cannot be looked up, so it is not taken for the
    // corner and still has to have a name.
    if (!cell || cell->rowIndex() != 0 || cell->columnIndex() != 0 || !cell->table())
        return false;
    // The table is a view inside the calendar widget, so the calendar is found among its
    // ancestors. The first cell of another grid finds none and is checked like the rest.
    for (QObject *up = cell->table()->object(); up; up = up->parent()) {
        if (qobject_cast<QCalendarWidget *>(up))
            return true;
    }
    return false;
}

// What one walk gathers. The count shows that the walk met controls at all: two empty lists alone
// would also come from a tree with nothing in it.
struct Walk
{
    QStringList namelessFocusable;
    QStringList namelessTables;
    int focusable = 0;
};

// Every interface a screen reader reaches from iface, as it reaches them: through the
// accessible children, hidden ones included, since they are named before they are shown.
void WalkTree(QAccessibleInterface *iface, Walk &walk, int depth = 0)
{
    // Stops a tree in which a child leads back to its own ancestor. The macro returns from this
    // call only, and the calls above it go on with their next child, so the caller of the whole
    // walk has to ask whether the test failed.
    QVERIFY2(depth < 64, "the accessible tree does not end");
    // Trimmed, so a name made of blanks counts as none.
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (iface->state().focusable && !IsCalendarCorner(iface)) {
        ++walk.focusable;
        if (name.isEmpty())
            walk.namelessFocusable << Describe(iface);
    }
    // An interface counts as a table by its role or by offering table access; either is enough to
    // need a name.
    if ((iface->role() == QAccessible::Table || iface->tableInterface()) && name.isEmpty())
        walk.namelessTables << Describe(iface);
    for (int i = 0; i < iface->childCount(); ++i) {
        // A child can be null, and is then passed over.
        if (QAccessibleInterface *child = iface->child(i))
            WalkTree(child, walk, depth + 1);
    }
}

// A window whose controls a test looks at, and what keeps its data alive.
struct OpenedWindow
{
    std::unique_ptr<QWidget> window;
    std::shared_ptr<void> data;
};

using WindowMaker = std::function<OpenedWindow()>;

OpenedWindow ErrorList()
{
    return {std::make_unique<TErrorForm>(596, 512, QStringLiteral("Error in Shipping.\r\n")), nullptr};
}

OpenedWindow Terms()
{
    return {std::make_unique<TUserTermsForm>(TermsText()), nullptr};
}

OpenedWindow TermsAgreed()
{
    return {std::make_unique<TUserAgreedToForm>(TermsText()), nullptr};
}

OpenedWindow About()
{
    return {std::make_unique<TAboutDialog>(ProgramName(), ProgramDescription(), WebSiteAddress(), WebSiteUrl()),
            nullptr};
}

OpenedWindow Calendar()
{
    return {std::make_unique<TCalendarDialog>(nullptr, QDate(2020, 1, 30)), nullptr};
}

OpenedWindow Preview()
{
    auto pages = std::make_shared<PageList>();
    // Two pages, so that a test can step from "Page 1 of 2" to "Page 2 of 2".
    for (const QColor colour : {Qt::white, Qt::lightGray}) {
        QImage page(100, 140, QImage::Format_RGB32);
        page.fill(colour);
        pages->push_back(page);
    }
    // The form receives a plain pointer to the list; the shared pointer returned beside it is the
    // owner.
    return {std::make_unique<TPrintPreviewForm>(596, 512, pages.get()), pages};
}

OpenedWindow OpenInvoice()
{
    // The second invoice has no customer and no total: empty cells are named too.
    std::vector<ArchiveEntry> entries {
        {1, QStringLiteral("January 30, 2020"), QStringLiteral("Anna"), QStringLiteral("$10.00")},
        {2, QStringLiteral("February 1, 2020"), QString(), QString()}};
    return {std::make_unique<OpenInvoiceForm>(std::move(entries)), nullptr};
}

} // namespace

// Lets a test table carry the maker functions as a column. The macro specialises a Qt template, so
// it has to stand outside the namespaces.
Q_DECLARE_METATYPE(WindowMaker)

// What a screen reader finds in every window the program opens: a name on every control that
// takes the focus, every table and every cell.
class AccessibilityTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    QAccessibleInterface *accessible(QObject *object)
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
        // qFail is called directly because QVERIFY contains a bare return, which a function with a
        // result cannot use. It records the failure without leaving, so null is still returned.
        if (!iface)
            QTest::qFail("no accessible interface", __FILE__, __LINE__);
        return iface;
    }

    // Two passes over one window, first through the accessible tree and then over its child
    // widgets, add to the same list, which is judged once at the end.
    static void walkWindow(QWidget *window)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
        QVERIFY(iface);
        Walk walk;
        WalkTree(iface, walk);
        // A check that fails inside WalkTree leaves only that call, so the failure has to be asked
        // for here before going on.
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(walk.focusable > 0, "the walk found no control that takes the focus");
        // The widgets themselves as well, for one that is not reached through the tree.
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            // A widget with a focus proxy never holds the focus itself (a spin box's text field).
            if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy())
                continue;
            QAccessibleInterface *control = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(control);
            if (control->text(QAccessible::Name).trimmed().isEmpty())
                walk.namelessFocusable << Describe(control);
        }
        // Both passes can meet the same nameless control; equal descriptions are merged so that it
        // is reported once.
        walk.namelessFocusable.removeDuplicates();
        QVERIFY2(walk.namelessFocusable.isEmpty(),
                 qPrintable(QStringLiteral("nameless: ") + walk.namelessFocusable.join(QStringLiteral("; "))));
        QVERIFY2(walk.namelessTables.isEmpty(),
                 qPrintable(QStringLiteral("nameless tables: ") + walk.namelessTables.join(QStringLiteral("; "))));
    }

private slots:
    void initTestCase()
    {
        // Windows are closed between the tests, and Qt would otherwise take the closing of the
        // last one as the end of the program.
        QApplication::setQuitOnLastWindowClosed(false);
        // Switched on by hand, since no screen reader has to be running during the test.
        QAccessible::setActive(true);
    }

    // Qt Test runs this after each test function and data row, failed ones included, so no window
    // is left for the next.
    void cleanup() { closeWindow(); }

    void mainWindowNamesEveryControl()
    {
        startWindow();
        walkWindow(form.get());
    }

    void dialogNamesEveryControl_data()
    {
        QTest::addColumn<WindowMaker>("open");
        // The functions are wrapped explicitly because a value must have exactly the column's
        // type; a bare function name would not.
        QTest::newRow("error list") << WindowMaker(ErrorList);
        QTest::newRow("terms") << WindowMaker(Terms);
        QTest::newRow("terms agreed") << WindowMaker(TermsAgreed);
        QTest::newRow("about") << WindowMaker(About);
        QTest::newRow("calendar") << WindowMaker(Calendar);
        QTest::newRow("preview") << WindowMaker(Preview);
        QTest::newRow("open invoice") << WindowMaker(OpenInvoice);
    }

    void dialogNamesEveryControl()
    {
        QFETCH(WindowMaker, open);
        // Held in a local variable so that the window and its data last until the walk is over.
        const OpenedWindow opened = open();
        walkWindow(opened.window.get());
    }

    // The name is the caption beside the control, tied to it as its label; the hint stays the
    // description.
    void namesComeFromCaptions_data()
    {
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label"); // the caption tied to it, when it has one
        QTest::newRow("company") << "CompanyInfoMemo"
                                 << "Company Info."
                                 << "CompanyInfoLabel";
        QTest::newRow("customer") << "CustomerInfoMemo"
                                  << "Customer Info."
                                  << "CustomerInfoLabel";
        QTest::newRow("shipping info") << "ShippingInfoMemo"
                                       << "Shipping Info."
                                       << "ShippingInfoLabel";
        QTest::newRow("comments") << "FinalTextMemo"
                                  << "Comments"
                                  << "FinalTextLabel";
        QTest::newRow("invoice number") << "InvoiceNumberSpin"
                                        << "Invoice#"
                                        << "InvoiceNumberLabel";
        QTest::newRow("date") << "DateEdit"
                              << "Date"
                              << "DateLabel";
        QTest::newRow("shipping") << "ShippingEdit"
                                  << "Shipping"
                                  << "ShippingLabel";
        QTest::newRow("logo") << "LogoImage"
                              << "Logo"
                              << "LogoLabel";
        // The grids have no caption label of their own. Their empty last column makes the test
        // stop after name and description.
        QTest::newRow("items") << "ItemsGrid"
                               << "Items"
                               << "";
        QTest::newRow("taxes") << "TaxGrid"
                               << "Taxes"
                               << "";
        QTest::newRow("totals") << "TotalGrid"
                                << "Totals"
                                << "";
    }

    void namesComeFromCaptions()
    {
        QFETCH(QString, controlName);
        QFETCH(QString, name);
        QFETCH(QString, label);
        startWindow();
        auto *widget = control<QWidget>(qPrintable(controlName));
        QAccessibleInterface *iface = accessible(widget);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // Checked first, since two empty texts would compare equal in the next line.
        QVERIFY(!widget->toolTip().isEmpty());
        QCOMPARE(iface->text(QAccessible::Description), widget->toolTip());
        if (label.isEmpty())
            return;
        auto *caption = control<QLabel>(qPrintable(label));
        // The buddy is the tie on Qt's side; the relation looked up below is what a screen reader
        // receives. Both are checked.
        QCOMPARE(caption->buddy(), widget);
        QList<QAccessibleInterface *> labels;
        // Asks only for the interfaces that label this one; each entry pairs an interface with its
        // kind of relation.
        for (const auto &relation : iface->relations(QAccessible::Label))
            labels << relation.first;
        // Comparing pointers is enough, because Qt keeps one interface for each object.
        QVERIFY(labels.contains(accessible(caption)));
    }

    // A caption tied to its control shows exactly what it showed alone.
    void captionsLookTheSame_data()
    {
        QTest::addColumn<QString>("label");
        for (const char *label : {"LogoLabel", "CompanyInfoLabel", "CustomerInfoLabel", "ShippingInfoLabel",
                                  "FinalTextLabel", "InvoiceNumberLabel"})
            QTest::newRow(label) << label;
    }

    void captionsLookTheSame()
    {
        QFETCH(QString, label);
        startWindow();
        auto *caption = control<QLabel>(qPrintable(label));
        QVERIFY(caption->buddy());
        // A twin with the same text, font, palette, alignment and size but no buddy. The tie can
        // change the drawing: with a buddy QLabel reads "&" as the mark of a shortcut, without one
        // it shows the character.
        QLabel alone(caption->text());
        alone.setFont(caption->font());
        alone.setPalette(caption->palette());
        alone.setAlignment(caption->alignment());
        alone.resize(caption->size());
        QCOMPARE(alone.sizeHint(), caption->sizeHint());
        const auto drawn = [](QLabel &label) {
            QImage image(label.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            // DrawChildren without the window background keeps the parent's colours out, so both
            // labels are drawn on the same white.
            label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage shown = drawn(*caption);
        QCOMPARE(shown, drawn(alone));
        // Not an empty picture that would equal any other.
        QVERIFY(shown != QImage(shown.size(), QImage::Format_RGB32));
    }

    // row and column count the view's rows and columns from 1.
    void cellsAreNamed_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text"); // typed into the cell first, when not empty
        QTest::addColumn<QString>("name");
        // An empty cell is named by its column heading, its row and the word "empty"; a filled one
        // by its text alone, as "$2.50" below.
        QTest::newRow("empty quantity") << "ItemsGrid" << 3 << 2 << ""
                                        << "Qty, row 3, empty";
        QTest::newRow("empty item") << "ItemsGrid" << 100 << 1 << ""
                                    << "Items, row 100, empty";
        QTest::newRow("filled amount") << "ItemsGrid" << 1 << 3 << "$2.50"
                                       << "$2.50";
        QTest::newRow("empty rate") << "TaxGrid" << 2 << 2 << ""
                                    << "%, row 2, empty";
        // A tick box is never called empty: its name gives the place only.
        QTest::newRow("tick box") << "TaxGrid" << 1 << 3 << ""
                                  << "Apply, row 1";
        // In the totals the caption beside the value takes the place of heading and row number.
        QTest::newRow("empty total") << "TotalGrid" << 1 << 2 << ""
                                     << "Subtotal, empty";
        QTest::newRow("caption") << "TotalGrid" << 4 << 1 << ""
                                 << "Total";
    }

    void cellsAreNamed()
    {
        QFETCH(QString, grid);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, name);
        startWindow();
        auto *view = control<QTableView>(qPrintable(grid));
        QVERIFY(view);
        // Rows and columns are turned into indexes from 0 here and below: row 100, column 1 is
        // index 99, 0.
        if (!text.isEmpty())
            QVERIFY(view->model()->setData(view->model()->index(row - 1, column - 1), text, Qt::EditRole));
        QAccessibleInterface *table = accessible(view);
        QVERIFY(table && table->tableInterface());
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row - 1, column - 1);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), name);
    }

    // The tick column's heading is "Apply" to a screen reader and stays empty on screen.
    void tickColumnHeading()
    {
        startWindow();
        auto *taxes = control<QTableView>("TaxGrid");
        QVERIFY(taxes);
        // The visible heading is asked from the model, the spoken ones from the accessible table,
        // so the two can differ.
        QCOMPARE(taxes->model()->headerData(TaxCheckCol, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        QAccessibleInterface *table = accessible(taxes);
        QVERIFY(table);
        QStringList headings;
        // Headings are picked out of the table's children by role; cells and the rest are passed
        // over. Comparing the whole list checks their order too.
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface *child = table->child(i);
            if (child && child->role() == QAccessible::ColumnHeader)
                headings << child->text(QAccessible::Name);
        }
        QCOMPARE(headings, QStringList({"Tax", "%", "Apply"}));
        QAccessibleInterface *tick = table->tableInterface()->cellAt(0, TaxCheckCol);
        QVERIFY(tick);
        // This state is what tells a screen reader that the cell can be ticked.
        QVERIFY(tick->state().checkable);
    }

    // A grid's cell editor takes the focus from the grid: it carries the cell's place.
    void cellEditorsAreNamed_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        // The names leave out "empty" even though nothing was typed into these cells: an editor's
        // name carries the place only.
        QTest::newRow("item") << "ItemsGrid" << 2 << 1 << "Items, row 2";
        QTest::newRow("tax") << "TaxGrid" << 1 << 1 << "Tax, row 1";
        QTest::newRow("total") << "TotalGrid" << 3 << 2 << "Shipping";
    }

    void cellEditorsAreNamed()
    {
        QFETCH(QString, grid);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, name);
        startWindow();
        auto *view = control<QTableView>(qPrintable(grid));
        QVERIFY(view);
        // The grid takes the focus before a cell becomes current, so that the editor then takes it
        // over from the grid.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row - 1, column - 1));
        // The taxes and the totals open their editor as soon as a cell becomes current.
        if (!view->indexWidget(view->currentIndex()))
            view->edit(view->currentIndex());
        // Looked up through the focus and not by a search, since the focused control is the one a
        // screen reader announces.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // Makes sure that the focus is in this grid's editor and not in another text field of the
        // window.
        QCOMPARE(editor->parentWidget(), view->viewport());
        QCOMPARE(accessible(editor)->text(QAccessible::Name), name);
    }

    // The logo is a button a screen reader can press: it opens the picture dialog.
    void logoIsAPushButton()
    {
        startWindow();
        QAccessibleInterface *logo = accessible(control<FittedImage>("LogoImage"));
        QVERIFY(logo);
        QCOMPARE(logo->role(), QAccessible::Button);
        QVERIFY(logo->state().focusable);
        // The press goes through the interface a screen reader uses, without any mouse or key
        // event.
        QAccessibleActionInterface *actions = logo->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The answer has to be queued before the press, which asks for the picture at once.
        prompts->pictures.push_back(QString()); // cancelled
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(prompts->asked, QStringList {"picture"});
    }

    // The preview's page is a picture, named by the page it shows.
    void previewPageIsAPicture()
    {
        const OpenedWindow opened = Preview();
        // The cast needs no check, because Preview() builds exactly this form.
        auto *form = static_cast<TPrintPreviewForm *>(opened.window.get());
        QAccessibleInterface *page = accessible(form->PageImage);
        QVERIFY(page);
        QCOMPARE(page->role(), QAccessible::Graphic);
        // An action would offer the picture as something to press, so there must be no action
        // interface or an empty one.
        QVERIFY(!page->actionInterface() || page->actionInterface()->actionNames().isEmpty());
        QCOMPARE(page->text(QAccessible::Name), QString("Page 1 of 2"));
        // The same interface is asked again after the step: the name has to follow the page shown
        // and not stay as first read.
        form->ForwardBtnClick();
        QCOMPARE(page->text(QAccessible::Name), QString("Page 2 of 2"));
    }
};

TV_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
