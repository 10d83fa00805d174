/*
 * Builds a window with fixed texts and keeps its layout in step with them. The constructor creates
 * the controls and sizes them, but FormActivate() alone gives them their places, so it has to run
 * before the window is seen; event() sees to that on the first show and again on activation.
 * Clicks on the link arrive through eventFilter(), which passes them to LinkLabelClick().
 */
#include "dialogs/about_dialog.h"

#include "dialogs/window_geometry.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace tally {

TAboutDialog::TAboutDialog(const QString &name, const QString &description, const QString &address, const QString &url)
    : QDialog(nullptr), m_url(url)
{
    setObjectName(QStringLiteral("AboutDialog"));
    resize(320, height());
    setWindowTitle(QStringLiteral("About"));

    NameLabel = new QLabel(name, this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    QFont nameFont = NameLabel->font();
    nameFont.setPixelSize(30);
    NameLabel->setFont(nameFont);
    NameLabel->setTextFormat(Qt::PlainText);
    // No layout manages these controls, so each label takes its text's size here; FormActivate()
    // measures that width.
    NameLabel->adjustSize();

    DescriptionLabel = new QLabel(this);
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    DescriptionLabel->setTextFormat(Qt::PlainText);
    QString lines = description;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    DescriptionLabel->setText(lines);
    DescriptionLabel->adjustSize();

    LinkLabel = new QLabel(address, this);
    LinkLabel->setObjectName(QStringLiteral("LinkLabel"));
    LinkLabel->setTextFormat(Qt::PlainText);
    LinkLabel->setCursor(Qt::PointingHandCursor);
    LinkLabel->adjustSize();
    // A QLabel has no clicked signal, so the dialog watches the label's mouse events itself.
    LinkLabel->installEventFilter(this);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->resize(75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutDialog::FormActivate()
{
    const QList<QWidget *> controls {NameLabel, DescriptionLabel, LinkLabel, OKBtn};
    int widest = 0;
    for (const QWidget *control : controls)
        widest = std::max(widest, control->width());
    // The width is set before it is read for centring. With a widest control of 240 the window
    // becomes 340 wide and that control starts at 170 - 120 = 50.
    resize(widest + 100, height());

    const double w = width();
    const auto centre
        = [w](QWidget *control, int top) { control->move(static_cast<int>(w * 0.5 - control->width() * 0.5), top); };

    centre(NameLabel, 10);
    DescriptionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    centre(DescriptionLabel, NameLabel->y() + NameLabel->height() + 10);

    QPalette linkPalette = LinkLabel->palette();
    linkPalette.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    LinkLabel->setPalette(linkPalette);
    centre(LinkLabel, DescriptionLabel->y() + DescriptionLabel->height() + 10);
    LinkLabel->setToolTip(QStringLiteral("Click to go to ") + LinkLabel->text());

    centre(OKBtn, LinkLabel->y() + LinkLabel->height() + 20);
    // Each control is placed from the bottom of the one above, so the window's height is known
    // only now.
    resize(width(), OKBtn->y() + OKBtn->height() + 10);
}

bool TAboutDialog::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !m_shown) {
        // Laid out and centred before the window first appears, so it never jumps.
        m_shown = true;
        FormActivate();
        CentreOnScreen(this);
    } else if (event->type() == QEvent::WindowActivate) {
        // Laid out again but not centred again, so a window the user has moved stays where it is.
        FormActivate();
    }
    return QDialog::event(event);
}

bool TAboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LinkLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The label still gets the release when the pointer has left it, so dragging off the link
        // before letting go cancels the click.
        if (mouse->button() == Qt::LeftButton && LinkLabel->rect().contains(mouse->position().toPoint())) {
            LinkLabelClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutDialog::LinkLabelClick()
{
    // A browser that does not start leaves the window as it is.
    QDesktopServices::openUrl(QUrl(m_url));
}

} // namespace tally
