/*
 * Builds the invoice window's widgets and menus in code and wires them to the form's commands.
 * Small factory functions give each kind of control its common settings; buildControls then adds
 * places, anchors, hints, tab order and signal connections, and shows the form's three grid models
 * through the grids. Button clicks and menu items reach their commands through guarded, so an
 * error raised there ends in a message box. buildMenu has to run before the other menu methods,
 * because they insert their entries in front of MenuSave, MenuPrintPreview and MenuSettings, which
 * it creates. buildPaymentsMenu comes before buildReportsMenu if the menu bar is to read Payments,
 * Reports, Settings.
 */
#include "app/main_window.h"

#include "app/grid_view.h"
#include "app/key_filter.h"
#include "invoice/invoice_design.h"
#include "printing/fitted_image.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

// The window's fixed design: its controls with their captions, hints and places, the tab
// order, and the menus.
namespace tally {

namespace {

// Pixels. MakeGrid gives it to the rows as their default height, whatever the font.
constexpr int GridRowHeight = 24;
// A lower limit in pixels; buildMenu takes the bar's own size hint when that is taller.
constexpr int MenuBarHeight = 24;

// Short names for the anchor flags, which are combined with | in the place calls below. A control
// anchored to two opposite edges is resized with the window; one anchored to a single edge of a
// pair moves with that edge.
constexpr int Left = AnchorLayout::Left;
constexpr int Top = AnchorLayout::Top;
constexpr int Right = AnchorLayout::Right;
constexpr int Bottom = AnchorLayout::Bottom;
using LabelPlace = AnchorLayout::LabelPlace;

// Makes a multi-line text box. Without word wrap a long line stays whole and brings up the
// horizontal scroll bar, as in the three address boxes; with it the text is folded to the width of
// the box, as in the comments box.
QPlainTextEdit *MakeMemo(QWidget *parent, const char *name, bool wordWrap)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the next control instead of typing a tab character; without this the tab
    // order set in buildControls would stop at the first memo.
    memo->setTabChangesFocus(true);
    return memo;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    // Each control's object name is the same as its member name, so it can be looked up with
    // findChild or addressed in a style sheet. Renaming one means renaming the other.
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Keeps the button from becoming a default button that Enter presses while the focus is
    // elsewhere, which Qt otherwise allows for buttons inside a dialog.
    button->setAutoDefault(false);
    return button;
}

// Makes a grid over one of the form's models. widths are pixels by column index, and columns
// beyond the list keep the header's default width. tabs lets Tab walk through the cells;
// alwaysShowEditor opens the editor as soon as a cell becomes current.
GridView *MakeGrid(QWidget *parent, const char *name, GridModel &model, const QList<int> &widths, bool tabs,
                   bool alwaysShowEditor)
{
    auto *grid = new GridView(parent);
    grid->setObjectName(QLatin1String(name));
    // Comes before the column widths: a header has no sections until the model is set, and sizing
    // a missing section does nothing. The view does not take ownership, so the model must outlive
    // the grid.
    grid->setModel(&model);
    grid->verticalHeader()->hide();
    // The header's own minimum depends on the font and could be more than GridRowHeight, which
    // would then not be honoured.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A model without fixed rows gets no heading line, so its first row starts at the top of the
    // grid.
    if (model.fixedRows() == 0)
        grid->horizontalHeader()->hide();
    // The last column keeps its given width rather than taking up the spare space; the items grid
    // names its description column for that in buildControls.
    grid->horizontalHeader()->setStretchLastSection(false);
    for (int col = 0; col < widths.size(); ++col)
        grid->setColumnWidth(col, widths.at(col));
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // When on, Tab goes from cell to cell. When off, it leaves the grid for the next control,
    // which is how TotalGrid passes the focus on to SaveBtn.
    grid->setTabKeyNavigation(tabs);
    grid->setWordWrap(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;
    // CurrentChanged is added to the usual triggers, not put in their place, so double click, the
    // edit key and typing still open the editor in each grid.
    if (alwaysShowEditor)
        triggers |= QAbstractItemView::CurrentChanged;
    grid->setEditTriggers(triggers);
    return grid;
}

QLineEdit *MakeEdit(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// Creates the controls as children of client and hands their places to m_layout. Coordinates are
// x, y, width and height within the design area of 696 by 588. Each captioned control is placed
// before its caption is laid out against it. Signals are connected at the very end, so values set
// while building do not start a command.
void TMainForm::buildControls(QWidget *client)
{
    LogoImage = new FittedImage(client);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setCursor(Qt::PointingHandCursor);
    LogoImage->setToolTip(QStringLiteral("Click to add your logo."));
    // Reached by Tab after the last control; Space or Enter opens the picture dialog.
    LogoImage->setFocusPolicy(Qt::StrongFocus);
    LogoImage->installEventFilter(this);
    m_layout.place(LogoImage, 16, 32, 100, 100, Left | Top);
    LogoLabel = MakeLabel(client, "LogoLabel", QStringLiteral("Logo"));
    LogoLabel->setCursor(Qt::PointingHandCursor);
    LogoLabel->setToolTip(QStringLiteral("Click to add your logo."));
    // A QLabel has no clicked signal, so events on the caption reach the form through eventFilter;
    // the image itself also has its clicked signal connected below.
    LogoLabel->installEventFilter(this);
    m_layout.caption(LogoLabel, LogoImage, LabelPlace::Above, 2);
    // The captions contain no "&", so the buddy brings no shortcut key; it tells assistive
    // technology which control the caption names. The same holds for the captions below.
    LogoLabel->setBuddy(LogoImage);
    LogoImage->setPressable(true);

    CompanyInfoMemo = MakeMemo(client, "CompanyInfoMemo", false);
    CompanyInfoMemo->setToolTip(QStringLiteral("Enter your company info."));
    m_layout.place(CompanyInfoMemo, 144, 32, 224, 100, Left | Top);
    CompanyInfoLabel = MakeLabel(client, "CompanyInfoLabel", QStringLiteral("Company Info."));
    m_layout.caption(CompanyInfoLabel, CompanyInfoMemo, LabelPlace::Above, 2);
    CompanyInfoLabel->setBuddy(CompanyInfoMemo);

    CustomerInfoMemo = MakeMemo(client, "CustomerInfoMemo", false);
    CustomerInfoMemo->setToolTip(QStringLiteral("Enter your customers info."));
    m_layout.place(CustomerInfoMemo, 16, 160, 224, 100, Left | Top);
    CustomerInfoLabel = MakeLabel(client, "CustomerInfoLabel", QStringLiteral("Customer Info."));
    m_layout.caption(CustomerInfoLabel, CustomerInfoMemo, LabelPlace::Above, 2);
    CustomerInfoLabel->setBuddy(CustomerInfoMemo);

    ShippingInfoMemo = MakeMemo(client, "ShippingInfoMemo", false);
    ShippingInfoMemo->setToolTip(QStringLiteral("Enter your customers shipping info."));
    m_layout.place(ShippingInfoMemo, 256, 160, 216, 100, Left | Top);
    ShippingInfoLabel = MakeLabel(client, "ShippingInfoLabel", QStringLiteral("Shipping Info."));
    m_layout.caption(ShippingInfoLabel, ShippingInfoMemo, LabelPlace::Above, 2);
    ShippingInfoLabel->setBuddy(ShippingInfoMemo);

    // The widths add up to 265 + 43 + 61 + 70 = 439 of the grid's 456 pixels. Tab walks the cells,
    // and an editor opens on request only, not on each move to another cell.
    ItemsGrid = MakeGrid(client, "ItemsGrid", m_items, {265, 43, 61, 70}, true, false);
    ItemsGrid->setToolTip(QStringLiteral(
        "The quantity will be automatically set to 1 if left blank when Calculate is clicked.\n\nAmounts should the "
        "cost of a single item.\nA $ character will be automatically added to Amounts went Calculate is "
        "clicked.\n\nTotals will be automatically calculated went Calculate is clicked."));
    // The grids have no caption label to act as buddy, so their names for assistive technology are
    // set by hand.
    ItemsGrid->setAccessibleName(QStringLiteral("Items"));
    // Copies the hint as it is now, so it has to follow setToolTip; called earlier it would store
    // an empty text.
    ItemsGrid->setAccessibleDescription(ItemsGrid->toolTip());
    // Anchored to all four edges, so it takes up the growth of the window. Its right edge is at 16
    // + 456 = 472, 224 pixels from the design's right edge; with the window 100 pixels wider, the
    // grid becomes 556 wide and the gap of 16 to the right-hand column stays.
    m_layout.place(ItemsGrid, 16, 272, 456, 224, Left | Top | Right | Bottom);
    ItemsGrid->setStretchColumn(ItemDescriptionCol);

    FinalTextMemo = MakeMemo(client, "FinalTextMemo", true);
    FinalTextMemo->setToolTip(
        QStringLiteral("This will be shown at the bottom of the invoice.\nThis could be a disclaimer, a \"Thank you "
                       "for shopping with us\" or anything else.\nYou can leave this blank if you wish."));
    // Without the Top anchor the box keeps its height of 56 and moves down with the bottom edge,
    // while its width follows the window.
    m_layout.place(FinalTextMemo, 16, 520, 456, 56, Left | Right | Bottom);
    FinalTextLabel = MakeLabel(client, "FinalTextLabel", QStringLiteral("Comments"));
    m_layout.caption(FinalTextLabel, FinalTextMemo, LabelPlace::Above, 2);
    FinalTextLabel->setBuddy(FinalTextMemo);

    ClearBtn = MakeButton(client, "ClearBtn", QStringLiteral("Clear Invoice"));
    ClearBtn->setToolTip(QStringLiteral("Clears most of the invoice."));
    m_layout.place(ClearBtn, 488, 8, 196, 28, Top | Right);

    InvoiceNumberSpin = new QSpinBox(client);
    InvoiceNumberSpin->setObjectName(QStringLiteral("InvoiceNumberSpin"));
    // The range is set before the value, because a spin box forces a value into the range it has
    // at that moment, and Qt's default range ends at 99.
    InvoiceNumberSpin->setRange(LowestInvoiceNumber, HighestInvoiceNumber);
    InvoiceNumberSpin->setValue(1);
    // A typed number is taken at Enter or on leaving the box, not digit by digit: typing
    // "12" must not show invoice 1 on the way.
    InvoiceNumberSpin->setKeyboardTracking(false);
    InvoiceNumberSpin->setToolTip(
        QStringLiteral("This is the invoice number.\nYou can save an invoice to this number by \nclicking Save at the "
                       "bottom of the program.\nView past invoices by changing this number."));
    m_layout.place(InvoiceNumberSpin, 574, 48, 106, 28, Top | Right);
    InvoiceNumberLabel = MakeLabel(client, "InvoiceNumberLabel", QStringLiteral("Invoice#"));
    m_layout.caption(InvoiceNumberLabel, InvoiceNumberSpin, LabelPlace::LeftOf, 2);
    InvoiceNumberLabel->setBuddy(InvoiceNumberSpin);

    DateEdit = MakeEdit(client, "DateEdit", QString());
    DateEdit->setToolTip(QStringLiteral("Click to select a date."));
    // A line edit has no clicked signal either; its events pass through the form's eventFilter
    // before the edit handles them.
    DateEdit->installEventFilter(this);
    m_layout.place(DateEdit, 528, 88, 152, 28, Top | Right);
    DateLabel = MakeLabel(client, "DateLabel", QStringLiteral("Date"));
    DateLabel->setBuddy(DateEdit);
    m_layout.caption(DateLabel, DateEdit, LabelPlace::LeftOf, 3);

    // Here, and in TotalGrid, the editor opens on arrival at a cell. The columns take 81 + 54 + 34
    // = 169 of 192 pixels.
    TaxGrid = MakeGrid(client, "TaxGrid", m_taxes, {81, 54, 34}, true, true);
    // Applies to the check column alone; the other columns keep the grid's ordinary delegate.
    TaxGrid->setItemDelegateForColumn(TaxCheckCol, new TickBoxDelegate(TaxGrid));
    TaxGrid->setToolTip(QStringLiteral("Add your local taxes then check the ones that apply to your items.\nChecked "
                                       "taxes will be applied to all items in the list.\neg. GST  5"));
    TaxGrid->setAccessibleName(QStringLiteral("Taxes"));
    TaxGrid->setAccessibleDescription(TaxGrid->toolTip());
    // Anchored at top and bottom, so this grid takes up the extra height of the right-hand column.
    // It ends at 136 + 116 = 252, and the controls below it are anchored to the bottom, so the 9
    // pixels to the tick box at 261 remain.
    m_layout.place(TaxGrid, 488, 136, 192, 116, Top | Right | Bottom);

    ShowTaxSummaryCheck = new QCheckBox(QStringLiteral("Show Tax Summary"), client);
    ShowTaxSummaryCheck->setObjectName(QStringLiteral("ShowTaxSummaryCheck"));
    ShowTaxSummaryCheck->setChecked(true);
    // Puts the box to the right of its text.
    ShowTaxSummaryCheck->setLayoutDirection(Qt::RightToLeft);
    ShowTaxSummaryCheck->setToolTip(QStringLiteral(
        "Whether or not to show the taxes and their amounts\nin a summary on the botton left of the print-out."));
    m_layout.place(ShowTaxSummaryCheck, 534, 261, 142, 23, Right | Bottom);

    ShippingEdit = MakeEdit(client, "ShippingEdit", QString());
    ShippingEdit->setToolTip(QStringLiteral("The cost of shipping.\nTax is not applied to shipping."));
    m_layout.place(ShippingEdit, 576, 300, 104, 28, Right | Bottom);
    ShippingLabel = MakeLabel(client, "ShippingLabel", QStringLiteral("Shipping"));
    ShippingLabel->setBuddy(ShippingEdit);
    m_layout.caption(ShippingLabel, ShippingEdit, LabelPlace::LeftOf, 3);

    CalculateBtn = MakeButton(client, "CalculateBtn", QStringLiteral("Calculate"));
    CalculateBtn->setToolTip(QStringLiteral("Calculate the invoice totals and the totals in the items list.\nAlso add "
                                            "$ where needed and add 1 in empty quantities."));
    m_layout.place(CalculateBtn, 488, 344, 192, 28, Right | Bottom);

    // Tab navigation is off here, unlike in the other two grids, so Tab leaves for SaveBtn even
    // though an editor opens on each cell reached.
    TotalGrid = MakeGrid(client, "TotalGrid", m_totals, {76, 90}, false, true);
    TotalGrid->setToolTip(QStringLiteral(
        "You can manual enter values or click Calculate \nto have it automatically calculated for you."));
    TotalGrid->setAccessibleName(QStringLiteral("Totals"));
    TotalGrid->setAccessibleDescription(TotalGrid->toolTip());
    m_layout.place(TotalGrid, 488, 392, 192, 96, Right | Bottom);

    SaveBtn = MakeButton(client, "SaveBtn", QStringLiteral("Save"));
    SaveBtn->setToolTip(QStringLiteral("Save this invoice to the invoice number above to be viewed later.\nCRTL+S"));
    m_layout.place(SaveBtn, 488, 504, 192, 28, Right | Bottom);

    PrintBtn = MakeButton(client, "PrintBtn", QStringLiteral("Print"));
    PrintBtn->setToolTip(
        QStringLiteral("You can change the font and it's size from the menu under Settings.\nIf you're using Windows "
                       "10 you can print to a PDF (to be emailed etc)\nby selecting \"Microsoft Print To PDF\" in the "
                       "printer selection."));
    m_layout.place(PrintBtn, 592, 548, 88, 28, Right | Bottom);

    PrintPreviewBtn = MakeButton(client, "PrintPreviewBtn", QStringLiteral("Preview"));
    m_layout.place(PrintPreviewBtn, 488, 548, 88, 28, Right | Bottom);

    // The order in which Tab visits the controls. It differs from the order of creation, which Qt
    // would use otherwise and which starts with the logo. A new control that takes the focus needs
    // an entry here.
    const QList<QWidget *> tabOrder {
        CompanyInfoMemo,   CustomerInfoMemo, ShippingInfoMemo, ItemsGrid,           FinalTextMemo, ClearBtn,
        InvoiceNumberSpin, DateEdit,         TaxGrid,          ShowTaxSummaryCheck, ShippingEdit,  CalculateBtn,
        TotalGrid,         SaveBtn,          PrintBtn,         PrintPreviewBtn};
    // Links neighbours from front to back: setTabOrder puts its second widget directly after its
    // first, so the 16 entries need 15 calls. The logo is then linked after the last one.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    setTabOrder(tabOrder.last(), LogoImage);
    // In the ring the logo also comes just before the first control, where the window would
    // put the focus when it opens; it opens on the first control of the design instead.
    tabOrder.first()->setFocus();

    // The items grid, the tax grid and the shipping box share one InvoiceEdited flag of the form,
    // so typing in one of them counts for the invoice as a whole. The memos and the date box are
    // given no such filter here.
    InstallItemsGridKeyFilter(ItemsGrid, InvoiceEdited);
    InstallTaxGridKeyFilter(TaxGrid, InvoiceEdited);
    InstallShippingEditKeyFilter(ShippingEdit, InvoiceEdited);

    // The function guarded returns takes no arguments, so the values carried by clicked and
    // valueChanged are dropped: a command learns nothing from the signal but that it happened.
    // Passing this as context ends the connection along with the form.
    connect(LogoImage, &FittedImage::clicked, this, guarded([this] { LogoImageClick(); }));
    connect(ClearBtn, &QPushButton::clicked, this, guarded([this] { ClearBtnClick(); }));
    // Connected after setValue(1) above, so the starting number does not run
    // InvoiceNumberSpinChange while the window is still being built.
    connect(InvoiceNumberSpin, &QSpinBox::valueChanged, this, guarded([this] { InvoiceNumberSpinChange(); }));
    connect(CalculateBtn, &QPushButton::clicked, this, guarded([this] { CalculateBtnClick(); }));
    connect(SaveBtn, &QPushButton::clicked, this, guarded([this] { SaveBtnClick(); }));
    connect(PrintBtn, &QPushButton::clicked, this, guarded([this] { PrintBtnClick(); }));
    connect(PrintPreviewBtn, &QPushButton::clicked, this, guarded([this] { PrintPreviewBtnClick(); }));
}

// Makes an action whose handler runs inside the error guard. The action belongs to the window but
// is not yet in a menu; the caller must add it to one, since a shortcut works only once its action
// is attached to a widget.
QAction *TMainForm::makeAction(const char *name, const QString &text, const QKeySequence &shortcut, const QString &hint,
                               std::function<void()> handler)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    // Callers pass an empty QKeySequence for items without a shortcut, as About does.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The shortcut works wherever the focus is in this window, but not while another window,
        // such as a dialog, is active.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // An empty hint leaves Qt's default, where the tool tip falls back to the action's text and
    // there is no status tip.
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    connect(action, &QAction::triggered, this, guarded(std::move(handler)));
    return action;
}

// Creates the File, Settings and About menus and keeps their pointers in members. It has to run
// before the other menu methods, which use some of these as insertion points.
void TMainForm::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The menu belongs to the window, as designed, also where a global menu bar exists.
    bar->setNativeMenuBar(false);
    // The larger of the two heights counts: a size hint of 21 gives 24, one of 30 gives 30.
    bar->setFixedHeight(qMax(MenuBarHeight, bar->sizeHint().height()));

    // Makes an action and appends it, so the order of the calls below is the order in the menu.
    auto addItem = [this](QMenu *menu, const char *name, const QString &text, const QKeySequence &shortcut,
                          const QString &hint, std::function<void()> handler) {
        QAction *action = makeAction(name, text, shortcut, hint, std::move(handler));
        menu->addAction(action);
        return action;
    };

    MenuFile = bar->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    // A QMenu does not show its actions' tool tips unless told to. File and Settings have items
    // with hints; About has none and leaves this off.
    MenuFile->setToolTipsVisible(true);
    MenuSave = addItem(MenuFile, "MenuSave", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                       QStringLiteral("Save this invoice to the invoice number."), [this] { SaveBtnClick(); });
    MenuPrintPreview
        = addItem(MenuFile, "MenuPrintPreview", QStringLiteral("Print Preview"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), QString(), [this] { PrintPreviewBtnClick(); });
    MenuPrint = addItem(MenuFile, "MenuPrint", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P), QString(),
                        [this] { PrintBtnClick(); });
    MenuExportPdf
        = addItem(MenuFile, "MenuExportPdf", QStringLiteral("Export PDF\u2026"), QKeySequence(Qt::CTRL | Qt::Key_E),
                  QStringLiteral("Save this invoice as a PDF file."), [this] { MenuExportPdfClick(); });
    MenuQuit = addItem(MenuFile, "MenuQuit", QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                       QStringLiteral("Quit this program."), [this] { MenuQuitClick(); });

    MenuSettings = bar->addMenu(QStringLiteral("&Settings"));
    MenuSettings->setObjectName(QStringLiteral("MenuSettings"));
    MenuSettings->setToolTipsVisible(true);
    MenuPrinterFont
        = addItem(MenuSettings, "MenuPrinterFont", QStringLiteral("Printer font"), QKeySequence(),
                  QStringLiteral("Change the printer font and it's size."), [this] { MenuPrinterFontClick(); });

    MenuAbout = bar->addMenu(QStringLiteral("&About"));
    MenuAbout->setObjectName(QStringLiteral("MenuAbout"));
    // MenuAbout is the menu itself; the entry that runs MenuAboutClick is MenuItem1.
    MenuItem1 = addItem(MenuAbout, "MenuItem1", QStringLiteral("About"), QKeySequence(), QString(),
                        [this] { MenuAboutClick(); });
    MenuItem2 = addItem(MenuAbout, "MenuItem2", QStringLiteral("Terms of use"), QKeySequence(), QString(),
                        [this] { MenuItem2Click(); });
}

// Beside the design's items: New and Open above Save.
void TMainForm::buildArchiveMenu()
{
    // QKeySequence::New and QKeySequence::Open stand for the platform's usual keys, Ctrl+N and
    // Ctrl+O on Windows. If a platform has none, the sequence is empty and makeAction sets no
    // shortcut.
    QAction *newInvoiceAction = makeAction("MenuNewInvoice", QStringLiteral("New Invoice"), QKeySequence::New,
                                           QString(), [this] { newInvoice(); });
    QAction *openInvoiceAction = makeAction("MenuOpenInvoice", QStringLiteral("Open Invoice\u2026"), QKeySequence::Open,
                                            QString(), [this] { openInvoiceList(); });
    QAction *customersAction = makeAction("MenuCustomers", QStringLiteral("Customers\u2026"), QKeySequence(), QString(),
                                          [this] { showCustomers(); });
    QAction *exportCsvAction = makeAction("MenuExportCsv", QStringLiteral("Export Archive as CSV\u2026"),
                                          QKeySequence(), QString(), [this] { exportArchiveCsv(); });
    QAction *newFromThisAction
        = makeAction("MenuNewInvoiceFromThis", QStringLiteral("New Invoice from This"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), QString(), [this] { newInvoiceFromThis(); });
    // Each insertion goes directly before MenuSave, so the entries end up in the order of these
    // calls. File then reads: New Invoice, New Invoice from This, Open Invoice, Customers,
    // separator, Save, Export Archive as CSV, separator, Print Preview, Print, Export PDF, Quit.
    MenuFile->insertAction(MenuSave, newInvoiceAction);
    MenuFile->insertAction(MenuSave, newFromThisAction);
    MenuFile->insertAction(MenuSave, openInvoiceAction);
    MenuFile->insertAction(MenuSave, customersAction);
    MenuFile->insertSeparator(MenuSave);
    MenuFile->insertAction(MenuPrintPreview, exportCsvAction);
    MenuFile->insertSeparator(MenuPrintPreview);
}

// Beside the design's menus, between File and Settings.
void TMainForm::buildPaymentsMenu()
{
    // Created with the window as parent because insertMenu, unlike addMenu with a title, does not
    // take ownership of the menu.
    m_paymentsMenu = new QMenu(QStringLiteral("&Payments"), this);
    m_paymentsMenu->setObjectName(QStringLiteral("MenuPayments"));
    menuBar()->insertMenu(MenuSettings->menuAction(), m_paymentsMenu);
    // The handlers look up m_paymentCommands when the item is chosen, not now, so that object may
    // be created after the menu but must exist before the first use.
    m_paymentsMenu->addAction(makeAction("MenuRecordPayment", QStringLiteral("Record Payment\u2026"),
                                         QKeySequence(Qt::CTRL | Qt::Key_M), QString(),
                                         [this] { m_paymentCommands->recordPayment(); }));
    m_paymentsMenu->addAction(makeAction("MenuPaymentTerms", QStringLiteral("Payment Terms\u2026"), QKeySequence(),
                                         QString(), [this] { m_paymentCommands->paymentTerms(); }));
    m_paymentsMenu->addAction(makeAction("MenuVoidInvoice", QStringLiteral("Void Invoice\u2026"), QKeySequence(),
                                         QString(), [this] { m_paymentCommands->voidInvoice(); }));
    m_paymentsMenu->addSeparator();
    m_paymentsMenu->addAction(makeAction("MenuReceivables", QStringLiteral("Receivables\u2026"),
                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), QString(),
                                         [this] { m_paymentCommands->receivables(); }));
}

// After Payments, before Settings.
void TMainForm::buildReportsMenu()
{
    auto *menu = new QMenu(QStringLiteral("&Reports"), this);
    menu->setObjectName(QStringLiteral("MenuReports"));
    // Inserting before Settings places this menu after whatever was inserted there earlier. With
    // Payments already in, the bar reads File, Payments, Reports, Settings, About; in the other
    // order, Reports would stand before Payments.
    menuBar()->insertMenu(MenuSettings->menuAction(), menu);
    // As in the Payments menu, m_reportCommands is not touched until an item is chosen.
    menu->addAction(makeAction("MenuTaxReport", QStringLiteral("Tax and Sales Report\u2026"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), QString(),
                               [this] { m_reportCommands->taxReport(); }));
    menu->addAction(makeAction("MenuExportForAccountant", QStringLiteral("Export for Accountant\u2026"), QKeySequence(),
                               QString(), [this] { m_reportCommands->exportForAccountant(); }));
}

} // namespace tally
