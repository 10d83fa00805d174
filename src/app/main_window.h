#pragma once

#include "app/anchor_layout.h"
#include "app/invoice_session.h"
#include "app/output_commands.h"
#include "app/payment_commands.h"
#include "app/payment_desk.h"
#include "app/report_commands.h"
#include "invoice/grid_model.h"
#include "invoice/invoice_form.h"
#include "storage/settings.h"

#include <QDate>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tally {

class GridView;
class FittedImage;
class InvoiceCompletion;
class PrinterService;
class Prompts;

// The invoice window: its controls, menus and the routing of their events. The invoice's
// life (what is shown, saved, left, opened, deleted) is the session's; pages and files are
// the output commands'.
class TMainForm : public QMainWindow, public InvoiceForm, private InvoiceScreen
{
    Q_OBJECT
public:
    // Size of the client area below the menu bar as designed; controls keep their distances
    // to the edges they are anchored to when the window grows.
    static constexpr int DesignClientWidth = 696;
    static constexpr int DesignClientHeight = 588;

    // configFolder: where the program keeps its files, ending with "/"; empty for the
    // per-user data folder.
    TMainForm(Prompts &prompts, PrinterService &printer, const QString &configFolder = QString(),
              QWidget *parent = nullptr);
    ~TMainForm() override;

    GridModel &grid(GridField which) override;
    QString text(TextField which) const override;
    void setText(TextField which, const QString &value) override;
    bool flag(FlagField which) const override;
    void setFlag(FlagField which, bool on) override;
    int invoiceNumber() const override;
    void setInvoiceNumber(int number) override;

    QString configFolder() const { return ConfigFolder; }
    QString startFolder() const { return StartFolder; }
    bool invoiceEdited() const { return InvoiceEdited; }
    bool firstActivationPending() const { return FirstActivation; }
    const PrinterFont &printerFont() const { return m_printerFont; }
    InvoiceSession &session() { return *m_session; }
    bool hasUnsavedWork() { return m_session->hasUnsavedWork(); }

    // Commands, each run inside the error guard when a control or menu item starts it.
    void ClearBtnClick();
    void DateEditClick();
    void InvoiceEditingDone();
    void InvoiceNumberSpinChange();
    void SaveBtnClick();
    void CalculateBtnClick();
    void LogoImageClick();
    void MenuPrinterFontClick();
    void MenuQuitClick();
    void MenuAboutClick();
    void MenuItem2Click();
    void PrintBtnClick();
    void PrintPreviewBtnClick();
    void MenuExportPdfClick();

    // Archive work beside the design's commands.
    void newInvoice();
    void newInvoiceFromThis();
    // filter, when given, is put into the list's find box.
    void openInvoiceList(const QString &filter = QString());
    void showCustomers();
    void exportArchiveCsv();
    PaymentCommands &payments() { return *m_paymentCommands; }
    ReportCommands &reports() { return *m_reportCommands; }

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The design's controls, captions and menus (main_window_design.cpp).
    void buildControls(QWidget *client);
    void buildMenu();
    void buildArchiveMenu();
    void buildPaymentsMenu();
    void buildReportsMenu();
    QAction *makeAction(const char *name, const QString &text, const QKeySequence &shortcut, const QString &hint,
                        std::function<void()> handler);

    void FormCreate();
    void FormActivate();
    void FormClose();
    void LoadCompanyLogo();

    // Runs a command; an error it raises is shown in a message box and the program goes on.
    void guard(const std::function<void()> &command);
    template<typename Command> auto guarded(Command command)
    {
        return [this, command]() { guard(command); };
    }

    void showNumber(int number) override;
    void commitEdits() override;
    void scrollToTop() override;
    QSize errorListSize() const;
    // Keeps the window, frame included, within the screen's free area (window_geometry.h).
    void fitOnScreen();
    void fitFrameOnScreen();

    FittedImage *LogoImage = nullptr;
    QLabel *LogoLabel = nullptr;
    QLabel *CompanyInfoLabel = nullptr;
    QPlainTextEdit *CompanyInfoMemo = nullptr;
    QLabel *CustomerInfoLabel = nullptr;
    QPlainTextEdit *CustomerInfoMemo = nullptr;
    QLabel *ShippingInfoLabel = nullptr;
    QPlainTextEdit *ShippingInfoMemo = nullptr;
    GridView *ItemsGrid = nullptr;
    QLabel *FinalTextLabel = nullptr;
    QPlainTextEdit *FinalTextMemo = nullptr;
    QPushButton *ClearBtn = nullptr;
    QLabel *InvoiceNumberLabel = nullptr;
    QSpinBox *InvoiceNumberSpin = nullptr;
    QLabel *DateLabel = nullptr;
    QLineEdit *DateEdit = nullptr;
    GridView *TaxGrid = nullptr;
    QCheckBox *ShowTaxSummaryCheck = nullptr;
    QLabel *ShippingLabel = nullptr;
    QLineEdit *ShippingEdit = nullptr;
    QPushButton *CalculateBtn = nullptr;
    GridView *TotalGrid = nullptr;
    QPushButton *SaveBtn = nullptr;
    QPushButton *PrintBtn = nullptr;
    QPushButton *PrintPreviewBtn = nullptr;

    QMenu *MenuFile = nullptr;
    QAction *MenuSave = nullptr;
    QAction *MenuPrintPreview = nullptr;
    QAction *MenuPrint = nullptr;
    QAction *MenuExportPdf = nullptr;
    QAction *MenuQuit = nullptr;
    QMenu *MenuSettings = nullptr;
    QAction *MenuPrinterFont = nullptr;
    QMenu *MenuAbout = nullptr;
    QAction *MenuItem1 = nullptr;
    QAction *MenuItem2 = nullptr;

    Prompts &m_prompts;
    PrinterService &m_printer;
    GridModel m_items;
    GridModel m_taxes;
    GridModel m_totals;
    std::unique_ptr<QWidget> m_client;
    AnchorLayout m_layout;

    QString ConfigFolder;
    QString StartFolder;
    QString m_pictureFolder;
    bool FirstActivation = true;
    bool InvoiceEdited = false; // keys were typed into the grids or the shipping box since the last calculation
    bool m_activationQueued = false;
    bool m_fitFramePending = false;
    bool m_closing = false;
    QDate m_calendarDate;
    PrinterFont m_printerFont;

    std::unique_ptr<InvoiceSession> m_session;
    std::unique_ptr<InvoiceOutput> m_output;
    std::unique_ptr<PaymentDesk> m_paymentDesk;
    std::unique_ptr<PaymentCommands> m_paymentCommands;
    QMenu *m_paymentsMenu = nullptr;
    std::unique_ptr<ReportCommands> m_reportCommands;
    std::unique_ptr<InvoiceCompletion> m_completion;
};

} // namespace tally
