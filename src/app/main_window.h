#pragma once

#include "invoice/grid_model.h"
#include "invoice/invoice_copy.h"
#include "invoice/invoice_form.h"
#include "invoice/snapshot.h"
#include "storage/settings.h"

#include <QDate>
#include <QMainWindow>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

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
class PrinterService;
class Prompts;

// The invoice window. It holds the whole invoice in its controls; every command of the
// program is one of its buttons or menu items.
class TMainForm : public QMainWindow, public InvoiceForm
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

    GridModel &itemsGrid() override { return m_items; }
    GridModel &taxGrid() override { return m_taxes; }
    GridModel &totalGrid() override { return m_totals; }
    int invoiceNumber() const override;
    void setInvoiceNumber(int number) override;
    QString dateText() const override;
    void setDateText(const QString &text) override;
    QString companyInfo() const override;
    void setCompanyInfo(const QString &text) override;
    QString customerInfo() const override;
    void setCustomerInfo(const QString &text) override;
    QString shippingInfo() const override;
    void setShippingInfo(const QString &text) override;
    QString finalText() const override;
    void setFinalText(const QString &text) override;
    bool showTaxSummary() const override;
    void setShowTaxSummary(bool on) override;
    QString shippingText() const override;
    void setShippingText(const QString &text) override;

    QString configFolder() const { return ConfigFolder; }
    QString startFolder() const { return StartFolder; }
    bool invoiceEdited() const { return InvoiceEdited; }
    bool firstActivationPending() const { return FirstActivation; }
    const PrinterFont &printerFont() const { return m_printerFont; }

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

    // Archive work beside the design's commands: a new invoice at the next free number, the
    // list of archived invoices, the archive as a CSV file.
    void newInvoice();
    void openInvoiceList();
    void exportArchiveCsv();
    // Whether what Save would write differs from what loading the number shown would show.
    bool hasUnsavedWork();

    // Controls.
    FittedImage *LogoImage;
    QLabel *LogoLabel;
    QLabel *CompanyInfoLabel;
    QPlainTextEdit *CompanyInfoMemo;
    QLabel *CustomerInfoLabel;
    QPlainTextEdit *CustomerInfoMemo;
    QLabel *ShippingInfoLabel;
    QPlainTextEdit *ShippingInfoMemo;
    GridView *ItemsGrid;
    QLabel *FinalTextLabel;
    QPlainTextEdit *FinalTextMemo;
    QPushButton *ClearBtn;
    QLabel *InvoiceNumberLabel;
    QSpinBox *InvoiceNumberSpin;
    QLabel *DateLabel;
    QLineEdit *DateEdit;
    GridView *TaxGrid;
    QCheckBox *ShowTaxSummaryCheck;
    QLabel *ShippingLabel;
    QLineEdit *ShippingEdit;
    QPushButton *CalculateBtn;
    GridView *TotalGrid;
    QPushButton *SaveBtn;
    QPushButton *PrintBtn;
    QPushButton *PrintPreviewBtn;

    QMenu *MenuFile;
    QAction *MenuSave;
    QAction *MenuPrintPreview;
    QAction *MenuPrint;
    QAction *MenuExportPdf;
    QAction *MenuQuit;
    QMenu *MenuSettings;
    QAction *MenuPrinterFont;
    QMenu *MenuAbout;
    QAction *MenuItem1;
    QAction *MenuItem2;
    QAction *m_newInvoiceAction = nullptr;
    QAction *m_openInvoiceAction = nullptr;
    QAction *m_exportCsvAction = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    struct Anchored
    {
        QWidget *control;
        QRect design;
        int anchors;
    };
    enum class LabelPlace { Above, LeftOf };
    struct Caption
    {
        QLabel *label;
        QWidget *control;
        LabelPlace place;
        int spacing;
    };

    void FormCreate();
    void FormActivate();
    void FormClose();
    void LoadCompanyLogo();
    bool BuildSnapshot(TInvoiceDate &snapshot);

    // Runs a command; an error it raises is shown in a message box and the program goes on.
    void guard(const std::function<void()> &command);
    template<typename Command> auto guarded(Command command)
    {
        return [this, command]() { guard(command); };
    }

    void buildControls(QWidget *client);
    QAction *makeAction(const char *name, const QString &text, const QKeySequence &shortcut, const QString &hint,
                        std::function<void()> handler);
    void buildMenu();
    void buildArchiveMenu();
    void place(QWidget *control, int left, int top, int width, int height, int anchors);
    void caption(QLabel *label, QWidget *control, LabelPlace where, int spacing);
    void applyAnchors();
    void commitEditors();
    QString archiveFile() const;

    // Before the invoice on screen gives way to another: asks whether to save unsaved work.
    // False when the user cancels, or declines to replace an archived invoice.
    bool leaveShownInvoice();
    // Saves the invoice on screen under its number; asks first when that would replace an
    // archived invoice the screen did not come from. False when the user declines.
    bool saveShownInvoice();
    // Shows the invoice archived under number (or the fresh one), without asking anything.
    void showInvoice(int number);
    void showNumber(int number);
    // Takes what loading the number shown would show as the state without unsaved work.
    void takeBaselineFromArchive();
    bool openArchivedInvoice(int number);
    bool deleteArchivedInvoice(int number);

    Prompts &m_prompts;
    PrinterService &m_printer;
    GridModel m_items;
    GridModel m_taxes;
    GridModel m_totals;
    std::unique_ptr<QWidget> m_client;
    std::vector<Anchored> m_anchored;
    std::vector<Caption> m_captions;

    QString ConfigFolder;
    QString StartFolder;
    QString m_pictureFolder;
    QString m_exportFolder; // where the last PDF went, for this run; empty before the first
    bool FirstActivation = true;
    bool InvoiceEdited = false;
    bool m_settingsLoaded = false;
    bool m_settingsDamaged = false; // the start-up restore failed on a damaged settings file
    bool m_activationQueued = false;
    bool m_closing = false;
    QDate m_calendarDate;
    PrinterFont m_printerFont;

    int m_shownNumber = LowestInvoiceNumber; // whose invoice the screen holds
    int m_storedOrigin = 0; // the number whose stored invoice the screen came from in this run
    InvoiceCopy m_baseline; // what loading m_shownNumber shows; the screen differs = unsaved work
    bool m_archiveBackedUp = false; // the first save in a run that replaces the archive keeps a copy
};

} // namespace tally
