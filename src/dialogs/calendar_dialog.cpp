#include "dialogs/calendar_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tally {

TCalendarDialog::TCalendarDialog(QWidget *parent, const QDate &initial) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalendarDialog"));
    setWindowTitle(QStringLiteral("Select a date"));

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGridVisible(true);
    if (initial.isValid())
        Calendar->setSelectedDate(initial);
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);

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
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedDate();
}

} // namespace tally
