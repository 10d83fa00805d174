#pragma once

#include "books/report_period.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace tally {

// The period of a report or an export: a month, a quarter or a year, stepped back and forth,
// or any two days. Every change of the period is signalled once.
class PeriodPicker : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Month, Quarter, Year, Custom };

    explicit PeriodPicker(QWidget *parent = nullptr);

    ReportPeriod period() const;
    Kind kind() const;
    // Shows the period of this kind that holds day (Custom keeps both ends as they are).
    void setPeriod(Kind kind, const ReportPeriod &period);

signals:
    void periodChanged();

private:
    void snap(const QDate &day);
    void step(int direction);

    QComboBox *m_kind;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QPushButton *m_earlier;
    QPushButton *m_later;
    bool m_setting = false;
};

} // namespace tally
