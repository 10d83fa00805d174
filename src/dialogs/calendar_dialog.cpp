/*
 * Asks the user for one day on a month calendar. The constructor wires both ways of confirming, OK
 * and activating a day, to accept, and Cancel to reject. PickDate wraps this in a modal run and
 * turns the outcome into an optional date, so its callers need not handle the dialog themselves.
 */
#include "dialogs/calendar_dialog.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tally {

TCalendarDialog::TCalendarDialog(QWidget *parent, const QDate &initial) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalendarDialog"));
    setWindowTitle(QStringLiteral("Select a date"));

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGridVisible(true);
    // An invalid date is skipped, which leaves the calendar on its own default, today.
    if (initial.isValid())
        Calendar->setSelectedDate(initial);
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    // Qt leaves the calendar, its table of days and its year box (shown when the year is
    // clicked) without a name for screen readers.
    Calendar->setAccessibleName(QStringLiteral("Calendar"));
    // These children are Qt's own and are looked up by type, so the result is tested in case a
    // style or Qt release builds the calendar differently.
    if (auto *days = Calendar->findChild<QAbstractItemView *>())
        days->setAccessibleName(QStringLiteral("Days"));
    if (auto *year = Calendar->findChild<QSpinBox *>())
        year->setAccessibleName(QStringLiteral("Year"));

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Calendar);
    layout->addLayout(buttons);
    Calendar->setFocus();
}

QDate TCalendarDialog::selectedDate() const
{
    return Calendar->selectedDate();
}

std::optional<QDate> PickDate(QWidget *parent, const QDate &initial)
{
    TCalendarDialog dialog(parent, initial);
    // Cancel, Escape and closing the window end in Rejected, so the highlighted day is dropped.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedDate();
}

} // namespace tally
