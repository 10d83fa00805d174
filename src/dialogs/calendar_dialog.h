#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QPushButton;

class QWidget;

namespace tally {

// A month calendar with "OK" and "Cancel". Enter or a double click on a day also confirms.
class TCalendarDialog : public QDialog
{
    Q_OBJECT
public:
    TCalendarDialog(QWidget *parent, const QDate &initial);

    QDate selectedDate() const;

    QCalendarWidget *Calendar;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
};

// Runs the calendar dialog opening on initial; the chosen date, or nothing when cancelled.
std::optional<QDate> PickDate(QWidget *parent, const QDate &initial);

} // namespace tally
