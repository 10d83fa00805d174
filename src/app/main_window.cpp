#include "app/main_window.h"

#include "app/app_info.h"
#include "app/grid_view.h"
#include "app/key_filter.h"
#include "app/pdf_export_command.h"
#include "dialogs/open_invoice_form.h"
#include "dialogs/prompts.h"
#include "dialogs/user_terms.h"
#include "dialogs/window_geometry.h"
#include "invoice/calculation.h"
#include "invoice/invoice_design.h"
#include "invoice/money_text.h"
#include "invoice/snapshot_builder.h"
#include "invoice/user_error.h"
#include "printing/fitted_image.h"
#include "printing/page_renderer.h"
#include "printing/print_job.h"
#include "printing/printer_service.h"
#include "storage/archive.h"
#include "storage/archive_csv.h"
#include "storage/archive_list.h"
#include "storage/archive_removal.h"
#include "storage/backups.h"
#include "storage/json_config.h"
#include "storage/kept_logo.h"
#include "storage/settings.h"
#include "storage/store_error.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextDocument>
#include <exception>

namespace tally {

namespace {

const QString LogoError
    = QStringLiteral("Error loading company logo. The logo file type should be: .bmp .png .jpg .jpeg");
const QString PictureFilter = QStringLiteral("Image (*.png *.bmp *.jpeg *.jpg *.gif)");
const QString UnknownError = QStringLiteral("An unexpected error occurred.");
const QString OutOfMemory = QStringLiteral("There is not enough memory to finish this command.");
const QString EveryNumberInUse = QStringLiteral("Every invoice number from 1 to 100000 is in use.");

constexpr int GridRowHeight = 24;
constexpr int MenuBarHeight = 24;

// Memo text as the invoice stores it: lines joined by CR LF. The raw text keeps every
// character the user typed or the file held (toPlainText would turn no-break spaces into
// spaces and line separators into line breaks); only the memo's own line breaks, which it
// keeps as paragraph separators, become CR LF.
QString StoredText(const QPlainTextEdit *memo)
{
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void ShowStoredText(QPlainTextEdit *memo, const QString &stored)
{
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memo->setPlainText(text);
}

// An empty shipping charge, "0" or "$0.00".
bool ReadsAsZero(const QString &shipping)
{
    double value = 0;
    return shipping.isEmpty() || (ReadNumber(StripDollar(shipping), value) && value == 0);
}

// A date as the calendar writes it into the date box: "January 30, 2020".
QString CalendarDateText(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("MMMM d, yyyy"));
}

QPlainTextEdit *MakeMemo(QWidget *parent, const char *name, const QString &text, bool wordWrap)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setTabChangesFocus(true);
    ShowStoredText(memo, text);
    return memo;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

GridView *MakeGrid(QWidget *parent, const char *name, GridModel &model, const QList<int> &widths, bool tabs,
                   bool alwaysShowEditor)
{
    auto *grid = new GridView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(&model);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (model.fixedRows() == 0)
        grid->horizontalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(false);
    for (int col = 0; col < widths.size(); ++col)
        grid->setColumnWidth(col, widths.at(col));
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setTabKeyNavigation(tabs);
    grid->setWordWrap(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;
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

TMainForm::TMainForm(Prompts &prompts, PrinterService &printer, const QString &configFolder, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_printer(printer), m_items(ItemColumnCount, ItemGridRows, 1),
      m_taxes(TaxColumnCount, TaxGridRows, 1), m_totals(TotalColumnCount, TotalRowCount, 0), m_calendarDate(2020, 1, 30)
{
    SetUpInvoiceGrids(m_items, m_taxes, m_totals);
    m_client = std::make_unique<QWidget>(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    m_client->setMinimumSize(DesignClientWidth, DesignClientHeight);
    setCentralWidget(m_client.get());
    buildControls(m_client.get());
    buildMenu();
    buildArchiveMenu();
    m_client->installEventFilter(this);

    const int menuHeight = menuBar()->height();
    setMinimumSize(DesignClientWidth, DesignClientHeight + menuHeight);
    resize(DesignClientWidth, DesignClientHeight + menuHeight);
    applyAnchors();
    CentreOnScreen(this);

    ConfigFolder = configFolder;
    FormCreate();
    CopyInvoice(*this, m_baseline);
}

TMainForm::~TMainForm()
{
    // The controls go first, while the grid models they show still exist; losing the focus
    // on the way is no end of editing.
    m_closing = true;
    m_client.reset();
}

void TMainForm::place(QWidget *control, int left, int top, int width, int height, int anchors)
{
    m_anchored.push_back({control, QRect(left, top, width, height), anchors});
    control->setGeometry(left, top, width, height);
}

void TMainForm::caption(QLabel *label, QWidget *control, LabelPlace where, int spacing)
{
    m_captions.push_back({label, control, where, spacing});
}

void TMainForm::buildControls(QWidget *client)
{
    LogoImage = new FittedImage(client);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setCursor(Qt::PointingHandCursor);
    LogoImage->setToolTip(QStringLiteral("Click to add your logo."));
    // Reached by Tab after the last control; Space or Enter opens the picture dialog.
    LogoImage->setFocusPolicy(Qt::StrongFocus);
    LogoImage->installEventFilter(this);
    place(LogoImage, 16, 32, 100, 100, Left | Top);
    LogoLabel = MakeLabel(client, "LogoLabel", QStringLiteral("Logo"));
    LogoLabel->setCursor(Qt::PointingHandCursor);
    LogoLabel->setToolTip(QStringLiteral("Click to add your logo."));
    LogoLabel->installEventFilter(this);
    caption(LogoLabel, LogoImage, LabelPlace::Above, 2);

    CompanyInfoMemo = MakeMemo(client, "CompanyInfoMemo", DefaultCompanyInfo, false);
    CompanyInfoMemo->setToolTip(QStringLiteral("Enter your company info."));
    place(CompanyInfoMemo, 144, 32, 224, 100, Left | Top);
    CompanyInfoLabel = MakeLabel(client, "CompanyInfoLabel", QStringLiteral("Company Info."));
    caption(CompanyInfoLabel, CompanyInfoMemo, LabelPlace::Above, 2);

    CustomerInfoMemo = MakeMemo(client, "CustomerInfoMemo", DefaultCustomerInfo, false);
    CustomerInfoMemo->setToolTip(QStringLiteral("Enter your customers info."));
    place(CustomerInfoMemo, 16, 160, 224, 100, Left | Top);
    CustomerInfoLabel = MakeLabel(client, "CustomerInfoLabel", QStringLiteral("Customer Info."));
    caption(CustomerInfoLabel, CustomerInfoMemo, LabelPlace::Above, 2);

    ShippingInfoMemo = MakeMemo(client, "ShippingInfoMemo", DefaultShippingInfo, false);
    ShippingInfoMemo->setToolTip(QStringLiteral("Enter your customers shipping info."));
    place(ShippingInfoMemo, 256, 160, 216, 100, Left | Top);
    ShippingInfoLabel = MakeLabel(client, "ShippingInfoLabel", QStringLiteral("Shipping Info."));
    caption(ShippingInfoLabel, ShippingInfoMemo, LabelPlace::Above, 2);

    ItemsGrid = MakeGrid(client, "ItemsGrid", m_items, {265, 43, 61, 70}, true, false);
    ItemsGrid->setToolTip(QStringLiteral(
        "The quantity will be automatically set to 1 if left blank when Calculate is clicked.\n\nAmounts should the "
        "cost of a single item.\nA $ character will be automatically added to Amounts went Calculate is "
        "clicked.\n\nTotals will be automatically calculated went Calculate is clicked."));
    place(ItemsGrid, 16, 272, 456, 224, Left | Top | Right | Bottom);

    FinalTextMemo = MakeMemo(client, "FinalTextMemo", DefaultFinalText, true);
    FinalTextMemo->setToolTip(
        QStringLiteral("This will be shown at the bottom of the invoice.\nThis could be a disclaimer, a \"Thank you "
                       "for shopping with us\" or anything else.\nYou can leave this blank if you wish."));
    place(FinalTextMemo, 16, 520, 456, 56, Left | Right | Bottom);
    FinalTextLabel = MakeLabel(client, "FinalTextLabel", QStringLiteral("Comments"));
    caption(FinalTextLabel, FinalTextMemo, LabelPlace::Above, 2);

    ClearBtn = MakeButton(client, "ClearBtn", QStringLiteral("Clear Invoice"));
    ClearBtn->setToolTip(QStringLiteral("Clears most of the invoice."));
    place(ClearBtn, 488, 8, 196, 28, Top | Right);

    InvoiceNumberSpin = new QSpinBox(client);
    InvoiceNumberSpin->setObjectName(QStringLiteral("InvoiceNumberSpin"));
    InvoiceNumberSpin->setRange(LowestInvoiceNumber, HighestInvoiceNumber);
    InvoiceNumberSpin->setValue(1);
    // A typed number is taken at Enter or on leaving the box, not digit by digit: typing
    // "12" must not show invoice 1 on the way.
    InvoiceNumberSpin->setKeyboardTracking(false);
    InvoiceNumberSpin->setToolTip(
        QStringLiteral("This is the invoice number.\nYou can save an invoice to this number by \nclicking Save at the "
                       "bottom of the program.\nView past invoices by changing this number."));
    place(InvoiceNumberSpin, 574, 48, 106, 28, Top | Right);
    InvoiceNumberLabel = MakeLabel(client, "InvoiceNumberLabel", QStringLiteral("Invoice#"));
    caption(InvoiceNumberLabel, InvoiceNumberSpin, LabelPlace::LeftOf, 2);

    DateEdit = MakeEdit(client, "DateEdit", QString());
    DateEdit->setToolTip(QStringLiteral("Click to select a date."));
    DateEdit->installEventFilter(this);
    place(DateEdit, 528, 88, 152, 28, Top | Right);
    DateLabel = MakeLabel(client, "DateLabel", QStringLiteral("Date"));
    DateLabel->setBuddy(DateEdit);
    caption(DateLabel, DateEdit, LabelPlace::LeftOf, 3);

    TaxGrid = MakeGrid(client, "TaxGrid", m_taxes, {81, 54, 34}, true, true);
    TaxGrid->setItemDelegateForColumn(TaxCheckCol, new TickBoxDelegate(TaxGrid));
    TaxGrid->setToolTip(QStringLiteral("Add your local taxes then check the ones that apply to your items.\nChecked "
                                       "taxes will be applied to all items in the list.\neg. GST  5"));
    place(TaxGrid, 488, 136, 192, 116, Top | Right | Bottom);

    ShowTaxSummaryCheck = new QCheckBox(QStringLiteral("Show Tax Summary"), client);
    ShowTaxSummaryCheck->setObjectName(QStringLiteral("ShowTaxSummaryCheck"));
    ShowTaxSummaryCheck->setChecked(true);
    ShowTaxSummaryCheck->setLayoutDirection(Qt::RightToLeft);
    ShowTaxSummaryCheck->setToolTip(QStringLiteral(
        "Whether or not to show the taxes and their amounts\nin a summary on the botton left of the print-out."));
    place(ShowTaxSummaryCheck, 534, 261, 142, 23, Right | Bottom);

    ShippingEdit = MakeEdit(client, "ShippingEdit", QStringLiteral("0"));
    ShippingEdit->setToolTip(QStringLiteral("The cost of shipping.\nTax is not applied to shipping."));
    place(ShippingEdit, 576, 300, 104, 28, Right | Bottom);
    ShippingLabel = MakeLabel(client, "ShippingLabel", QStringLiteral("Shipping"));
    ShippingLabel->setBuddy(ShippingEdit);
    caption(ShippingLabel, ShippingEdit, LabelPlace::LeftOf, 3);

    CalculateBtn = MakeButton(client, "CalculateBtn", QStringLiteral("Calculate"));
    CalculateBtn->setToolTip(QStringLiteral("Calculate the invoice totals and the totals in the items list.\nAlso add "
                                            "$ where needed and add 1 in empty quantities."));
    place(CalculateBtn, 488, 344, 192, 28, Right | Bottom);

    TotalGrid = MakeGrid(client, "TotalGrid", m_totals, {76, 90}, false, true);
    TotalGrid->setToolTip(QStringLiteral(
        "You can manual enter values or click Calculate \nto have it automatically calculated for you."));
    place(TotalGrid, 488, 392, 192, 96, Right | Bottom);

    SaveBtn = MakeButton(client, "SaveBtn", QStringLiteral("Save"));
    SaveBtn->setToolTip(QStringLiteral("Save this invoice to the invoice number above to be viewed later.\nCRTL+S"));
    place(SaveBtn, 488, 504, 192, 28, Right | Bottom);

    PrintBtn = MakeButton(client, "PrintBtn", QStringLiteral("Print"));
    PrintBtn->setToolTip(
        QStringLiteral("You can change the font and it's size from the menu under Settings.\nIf you're using Windows "
                       "10 you can print to a PDF (to be emailed etc)\nby selecting \"Microsoft Print To PDF\" in the "
                       "printer selection."));
    place(PrintBtn, 592, 548, 88, 28, Right | Bottom);

    PrintPreviewBtn = MakeButton(client, "PrintPreviewBtn", QStringLiteral("Preview"));
    place(PrintPreviewBtn, 488, 548, 88, 28, Right | Bottom);

    const QList<QWidget *> tabOrder {
        CompanyInfoMemo,   CustomerInfoMemo, ShippingInfoMemo, ItemsGrid,           FinalTextMemo, ClearBtn,
        InvoiceNumberSpin, DateEdit,         TaxGrid,          ShowTaxSummaryCheck, ShippingEdit,  CalculateBtn,
        TotalGrid,         SaveBtn,          PrintBtn,         PrintPreviewBtn};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    setTabOrder(tabOrder.last(), LogoImage);
    // In the ring the logo also comes just before the first control, where the window would
    // put the focus when it opens; it opens on the first control of the design instead.
    tabOrder.first()->setFocus();

    InstallItemsGridKeyFilter(ItemsGrid, InvoiceEdited);
    InstallTaxGridKeyFilter(TaxGrid, InvoiceEdited);
    InstallShippingEditKeyFilter(ShippingEdit, InvoiceEdited);

    connect(LogoImage, &FittedImage::clicked, this, guarded([this] { LogoImageClick(); }));
    connect(ClearBtn, &QPushButton::clicked, this, guarded([this] { ClearBtnClick(); }));
    connect(InvoiceNumberSpin, &QSpinBox::valueChanged, this, guarded([this] { InvoiceNumberSpinChange(); }));
    connect(CalculateBtn, &QPushButton::clicked, this, guarded([this] { CalculateBtnClick(); }));
    connect(SaveBtn, &QPushButton::clicked, this, guarded([this] { SaveBtnClick(); }));
    connect(PrintBtn, &QPushButton::clicked, this, guarded([this] { PrintBtnClick(); }));
    connect(PrintPreviewBtn, &QPushButton::clicked, this, guarded([this] { PrintPreviewBtnClick(); }));
}

QAction *TMainForm::makeAction(const char *name, const QString &text, const QKeySequence &shortcut, const QString &hint,
                               std::function<void()> handler)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    connect(action, &QAction::triggered, this, guarded(std::move(handler)));
    return action;
}

void TMainForm::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The menu belongs to the window, as designed, also where a global menu bar exists.
    bar->setNativeMenuBar(false);
    bar->setFixedHeight(qMax(MenuBarHeight, bar->sizeHint().height()));

    auto addItem = [this](QMenu *menu, const char *name, const QString &text, const QKeySequence &shortcut,
                          const QString &hint, std::function<void()> handler) {
        QAction *action = makeAction(name, text, shortcut, hint, std::move(handler));
        menu->addAction(action);
        return action;
    };

    MenuFile = bar->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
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
    MenuItem1 = addItem(MenuAbout, "MenuItem1", QStringLiteral("About"), QKeySequence(), QString(),
                        [this] { MenuAboutClick(); });
    MenuItem2 = addItem(MenuAbout, "MenuItem2", QStringLiteral("Terms of use"), QKeySequence(), QString(),
                        [this] { MenuItem2Click(); });
}

// Beside the design's items: New and Open above Save.
void TMainForm::buildArchiveMenu()
{
    m_newInvoiceAction = makeAction("MenuNewInvoice", QStringLiteral("New Invoice"), QKeySequence::New, QString(),
                                    [this] { newInvoice(); });
    m_openInvoiceAction = makeAction("MenuOpenInvoice", QStringLiteral("Open Invoice\u2026"), QKeySequence::Open,
                                     QString(), [this] { openInvoiceList(); });
    m_exportCsvAction = makeAction("MenuExportCsv", QStringLiteral("Export Archive as CSV\u2026"), QKeySequence(),
                                   QString(), [this] { exportArchiveCsv(); });
    MenuFile->insertAction(MenuSave, m_newInvoiceAction);
    MenuFile->insertAction(MenuSave, m_openInvoiceAction);
    MenuFile->insertSeparator(MenuSave);
    MenuFile->insertAction(MenuPrintPreview, m_exportCsvAction);
    MenuFile->insertSeparator(MenuPrintPreview);
}

void TMainForm::applyAnchors()
{
    const int dx = m_client->width() - DesignClientWidth;
    const int dy = m_client->height() - DesignClientHeight;
    for (const Anchored &a : m_anchored) {
        QRect r = a.design;
        if (a.anchors & Right) {
            if (a.anchors & Left)
                r.setWidth(r.width() + dx);
            else
                r.translate(dx, 0);
        }
        if (a.anchors & Bottom) {
            if (a.anchors & Top)
                r.setHeight(r.height() + dy);
            else
                r.translate(0, dy);
        }
        a.control->setGeometry(r);
    }
    // Labels keep their place beside their control, sized to their text.
    for (const Caption &c : m_captions) {
        const QSize size = c.label->sizeHint();
        const QRect g = c.control->geometry();
        if (c.place == LabelPlace::Above)
            c.label->setGeometry(g.left(), g.top() - c.spacing - size.height(), size.width(), size.height());
        else
            c.label->setGeometry(g.left() - c.spacing - size.width(), g.top() + (g.height() - size.height()) / 2,
                                 size.width(), size.height());
    }
}

void TMainForm::guard(const std::function<void()> &command)
{
    try {
        command();
    } catch (const UserError &error) {
        m_prompts.showMessage(error.message());
    } catch (const std::bad_alloc &) {
        m_prompts.showMessage(OutOfMemory);
    } catch (...) {
        m_prompts.showMessage(UnknownError);
    }
}

void TMainForm::commitEditors()
{
    ItemsGrid->commitOpenEditor();
    TaxGrid->commitOpenEditor();
    TotalGrid->commitOpenEditor();
}

QString TMainForm::archiveFile() const
{
    return ConfigFolder + QStringLiteral("Projects.json");
}

// ---- invoice form ----

int TMainForm::invoiceNumber() const
{
    return InvoiceNumberSpin->value();
}

void TMainForm::setInvoiceNumber(int number)
{
    // The program setting the number (the settings at start-up) loads without asking; an
    // error reaches the caller.
    number = qBound(InvoiceNumberSpin->minimum(), number, InvoiceNumberSpin->maximum());
    if (number != InvoiceNumberSpin->value())
        showInvoice(number);
}

QString TMainForm::dateText() const
{
    return DateEdit->text();
}

void TMainForm::setDateText(const QString &text)
{
    DateEdit->setText(text);
}

QString TMainForm::companyInfo() const
{
    return StoredText(CompanyInfoMemo);
}

void TMainForm::setCompanyInfo(const QString &text)
{
    ShowStoredText(CompanyInfoMemo, text);
}

QString TMainForm::customerInfo() const
{
    return StoredText(CustomerInfoMemo);
}

void TMainForm::setCustomerInfo(const QString &text)
{
    ShowStoredText(CustomerInfoMemo, text);
}

QString TMainForm::shippingInfo() const
{
    return StoredText(ShippingInfoMemo);
}

void TMainForm::setShippingInfo(const QString &text)
{
    ShowStoredText(ShippingInfoMemo, text);
}

QString TMainForm::finalText() const
{
    return StoredText(FinalTextMemo);
}

void TMainForm::setFinalText(const QString &text)
{
    ShowStoredText(FinalTextMemo, text);
}

bool TMainForm::showTaxSummary() const
{
    return ShowTaxSummaryCheck->isChecked();
}

void TMainForm::setShowTaxSummary(bool on)
{
    ShowTaxSummaryCheck->setChecked(on);
}

QString TMainForm::shippingText() const
{
    return ShippingEdit->text();
}

void TMainForm::setShippingText(const QString &text)
{
    ShippingEdit->setText(text);
}

// ---- start, activation, close ----

void TMainForm::FormCreate()
{
    setWindowTitle(ProgramName());
    QCoreApplication::setApplicationName(ProgramName());
    StartFolder = QDir::currentPath();
    if (ConfigFolder.isEmpty())
        ConfigFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
            + ProgramName() + QLatin1Char('/');
    else if (!ConfigFolder.endsWith(QLatin1Char('/')))
        ConfigFolder += QLatin1Char('/');
    FirstActivation = true;
    InvoiceEdited = false;
}

void TMainForm::FormActivate()
{
    if (!FirstActivation)
        return;
    FirstActivation = false;
    if (!CheckUserTerms(ConfigFolder, QStringLiteral("User.json"), TermsText(), m_prompts)) {
        close();
        return;
    }
    QString printerName;
    try {
        RestoreLastState(ConfigFolder, *this, m_printerFont, printerName);
    } catch (const StoreError &) {
        m_settingsDamaged = true;
        throw;
    }
    m_settingsLoaded = true;
    // The restored state is unsaved work where it differs from the archive. A damaged archive
    // is reported when it is next used; until then the restored state stands as it is.
    m_shownNumber = invoiceNumber();
    try {
        takeBaselineFromArchive();
    } catch (const StoreError &) {
        CopyInvoice(*this, m_baseline);
    }
    // A kept printer that has been removed since is passed over; one that is installed but
    // refuses to be selected is reported, and the current printer stays.
    if (!printerName.isEmpty() && m_printer.installedPrinters().contains(printerName)) {
        try {
            m_printer.selectPrinter(printerName);
        } catch (const UserError &error) {
            m_prompts.showMessage(
                QStringLiteral("The printer \"%1\" cannot be selected: %2").arg(printerName, error.message()));
        }
    }

    LoadCompanyLogo();
    m_pictureFolder = StartFolder;

    const int fittedHeight = 4 * TotalGrid->rowHeight(0) + 4;
    for (Anchored &a : m_anchored) {
        if (a.control == TotalGrid)
            a.design.setHeight(fittedHeight);
    }
    applyAnchors();
}

void TMainForm::FormClose()
{
    commitEditors();
    // Until the stored settings were loaded the window holds its design content; writing
    // that would replace what the user kept.
    if (m_settingsLoaded)
        SaveSettings(ConfigFolder, *this, m_printerFont, m_printer.printerName());
    else if (m_settingsDamaged)
        CheckSettingsFile(ConfigFolder); // says again what is wrong with it, until it is mended
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Queued, so the first activation runs once the window is on the screen: the terms
    // window then opens over the main window in its design state.
    if (FirstActivation && !m_activationQueued) {
        m_activationQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { guard([this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    guard([this] { FormClose(); });
    event->accept();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client.get() && event->type() == QEvent::Resize) {
        applyAnchors();
    } else if (watched == LogoLabel && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            guard([this] { LogoImageClick(); });
    } else if (watched == LogoImage && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (!key->isAutoRepeat())
                    guard([this] { LogoImageClick(); });
                return true;
            }
        }
    } else if (watched == DateEdit) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                guard([this] { DateEditClick(); });
            break;
        case QEvent::KeyPress: {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            const int key = keyEvent->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                guard([this] { InvoiceEditingDone(); });
            } else if (key == Qt::Key_F4 || (key == Qt::Key_Down && keyEvent->modifiers() & Qt::AltModifier)) {
                // The keyboard's way to the calendar, as for a drop-down box.
                guard([this] { DateEditClick(); });
                return true;
            }
            break;
        }
        case QEvent::FocusOut: {
            // Editing ends when the focus moves to another control of this window; a dialog
            // opening over it (the calendar), a popup or closing the window does not end it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (!m_closing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                guard([this] { InvoiceEditingDone(); });
            break;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- commands ----

void TMainForm::ClearBtnClick()
{
    commitEditors();
    CustomerInfoMemo->clear();
    ShippingInfoMemo->clear();
    DateEdit->clear();
    ShippingEdit->clear();
    for (int row = 0; row < m_totals.gridRowCount(); ++row)
        m_totals.setCell(TotalValueCol, row, QString());
    ClearTaxChecks(m_taxes);
    m_items.setGridRowCount(m_items.fixedRows());
    m_items.setGridRowCount(ItemGridRows);
    // What is on screen now no longer comes from the stored invoice: saving it over that
    // one asks first.
    m_storedOrigin = 0;
}

void TMainForm::DateEditClick()
{
    const std::optional<QDate> chosen = m_prompts.pickDate(m_calendarDate);
    if (!chosen || !chosen->isValid())
        return;
    m_calendarDate = *chosen;
    DateEdit->setText(CalendarDateText(*chosen));
}

void TMainForm::InvoiceEditingDone()
{
    // Browsing through the date box of an untouched number stores nothing.
    if (hasUnsavedWork())
        saveShownInvoice();
}

void TMainForm::InvoiceNumberSpinChange()
{
    const int wanted = InvoiceNumberSpin->value();
    if (wanted == m_shownNumber)
        return;
    // While the question is open, and when it is cancelled, the box shows the number of the
    // invoice on screen, which is the one a save writes.
    showNumber(m_shownNumber);
    if (leaveShownInvoice())
        showInvoice(wanted);
}

void TMainForm::SaveBtnClick()
{
    commitEditors();
    saveShownInvoice();
}

bool TMainForm::hasUnsavedWork()
{
    commitEditors();
    return !SameSavedInvoice(*this, m_baseline);
}

bool TMainForm::leaveShownInvoice()
{
    if (!hasUnsavedWork())
        return true;
    switch (m_prompts.askSaveDiscardCancel(QStringLiteral("Save changes to invoice %1?").arg(m_shownNumber))) {
    case SaveChoice::Save:
        return saveShownInvoice();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

bool TMainForm::saveShownInvoice()
{
    const QString file = archiveFile();
    const int number = invoiceNumber();
    // One load of the archive serves the question and the save.
    TJSONConfig archive;
    archive.setFilename(file);
    if (m_storedOrigin != number && archive.HasObject(QString::number(number))
        && !m_prompts.askReplace(QStringLiteral("Invoice %1 is already saved. Replace it?").arg(number)))
        return false;
    if (!m_archiveBackedUp && QFileInfo::exists(file)) {
        BackUpArchive(ConfigFolder);
        m_archiveBackedUp = true;
    }
    SaveInvoice(archive, *this);
    m_storedOrigin = number;
    CopyInvoice(*this, m_baseline);
    return true;
}

void TMainForm::showNumber(int number)
{
    const QSignalBlocker blocker(InvoiceNumberSpin);
    InvoiceNumberSpin->setValue(number);
}

void TMainForm::showInvoice(int number)
{
    showNumber(number);
    bool archived = false;
    try {
        archived = LoadInvoice(archiveFile(), *this);
    } catch (...) {
        showNumber(m_shownNumber);
        throw;
    }
    m_shownNumber = number;
    m_storedOrigin = archived ? number : 0;
    CopyInvoice(*this, m_baseline);
    // A loaded invoice starts at its first line, wherever the last one was scrolled to.
    ItemsGrid->scrollToTop();
}

void TMainForm::takeBaselineFromArchive()
{
    InvoiceCopy loaded;
    CopyInvoice(*this, loaded);
    loaded.setInvoiceNumber(m_shownNumber);
    const bool archived = LoadInvoice(archiveFile(), loaded);
    if (!archived) {
        // A fresh screen shows a zero shipping charge and the tax summary ticked where loading
        // a number never saved shows neither; they are no work to lose.
        if (ReadsAsZero(shippingText()))
            loaded.setShippingText(shippingText());
        loaded.setShowTaxSummary(showTaxSummary());
    }
    m_storedOrigin = archived && SameSavedInvoice(*this, loaded) ? m_shownNumber : 0;
    CopyInvoice(loaded, m_baseline);
}

void TMainForm::openInvoiceList()
{
    // A damaged archive stops here with the store's message, before any list opens.
    auto *list = new OpenInvoiceForm(ListArchive(archiveFile()), this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->openInvoice = [this](int number) {
        bool opened = false;
        guard([&] { opened = openArchivedInvoice(number); });
        return opened;
    };
    list->deleteInvoice = [this](int number) {
        bool deleted = false;
        guard([&] { deleted = deleteArchivedInvoice(number); });
        return deleted;
    };
    list->open();
}

bool TMainForm::openArchivedInvoice(int number)
{
    if (!leaveShownInvoice())
        return false;
    showInvoice(number);
    return true;
}

bool TMainForm::deleteArchivedInvoice(int number)
{
    if (!m_prompts.askYesNo(QStringLiteral("Delete invoice %1 from the archive?").arg(number)))
        return false;
    BackUpArchive(ConfigFolder);
    const bool deleted = DeleteInvoice(archiveFile(), number);
    // The invoice on screen stays, now as unsaved work: what loading its number shows has changed.
    if (deleted && number == m_shownNumber)
        takeBaselineFromArchive();
    return deleted;
}

void TMainForm::exportArchiveCsv()
{
    const std::optional<QString> path = m_prompts.saveFile(
        QStringLiteral("Export Archive as CSV"), QDir(DefaultExportFolder()).filePath(QStringLiteral("Invoices.csv")),
        QStringLiteral("CSV files (*.csv)"));
    if (path)
        ExportArchiveCsv(archiveFile(), *path);
}

void TMainForm::newInvoice()
{
    if (!leaveShownInvoice())
        return;
    const int number = NextFreeNumber(ArchivedNumbers(archiveFile()));
    if (number == 0) {
        m_prompts.showMessage(EveryNumberInUse);
        return;
    }
    showNumber(number);
    ClearBtnClick();
    DateEdit->setText(CalendarDateText(QDate::currentDate()));
    ItemsGrid->scrollToTop();
    // A new invoice left as it came is no unsaved work: nothing is stored until the user saves.
    m_shownNumber = number;
    m_storedOrigin = 0;
    CopyInvoice(*this, m_baseline);
}

void TMainForm::CalculateBtnClick()
{
    commitEditors();
    QString shipping = ShippingEdit->text();
    const QString errors = CalculateInvoice(m_items, m_taxes, m_totals, shipping);
    if (shipping != ShippingEdit->text())
        ShippingEdit->setText(shipping);
    if (!errors.isEmpty())
        m_prompts.showErrorList(width() - 100, height() - 100, errors);
    InvoiceEdited = false;
}

void TMainForm::LogoImageClick()
{
    const std::optional<QString> chosen = m_prompts.openPicture(m_pictureFolder, PictureFilter);
    if (!chosen)
        return;
    const QImage picture = KeepLogo(*chosen, ConfigFolder);
    if (picture.isNull()) {
        m_prompts.showMessage(LogoError);
        return;
    }
    LogoImage->setImage(picture);
}

void TMainForm::LoadCompanyLogo()
{
    QImage picture;
    try {
        picture = LoadKeptLogo(ConfigFolder);
    } catch (const StoreError &) {
        m_prompts.showMessage(LogoError);
        DeleteKeptLogo(ConfigFolder);
        return;
    }
    LogoImage->setImage(picture);
}

void TMainForm::MenuPrinterFontClick()
{
    const std::optional<QFont> chosen = m_prompts.pickFont(m_printerFont.toFont());
    if (chosen)
        m_printerFont.setFont(*chosen);
}

void TMainForm::MenuQuitClick()
{
    close();
}

void TMainForm::MenuAboutClick()
{
    m_prompts.showAbout(ProgramName(), ProgramDescription(), WebSiteAddress(), WebSiteUrl());
}

void TMainForm::MenuItem2Click()
{
    m_prompts.showTermsAgreed(TermsText());
}

bool TMainForm::BuildSnapshot(TInvoiceDate &snapshot)
{
    commitEditors();
    SnapshotHooks hooks;
    hooks.ask = [this](const QString &question) { return m_prompts.askYesNoCancel(question); };
    hooks.recalculate = [this] { CalculateBtnClick(); };
    hooks.showErrors = [this](const QString &text) { m_prompts.showErrorList(width() - 100, height() - 100, text); };
    hooks.keptLogo = [this] { return LoadKeptLogo(ConfigFolder); };
    return BuildInvoiceSnapshot(snapshot, *this, InvoiceEdited, m_printerFont.name, m_printerFont.size, hooks);
}

void TMainForm::PrintBtnClick()
{
    TInvoiceDate snapshot;
    if (!BuildSnapshot(snapshot))
        return;
    PrintInvoice(snapshot, m_printer);
}

void TMainForm::PrintPreviewBtnClick()
{
    TInvoiceDate snapshot;
    if (!BuildSnapshot(snapshot))
        return;
    const PageList pages = RenderInvoicePages(snapshot, m_printer);
    m_prompts.showPreview(width() - 100, height() - 100, pages);
}

void TMainForm::MenuExportPdfClick()
{
    TInvoiceDate snapshot;
    if (!BuildSnapshot(snapshot))
        return;
    ExportInvoicePdf(snapshot, m_printer, m_prompts, m_exportFolder);
}

} // namespace tally
