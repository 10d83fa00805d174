#include "printing/fitted_image.h"
#include "printing/page_drawing.h"
#include "support/png_file.h"
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

// The invoice window driven as a user drives it, on a configuration whose terms are accepted.
class MainWindowTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    const QString LogoMessage
        = QStringLiteral("message: Error loading company logo. The logo file type should be: .bmp .png .jpg .jpeg");

    // Holds the files a test offers as the user's choice, apart from the window's own folder, so a
    // Logo found in that folder must be a copy. The directory lasts for the whole run and names
    // such as logo.png recur, so each test writes its file before queuing the path.
    QTemporaryDir pictures;

    QString picturePath(const QString &name) const { return pictures.filePath(name); }

    // Encodes a plain one-colour image in memory. The format is named by the caller and not taken
    // from a file name, which lets a test store PNG bytes under a .jpg or .txt name.
    QByteArray pictureBytes(const QColor &colour, const char *format, QSize size = QSize(30, 20))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        // The buffer writes straight into bytes, so the array is complete once save returns.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    // Opens the cell editor the way a user does, by clicking the cell and typing, and leaves
    // the editor open with the focus in it.
    void typeIntoCell(QTableView *grid, int row, int col, const QString &text)
    {
        // Rows are counted as in cell(), where row 0 is the heading, while the model starts at the
        // first line below it: row 1 here is model row 0.
        const QModelIndex index = grid->model()->index(row - 1, col);
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // The click alone may have opened an editor, which is then a child of the viewport. The
        // parent check tells it from an ordinary line edit, such as the date box, that still holds
        // the focus.
        if (editor && editor->parentWidget() == grid->viewport()) {
            // Selecting the old text makes the typed text replace it instead of being added to it.
            editor->selectAll();
            QTest::keyClicks(editor, text);
            return;
        }
        // With no editor open yet, the first key goes to the grid to open one and the rest to
        // whatever then has the focus: "Widget" is sent as "W" and "idget".
        QTest::keyClicks(grid, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }

private slots:
    void initTestCase()
    {
        // Each test closes its window, and by default closing the last window makes the
        // application quit while further tests are still to run.
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(pictures.isValid());
    }

    void init()
    {
        startWindow();
        // Tests compare prompts->asked as a whole list, so a message shown at start would shift
        // every expected entry.
        QVERIFY(prompts->asked.isEmpty());
    }

    // Qt Test calls this even when a check has ended the test early, so a failing test does not
    // leave its window open for the next one.
    void cleanup() { closeWindow(); }

    // Each row gives a control's rectangle at the design size and after growth, which together
    // show how it is anchored. A control held to the right edge gains 100 in x, one held to the
    // bottom gains 50 in y, and one that stretches gains the same amounts in width or height.
    void designGeometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("design");
        QTest::addColumn<QRect>("grown");
        // Grown: the window made 100 pixels wider and 50 higher.
        QTest::addRow("company memo") << "CompanyInfoMemo" << QRect(144, 32, 224, 100) << QRect(144, 32, 224, 100);
        // Stretches both ways: 456 + 100 = 556 wide and 224 + 50 = 274 high, with its corner
        // unmoved.
        QTest::addRow("items grid") << "ItemsGrid" << QRect(16, 272, 456, 224) << QRect(16, 272, 556, 274);
        // Grows wider but keeps its height, moving down from 520 to 570 to make room for the
        // taller items grid.
        QTest::addRow("comment memo") << "FinalTextMemo" << QRect(16, 520, 456, 56) << QRect(16, 570, 556, 56);
        QTest::addRow("clear button") << "ClearBtn" << QRect(488, 8, 196, 28) << QRect(588, 8, 196, 28);
        QTest::addRow("number") << "InvoiceNumberSpin" << QRect(574, 48, 106, 28) << QRect(674, 48, 106, 28);
        // Moves right with the window edge and grows taller, which is why the controls below it
        // move down by 50.
        QTest::addRow("tax grid") << "TaxGrid" << QRect(488, 136, 192, 116) << QRect(588, 136, 192, 166);
        QTest::addRow("tax summary") << "ShowTaxSummaryCheck" << QRect(534, 261, 142, 23) << QRect(634, 311, 142, 23);
        QTest::addRow("shipping") << "ShippingEdit" << QRect(576, 300, 104, 28) << QRect(676, 350, 104, 28);
        QTest::addRow("save") << "SaveBtn" << QRect(488, 504, 192, 28) << QRect(588, 554, 192, 28);
        QTest::addRow("preview") << "PrintPreviewBtn" << QRect(488, 548, 88, 28) << QRect(588, 598, 88, 28);
        QTest::addRow("logo") << "LogoImage" << QRect(16, 32, 100, 100) << QRect(16, 32, 100, 100);
    }

    void designGeometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, design);
        QFETCH(QRect, grown);
        QWidget *widget = control<QWidget>(qPrintable(name));
        QVERIFY(widget);
        // The expected rectangles hold only for a central widget of exactly this size, so it is
        // checked before any of them.
        QCOMPARE(form->centralWidget()->size(), QSize(696, 588));
        QCOMPARE(widget->geometry(), design);
        form->resize(form->width() + 100, form->height() + 50);
        // The layout may follow the resize only once events are processed, so the comparison is
        // retried until it holds.
        QTRY_COMPARE(widget->geometry(), grown);
    }

    // The design size of 696 by 588 belongs to the area below the menu bar, so the bar's height is
    // added for the whole window. The requested 400 by 300 is too small in both directions, which
    // tests both limits at once.
    void windowNeverShrinksBelowItsDesign()
    {
        QCOMPARE(form->size(), QSize(696, 588 + form->menuBar()->height()));
        form->resize(400, 300);
        QTRY_COMPARE(form->size(), QSize(696, 588 + form->menuBar()->height()));
        // The labels stay beside their controls.
        auto *label = control<QLabel>("CustomerInfoLabel");
        QCOMPARE(label->x(), 16);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height.
        // Adding 1 gives the edge itself, here 158, two pixels above 160.
        QCOMPARE(label->geometry().bottom() + 1, 160 - 2);
    }

    // The description column takes the width the window gains and gives it back; the number
    // columns keep their design widths.
    void itemsColumnTakesTheExtraWidth()
    {
        auto *items = control<QTableView>("ItemsGrid");
        const QList<int> design {265, 43, 61, 70};
        // Reads the widths afresh at each call, which lets QTRY_COMPARE below see the columns
        // change while it waits.
        const auto widths = [items] {
            QList<int> all;
            for (int col = 0; col < items->model()->columnCount(); ++col)
                all << items->columnWidth(col);
            return all;
        };
        QCOMPARE(widths(), design);
        const QSize start = form->size();
        form->resize(start.width() + 120, start.height() + 40);
        // The first column goes from 265 to 385 and the other three stay as they are. The
        // parentheses around the list keep the macro from splitting it at its commas.
        QTRY_COMPARE(widths(), (QList<int> {265 + 120, 43, 61, 70}));
        // Shrinking back must return exactly the 120 pixels gained, or the columns would no longer
        // match the design.
        form->resize(start);
        QTRY_COMPARE(widths(), design);
    }

    // At the design size a value wider than its cell shows whole as the cell's tool tip; over
    // a value that fits the grid keeps its own hint.
    void cutOffValuesShowWhole_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QPoint>("cell"); // column, row of the model
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("cutOff");
        QTest::addRow("large amount") << "ItemsGrid" << QPoint(2, 0) << "$123456789012.50" << true;
        QTest::addRow("large line total") << "ItemsGrid" << QPoint(3, 4) << "$1234567890123.00" << true;
        QTest::addRow("small amount") << "ItemsGrid" << QPoint(2, 0) << "$5.00" << false;
        QTest::addRow("long description")
            << "ItemsGrid" << QPoint(0, 1) << "Stainless steel garden shears with an extra long handle, boxed" << true;
        QTest::addRow("large total") << "TotalGrid" << QPoint(1, 3) << "$98765432109876.50" << true;
        QTest::addRow("small total") << "TotalGrid" << QPoint(1, 3) << "$12.00" << false;
    }

    // Puts the value in the cell through the model, then asks for a tool tip over the middle of
    // that cell.
    void cutOffValuesShowWhole()
    {
        QFETCH(QString, gridName);
        QFETCH(QPoint, cell);
        QFETCH(QString, value);
        QFETCH(bool, cutOff);
        // A tip left from the previous row would satisfy the visibility check below, so it has to
        // be gone first.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        auto *grid = control<QTableView>(qPrintable(gridName));
        // The point holds column then row, while index() takes row then column, hence y before x.
        const QModelIndex index = grid->model()->index(cell.y(), cell.x());
        QVERIFY(grid->model()->setData(index, value));
        const QPoint at = grid->visualRect(index).center();
        // The event is sent directly rather than by hovering, which avoids waiting for the tool
        // tip delay. It needs the same point twice, in viewport and in screen coordinates.
        QHelpEvent hover(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        // For a value that fits, the expected text is the grid's own tool tip, so showing the
        // value there would fail as well.
        QCOMPARE(QToolTip::text(), cutOff ? value : grid->toolTip());
    }

    // Fills both sides of the invoice, presses Clear and checks each part. The customer, shipping,
    // date, items and total values go, while the company text, closing text, tax names and rates,
    // invoice number and summary choice stay.
    void clearEmptiesTheCustomerSideOnly()
    {
        form->setCompanyInfo("Our company");
        form->setFinalText("Thanks");
        form->setCustomerInfo("A customer");
        form->setShippingInfo("A street");
        form->setDateText("May 1, 2020");
        form->setShippingText("5");
        form->taxGrid().setCell(0, 1, "GST");
        form->taxGrid().setCell(1, 1, "5");
        // The third tax column is the tick. It belongs to the single invoice, so it is expected
        // back at "0" although the name and rate beside it are kept.
        form->taxGrid().setCell(2, 1, "1");
        // A line far down the grid shows that clearing reaches beyond the first rows.
        form->itemsGrid().setCell(0, 100, "Last line");
        form->totalGrid().setCell(1, 3, "$5.00");
        form->setShowTaxSummary(false);
        form->setInvoiceNumber(3);
        // Compared again at the end to show that clearing neither creates nor removes a file in
        // the folder. Only names are compared, not contents.
        const QStringList before = QDir(folder).entryList(QDir::Files);

        QTest::mouseClick(control<QPushButton>("ClearBtn"), Qt::LeftButton);

        QCOMPARE(form->customerInfo(), QString());
        QCOMPARE(form->shippingInfo(), QString());
        QCOMPARE(form->dateText(), QString());
        QCOMPARE(form->shippingText(), QString());
        // Four empty strings, one for each row of the value column; the labels in column 0 must
        // survive, as the next check shows.
        QCOMPARE(form->totalGrid().column(1), QStringList(4, QString()));
        QCOMPARE(form->totalGrid().cell(0, 3), QStringLiteral("Total"));
        QCOMPARE(form->taxGrid().cell(2, 1), QStringLiteral("0"));
        // One row more than MaxItems because the heading counts as row 0, so clearing must blank
        // the lines without removing them.
        QCOMPARE(form->itemsGrid().gridRowCount(), MaxItems + 1);
        QCOMPARE(form->itemsGrid().cell(0, 100), QString());
        QCOMPARE(form->itemsGrid().cell(0, 0), QStringLiteral("Items"));
        QCOMPARE(form->companyInfo(), QStringLiteral("Our company"));
        QCOMPARE(form->finalText(), QStringLiteral("Thanks"));
        QCOMPARE(form->taxGrid().cell(0, 1), QStringLiteral("GST"));
        QCOMPARE(form->taxGrid().cell(1, 1), QStringLiteral("5"));
        QCOMPARE(form->invoiceNumber(), 3);
        QVERIFY(!form->showTaxSummary());
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    }

    // Follows the flag that decides whether printing first asks to recalculate. Typing in the
    // shipping box or an item cell sets it and Calculate resets it.
    void invoiceEditedFollowsTypedKeys()
    {
        QVERIFY(!form->invoiceEdited());
        // Memos, the date, the number and ticking a tax with the mouse are no edit.
        QTest::keyClicks(control<QPlainTextEdit>("CustomerInfoMemo"), "Someone");
        auto *taxes = control<QTableView>("TaxGrid");
        QTest::mouseClick(taxes->viewport(), Qt::LeftButton, {},
                          taxes->visualRect(form->taxGrid().index(0, 2)).center());
        // Confirms that the click really ticked the tax; without this, a click that missed would
        // also leave the flag unset.
        QCOMPARE(form->taxGrid().cell(2, 1), QStringLiteral("1"));
        QVERIFY(!form->invoiceEdited());

        QTest::keyClicks(control<QLineEdit>("ShippingEdit"), "5");
        QVERIFY(form->invoiceEdited());
        QTest::mouseClick(control<QPushButton>("CalculateBtn"), Qt::LeftButton);
        // Calculating brings the totals up to date with what was typed, so there is nothing left
        // to ask about.
        QVERIFY(!form->invoiceEdited());

        typeIntoCell(control<QTableView>("ItemsGrid"), 1, 2, "12");
        QVERIFY(form->invoiceEdited());
        // Clearing leaves the flag as it is.
        QTest::mouseClick(control<QPushButton>("ClearBtn"), Qt::LeftButton);
        QVERIFY(form->invoiceEdited());
    }

    // Two clicks on the same point must set the tick and remove it again. Model row 2 is row 3 in
    // cell(), and the last check shows that the first tax was left alone.
    void tickBoxToggles()
    {
        auto *taxes = control<QTableView>("TaxGrid");
        const QPoint cell = taxes->visualRect(form->taxGrid().index(2, 2)).center();
        QTest::mouseClick(taxes->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(form->taxGrid().cell(2, 3), QStringLiteral("1"));
        QTest::mouseClick(taxes->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(form->taxGrid().cell(2, 3), QStringLiteral("0"));
        QCOMPARE(form->taxGrid().cell(2, 1), QStringLiteral("0"));
    }

    // The typed text is still in an open editor when Ctrl+S arrives, so finding it in the file
    // shows that the editor's content was taken over before saving.
    void saveShortcutWorksInsideACellEditor()
    {
        typeIntoCell(control<QTableView>("ItemsGrid"), 1, 0, "Widget");
        // The key goes to the focused editor and not to the window, which tests that the editor
        // does not swallow the shortcut.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(folder + "Projects.json"));
        QVERIFY(ReadFileBytes(folder + "Projects.json").contains("\"Widget\""));
    }

    void quitShortcutClosesFromAnywhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addRow("comment memo") << "FinalTextMemo";
        QTest::addRow("cell editor") << "ItemsGrid";
    }

    // Runs once from a memo and once from an open cell editor, since either could keep the key for
    // itself.
    void quitShortcutClosesFromAnywhere()
    {
        QFETCH(QString, focus);
        if (focus == QLatin1String("ItemsGrid"))
            typeIntoCell(control<QTableView>("ItemsGrid"), 2, 0, "Pen");
        else
            control<QWidget>(qPrintable(focus))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        // Closing may happen only after the key event has been handled, so the check waits for the
        // window to disappear.
        QTRY_VERIFY(!form->isVisible());
        // Closing writes the state, the typed cell included.
        QVERIFY(QFile::exists(folder + "Settings.json"));
        // "Pen" was never committed by Enter or by leaving the cell, so its presence shows that
        // closing takes over the open editor first.
        if (focus == QLatin1String("ItemsGrid"))
            QVERIFY(ReadFileBytes(folder + "Settings.json").contains("\"Pen\""));
    }

    // The error list is asked to be 100 pixels smaller than the window in each direction,
    // following the window's current size and not its design size.
    void errorListTakesTheWindowSize()
    {
        form->itemsGrid().setCell(0, 1, "Widget");
        // Column 2 is the amount, and "abc" is no number. Naming the item in column 0 lets the
        // message say which line is wrong.
        form->itemsGrid().setCell(2, 1, "abc");
        QTest::mouseClick(control<QPushButton>("CalculateBtn"), Qt::LeftButton);
        // The width is 696 - 100 = 596. The height of 512 likewise stands for a window 612 high,
        // the 588 of the design plus 24 for the menu bar.
        QCOMPARE(prompts->asked, QStringList {"errors 596x512: Error in Amount for item \"Widget\"\r\n"});
        // The line with the bad amount adds nothing, yet the total is still written rather than
        // left empty.
        QCOMPARE(form->totalGrid().cell(1, 3), QStringLiteral("$0.00"));

        form->resize(form->width() + 104, form->height() + 30);
        // 696 + 104 = 800; the list is opened again only once the window has reached that width.
        QTRY_COMPARE(form->width(), 800);
        QTest::mouseClick(control<QPushButton>("CalculateBtn"), Qt::LeftButton);
        QCOMPARE(prompts->lastWidth, form->width() - 100);
        QCOMPARE(prompts->lastHeight, form->height() - 100);
    }

    // Clicking the date box opens the calendar, which starts at the date chosen last. The first
    // reply queued here is a date and the second, nullopt, is a cancelled dialog.
    void calendarRemembersTheLastDate()
    {
        auto *date = control<QLineEdit>("DateEdit");
        prompts->dates = {QDate(2021, 3, 5), std::nullopt};
        QTest::mouseClick(date, Qt::LeftButton);
        // Before any choice the calendar starts at this date, which the box itself has not been
        // given by the test.
        QCOMPARE(prompts->lastInitialDate, QDate(2020, 1, 30));
        QCOMPARE(date->text(), QStringLiteral("March 5, 2021"));
        QTest::mouseClick(date, Qt::LeftButton);
        QCOMPARE(prompts->lastInitialDate, QDate(2021, 3, 5));
        // Cancelling leaves the text of the earlier choice in place.
        QCOMPARE(date->text(), QStringLiteral("March 5, 2021"));
        QVERIFY(!form->invoiceEdited());
        // Choosing a date is not yet leaving the box: nothing is saved.
        QVERIFY(!QFile::exists(folder + "Projects.json"));
    }

    void leavingTheDateBoxSaves_data()
    {
        QTest::addColumn<int>("key");
        QTest::addRow("tab") << int(Qt::Key_Tab);
        QTest::addRow("enter") << int(Qt::Key_Return);
    }

    // Typing alone must not save; only the key that ends the entry does. The file is therefore
    // checked both before and after that key.
    void leavingTheDateBoxSaves()
    {
        QFETCH(int, key);
        auto *date = control<QLineEdit>("DateEdit");
        date->setFocus();
        QTest::keyClicks(date, "1/2/2020");
        QVERIFY(!QFile::exists(folder + "Projects.json"));
        QTest::keyClick(date, Qt::Key(key));
        // The JSON writer escapes each slash with a backslash, so 1/2/2020 is searched for as
        // 1\/2\/2020, with the spaces the writer puts around the colon.
        QVERIFY(ReadFileBytes(folder + "Projects.json").contains("\"date\" : \"1\\/2\\/2020\""));
    }

    // Saves invoice 1, steps up to 2 and back down. Number 2 has never been saved, so its date is
    // empty, and returning to 1 must load the stored text again.
    void changingTheNumberShowsItsInvoice()
    {
        form->setDateText("first");
        // Saving first is what makes the way back possible, because "first" is read from the
        // stored invoice once the box has been emptied.
        form->SaveBtnClick();
        auto *spin = control<QSpinBox>("InvoiceNumberSpin");
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(form->invoiceNumber(), 2);
        QCOMPARE(form->dateText(), QString());
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(form->dateText(), QStringLiteral("first"));
    }

    // An empty array is valid JSON but not the form the window expects, so saving has to report
    // it.
    void errorsAreShownAndTheWindowGoesOn()
    {
        QVERIFY(WriteFileBytes(folder + "Projects.json", "[]"));
        QTest::mouseClick(control<QPushButton>("SaveBtn"), Qt::LeftButton);
        QCOMPARE(
            prompts->asked,
            QStringList {
                QStringLiteral("message: \"%1Projects.json\" is not a valid JSON configuration file.").arg(folder)});
        // The file must keep its bytes: a save that fails may not replace content it could not
        // read.
        QCOMPARE(ReadFileBytes(folder + "Projects.json"), QByteArray("[]"));
        QVERIFY(form->isVisible());
    }

    void logoIsKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // The smallest GIF: one white pixel. Qt reads GIF but cannot write it.
        const QByteArray gif
            = QByteArray::fromHex("47494638396101000100800000ffffff0000002c00000000010001000002024401003b");
        QTest::addRow("gif") << "logo.gif" << gif << QSize(1, 1);
        // The capitals in the extension show that its case does not matter.
        QTest::addRow("png") << "logo.PNG" << pictureBytes(Qt::blue, "PNG") << QSize(30, 20);
        QTest::addRow("jpeg") << "logo.jpeg" << pictureBytes(Qt::blue, "JPEG") << QSize(30, 20);
        QTest::addRow("bmp") << "logo.bmp" << pictureBytes(Qt::blue, "BMP") << QSize(30, 20);
    }

    // Clicks the label instead of the picture, which opens the same dialog. The dialog must start
    // in the current directory and offer all the accepted extensions.
    void logoIsKept()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QVERIFY(WriteFileBytes(picturePath(name), bytes));
        prompts->pictures = {picturePath(name)};
        QTest::mouseClick(control<QLabel>("LogoLabel"), Qt::LeftButton);
        QCOMPARE(prompts->asked, QStringList {"picture"});
        QCOMPARE(prompts->lastPictureFolder, QDir::currentPath());
        QCOMPARE(prompts->lastPictureFilter, QStringLiteral("Image (*.png *.bmp *.jpeg *.jpg *.gif)"));
        // The copy equals the chosen file byte for byte, so it is not encoded anew. It is called
        // Logo whatever the source was named, and therefore carries no extension.
        QCOMPARE(ReadFileBytes(folder + "Logo"), bytes);
        QCOMPARE(control<FittedImage>("LogoImage")->image().size(), size);
    }

    // Picks two files in turn and then cancels, which the empty path stands for.
    void choosingTwiceReplacesTheCopy()
    {
        QVERIFY(WriteFileBytes(picturePath("a.png"), pictureBytes(Qt::red, "PNG")));
        // This one is 8 by 8 where the first is 30 by 20, so the size shown tells which of them is
        // on display.
        QVERIFY(WriteFileBytes(picturePath("b.png"), pictureBytes(Qt::green, "PNG", QSize(8, 8))));
        prompts->pictures = {picturePath("a.png"), picturePath("b.png"), QString()};
        auto *logo = control<FittedImage>("LogoImage");
        QTest::mouseClick(logo, Qt::LeftButton);
        QTest::mouseClick(logo, Qt::LeftButton);
        QCOMPARE(ReadFileBytes(folder + "Logo"), ReadFileBytes(picturePath("b.png")));
        // Cancelling the dialog changes nothing.
        QTest::mouseClick(logo, Qt::LeftButton);
        QCOMPARE(ReadFileBytes(folder + "Logo"), ReadFileBytes(picturePath("b.png")));
        QCOMPARE(logo->image().size(), QSize(8, 8));
    }

    // Each row is refused for its own reason. The PNG bytes named .jpg and .txt would decode well
    // enough, but the extension has to be an accepted one and has to agree with the content.
    void unreadableLogoKeepsTheEarlierCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("not a picture") << "notes.png" << QByteArray("just some text");
        QTest::addRow("content is not the extension") << "photo.jpg" << pictureBytes(Qt::blue, "PNG");
        QTest::addRow("unknown extension") << "logo.txt" << pictureBytes(Qt::blue, "PNG");
        QTest::addRow("empty file") << "empty.bmp" << QByteArray();
        QTest::addRow("huge picture") << "huge.png" << tally::test::PngWithoutPixels(40000, 40000);
    }

    // Chooses a good picture and then the bad one. The message appears after the second dialog
    // only, and both the kept file and the picture shown are still those of the first.
    void unreadableLogoKeepsTheEarlierCopy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QByteArray earlier = pictureBytes(Qt::red, "PNG");
        QVERIFY(WriteFileBytes(picturePath("earlier.png"), earlier));
        QVERIFY(WriteFileBytes(picturePath(name), bytes));
        prompts->pictures = {picturePath("earlier.png"), picturePath(name)};
        auto *logo = control<FittedImage>("LogoImage");
        QTest::mouseClick(logo, Qt::LeftButton);
        QTest::mouseClick(logo, Qt::LeftButton);
        QCOMPARE(prompts->asked, (QStringList {"picture", "picture", LogoMessage}));
        // Some of the refused files also hold a picture of 30 by 20, so it is the bytes that prove
        // the red one was kept.
        QCOMPARE(ReadFileBytes(folder + "Logo"), earlier);
        QCOMPARE(logo->image().size(), QSize(30, 20));
    }

    void logoThatCannotBeWrittenIsReported()
    {
        QVERIFY(WriteFileBytes(picturePath("logo.png"), pictureBytes(Qt::red, "PNG")));
        // Removed after the window has started, so the picture itself is readable and only writing
        // the copy fails.
        QDir(folder).removeRecursively();
        prompts->pictures = {picturePath("logo.png")};
        QTest::mouseClick(control<FittedImage>("LogoImage"), Qt::LeftButton);
        QCOMPARE(prompts->asked, (QStringList {"picture", LogoMessage}));
        // Nothing is shown that was not also kept, so the control stays empty.
        QVERIFY(control<FittedImage>("LogoImage")->image().isNull());
    }

    // Too large for Qt's decoding limit as a whole: kept as it is, shown and printed scaled.
    void largeLogoIsKeptShownAndPrinted()
    {
        // At four bytes a pixel the full picture would take 6000 x 6000 x 4 = 144,000,000 bytes.
        // The two colours, red on the left and blue on the right, show that the whole width
        // survives the scaling.
        const QByteArray bytes = tally::test::TwoColourPng(6000, 6000);
        QVERIFY(WriteFileBytes(picturePath("large.png"), bytes));
        prompts->pictures = {picturePath("large.png")};
        auto *logo = control<FittedImage>("LogoImage");
        QTest::mouseClick(logo, Qt::LeftButton);
        QCOMPARE(prompts->asked, QStringList {"picture"});
        QCOMPARE(ReadFileBytes(folder + "Logo"), bytes);
        // Only the image held for display is reduced, to 2048 on a side; the file checked above
        // stays whole.
        QCOMPARE(logo->image().size(), QSize(2048, 2048));
        const QImage shown = logo->grab().toImage();
        const QRect area = logo->imageArea();
        QCOMPARE(area.size(), QSize(100, 100));
        // The samples lie 5 pixels inside the left and right edges, clear of the border and of the
        // middle, where the colours meet.
        QCOMPARE(shown.pixelColor(area.left() + 5, area.center().y()), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(area.right() - 5, area.center().y()), QColor(Qt::blue));

        // An A4 page at 300 dpi: margin 124, a logo box of 496 pixels.
        printer->dpi = 300;
        printer->width = 2480;
        printer->height = 3508;
        QTest::mouseClick(control<QPushButton>("PrintPreviewBtn"), Qt::LeftButton);
        QCOMPARE(prompts->asked, (QStringList {"picture", "preview 596x512: 1 pages"}));
        const PageDrawing &drawing = prompts->lastPreviewPages.front();
        // Painted at the drawing's own size, so one image pixel is one page pixel and the
        // positions below can be read straight from the margin and box.
        const QImage page = PaintPageAtSize(drawing, drawing.size);
        // The box runs from 124 to 620 both ways. Across, 144 lies in its left half and 524 in its
        // right half; down, 372 is the middle and 624 is just below the box, where the page must
        // be white.
        QCOMPARE(page.pixelColor(124 + 20, 124 + 248), QColor(Qt::red));
        QCOMPARE(page.pixelColor(124 + 400, 124 + 248), QColor(Qt::blue));
        QCOMPARE(page.pixelColor(124 + 400, 124 + 500), QColor(Qt::white));
    }

    // A kept copy that cannot be read when printing: the error ends the command.
    void unreadableKeptLogoStopsThePrint()
    {
        printer->dpi = 72;
        printer->width = 595;
        printer->height = 842;
        // Written after the window has started, so the damage is met only when the print command
        // reads the file again.
        QVERIFY(WriteFileBytes(folder + "Logo", "damaged since the start"));
        QTest::mouseClick(control<QPushButton>("PrintBtn"), Qt::LeftButton);
        QCOMPARE(prompts->asked.size(), 1);
        const QString start = QStringLiteral("message: The company logo \"%1Logo\" cannot be loaded: ").arg(folder);
        // Only the start is compared, because the reason that follows the colon is not fixed by
        // this test.
        QVERIFY2(prompts->asked.front().startsWith(start), qPrintable(prompts->asked.front()));
        // An empty log shows that the error came before any print job was begun.
        QVERIFY(printer->log.isEmpty());
    }

    void logoIsReachedAndOpenedFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::addRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // A real press of the keypad key carries the keypad modifier, so it has to be accepted
        // although it is not a key without modifiers.
        QTest::addRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    // Walks the end of the tab order, from the preview button to the logo and on to the company
    // memo, forwards and then backwards, and opens the picture dialog on the way.
    void logoIsReachedAndOpenedFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto *last = control<QPushButton>("PrintPreviewBtn");
        auto *logo = control<FittedImage>("LogoImage");
        QCOMPARE(QApplication::focusWidget(), control<QPlainTextEdit>("CompanyInfoMemo")); // where the window opens
        last->setFocus(Qt::TabFocusReason);
        // The steps below start from this button, so the focus must have arrived before Tab is
        // pressed.
        QTRY_COMPARE(QApplication::focusWidget(), last);
        QTest::keyClick(last, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), logo);

        QVERIFY(WriteFileBytes(picturePath("logo.png"), pictureBytes(Qt::blue, "PNG")));
        prompts->pictures = {picturePath("logo.png")};
        QTest::keyClick(logo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(prompts->asked, QStringList {"picture"});
        QCOMPARE(logo->image().size(), QSize(30, 20));

        // Other keys do nothing; Tab goes on round to the first control, Shift+Tab comes back.
        QTest::keyClick(logo, Qt::Key_A);
        // Space opens the dialog only when pressed without Ctrl, so the list of requests must not
        // grow.
        QTest::keyClick(logo, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(prompts->asked, QStringList {"picture"});
        QTest::keyClick(logo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control<QPlainTextEdit>("CompanyInfoMemo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), logo);
        QTest::keyClick(logo, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), last);
    }

    // Triggers the menu actions directly, without opening the menus. The font, the about box and
    // the terms make one request each, in that order.
    void menuCommands()
    {
        prompts->fonts = {QFont("Serif", 15, QFont::Bold)};
        control<QAction>("MenuPrinterFont")->trigger();
        QCOMPARE(form->printerFont().name, QStringLiteral("Serif"));
        QCOMPARE(form->printerFont().size, 15);
        // The bold weight of the chosen font comes back as style 1.
        QCOMPARE(form->printerFont().style, 1);
        control<QAction>("MenuItem1")->trigger();
        control<QAction>("MenuItem2")->trigger();
        QCOMPARE(prompts->asked.size(), 3);
        QVERIFY(prompts->asked.at(1).startsWith("about: Tallyvane|Build invoices quickly and easily.\r\nVersion "
                                                "Tallyvane 2020.2.1 Beta|"));
        QCOMPARE(prompts->asked.at(2), QStringLiteral("agreed terms"));
        QCOMPARE(control<QAction>("MenuSave")->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(control<QAction>("MenuPrintPreview")->shortcut(), QKeySequence("Ctrl+Shift+P"));
        QCOMPARE(control<QAction>("MenuPrint")->shortcut(), QKeySequence("Ctrl+P"));
    }

    void printShortcuts_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("preview");
        QTest::addRow("print") << QKeySequence("Ctrl+P") << false;
        QTest::addRow("preview") << QKeySequence("Ctrl+Shift+P") << true;
    }

    // Sends each shortcut from inside a cell editor. Both commands ask about the typed text first,
    // and No lets them go on without recalculating.
    void printShortcuts()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, preview);
        printer->dpi = 72;
        printer->width = 595;
        printer->height = 842;
        // From inside a cell editor; typing asks to recalculate, answered No.
        typeIntoCell(control<QTableView>("ItemsGrid"), 1, 0, "Widget");
        prompts->answers = {Answer::No};
        QTest::keySequence(QApplication::focusWidget(), keys);
        // Only a real print begins and ends a job on the printer; the preview must leave both out
        // of the log.
        QCOMPARE(printer->log.contains("begin"), !preview);
        QCOMPARE(printer->log.contains("end"), !preview);
        QStringList expected {"ask: Something has been edited. Do you wish to recalculate?"};
        if (preview)
            expected << "preview 596x512: 1 pages";
        QCOMPARE(prompts->asked, expected);
    }

    // Queues Cancel for the first command and Yes for the second. Cancel ends the print and keeps
    // the edited flag, so the preview has to ask again; Yes recalculates before the preview is
    // shown.
    void printingAsksToRecalculateAfterTyping()
    {
        printer->dpi = 72;
        printer->width = 595;
        printer->height = 842;
        // Emptied so that the typed key is the whole value, 5, which the totals must show as $5.00
        // after recalculating.
        form->setShippingText(QString());
        QTest::keyClicks(control<QLineEdit>("ShippingEdit"), "5");
        prompts->answers = {Answer::Cancel, Answer::Yes};
        const QString question = QStringLiteral("ask: Something has been edited. Do you wish to recalculate?");
        QTest::mouseClick(control<QPushButton>("PrintBtn"), Qt::LeftButton);
        QCOMPARE(prompts->asked, QStringList {question});
        QVERIFY(printer->log.isEmpty());
        QVERIFY(form->invoiceEdited());
        QTest::mouseClick(control<QPushButton>("PrintPreviewBtn"), Qt::LeftButton);
        QCOMPARE(prompts->asked, (QStringList {question, question, "preview 596x512: 1 pages"}));
        QCOMPARE(form->totalGrid().cell(1, 2), QStringLiteral("$5.00"));
        QVERIFY(!form->invoiceEdited());
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file, so
// its generated code has to be compiled here.
TV_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
