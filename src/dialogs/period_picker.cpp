/*
 * Keeps a kind list, two date boxes and two arrow buttons in step; the dates on show are the
 * period itself, and period() just reads them back. Apart from custom dates, which the date
 * handlers and setPeriod deal with themselves, a change goes through snap, which works out the
 * span for the kind, writes both boxes and emits periodChanged. While code writes to the widgets,
 * m_setting is true and their handlers do nothing, so that one change gives one signal.
 */
#include "dialogs/period_picker.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tally {

namespace {

QDateEdit *DayEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

PeriodPicker::PeriodPicker(QWidget *parent) : QWidget(parent)
{
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("PeriodKind"));
    // The order must match the Kind enum, because kind() casts the list index to a Kind and
    // setPeriod uses a Kind as the index.
    m_kind->addItems(
        {QStringLiteral("Month"), QStringLiteral("Quarter"), QStringLiteral("Year"), QStringLiteral("Custom")});
    auto *kindLabel = new QLabel(QStringLiteral("&Period:"), this);
    kindLabel->setBuddy(m_kind);
    m_earlier = new QPushButton(QStringLiteral("\u25C0"), this);
    m_earlier->setObjectName(QStringLiteral("EarlierBtn"));
    m_earlier->setAccessibleName(QStringLiteral("Earlier period"));
    m_earlier->setToolTip(QStringLiteral("The period before"));
    // In a dialog, keeps the arrow from becoming the default button that Enter presses.
    m_earlier->setAutoDefault(false);
    m_later = new QPushButton(QStringLiteral("\u25B6"), this);
    m_later->setObjectName(QStringLiteral("LaterBtn"));
    m_later->setAccessibleName(QStringLiteral("Later period"));
    m_later->setToolTip(QStringLiteral("The period after"));
    m_later->setAutoDefault(false);
    for (QPushButton *button : {m_earlier, m_later})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("MMM")));
    m_from = DayEdit(this, QStringLiteral("FromEdit"));
    m_to = DayEdit(this, QStringLiteral("ToEdit"));
    auto *fromLabel = new QLabel(QStringLiteral("&From:"), this);
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(QStringLiteral("&To:"), this);
    toLabel->setBuddy(m_to);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(kindLabel);
    layout->addWidget(m_kind);
    layout->addWidget(m_earlier);
    layout->addWidget(m_later);
    layout->addSpacing(12);
    layout->addWidget(fromLabel);
    layout->addWidget(m_from);
    layout->addWidget(toLabel);
    layout->addWidget(m_to);
    layout->addStretch(1);

    // The new kind is anchored at the From day: going from a quarter that starts on 2024-04-01 to
    // Month shows the month holding that day. Going to Custom keeps both dates.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_setting)
            snap(m_from->date());
    });
    connect(m_earlier, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_later, &QPushButton::clicked, this, [this] { step(1); });
    // In a month, a quarter or a year, a day typed into From picks the period that holds it.
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate &day) {
        if (m_setting)
            return;
        if (kind() == Custom) {
            // Moving To runs its own handler, and that one emits, so nothing is emitted here. With
            // 2024-05-10 to 2024-05-20 on show, entering 2024-06-01 in From gives 2024-06-01 at
            // both ends and one signal.
            if (m_to->date() < day)
                m_to->setDate(day);
            else
                emit periodChanged();
        } else {
            snap(day);
        }
    });
    connect(m_to, &QDateEdit::dateChanged, this, [this](const QDate &day) {
        if (m_setting)
            return;
        if (kind() == Custom) {
            if (m_from->date() > day)
                m_from->setDate(day);
            else
                emit periodChanged();
        } else {
            snap(day);
        }
    });
    // The signal this emits comes before a caller can connect, so the starting period has to be
    // read with period().
    setPeriod(Quarter, LastFullQuarter(QDate::currentDate()));
}

ReportPeriod PeriodPicker::period() const
{
    return {m_from->date(), m_to->date()};
}

PeriodPicker::Kind PeriodPicker::kind() const
{
    return static_cast<Kind>(m_kind->currentIndex());
}

void PeriodPicker::setPeriod(Kind kind, const ReportPeriod &period)
{
    // Without the guard the list's handler would snap around the old From date and emit a signal
    // of its own.
    m_setting = true;
    m_kind->setCurrentIndex(kind);
    m_setting = false;
    if (kind == Custom) {
        m_setting = true;
        m_from->setDate(period.from);
        m_to->setDate(period.to);
        m_setting = false;
        m_earlier->setEnabled(false);
        m_later->setEnabled(false);
        emit periodChanged();
    } else {
        // Only period.from counts here; the end is worked out from the kind.
        snap(period.from);
    }
}

void PeriodPicker::snap(const QDate &day)
{
    // Starts as the dates on show, so Custom, which computes nothing below, keeps them.
    ReportPeriod period {m_from->date(), m_to->date()};
    switch (kind()) {
    case Month:
        period = MonthOf(day);
        break;
    case Quarter:
        period = QuarterOf(day);
        break;
    case Year:
        period = YearOf(day);
        break;
    case Custom:
        break;
    }
    m_earlier->setEnabled(kind() != Custom);
    m_later->setEnabled(kind() != Custom);
    m_setting = true;
    m_from->setDate(period.from);
    m_to->setDate(period.to);
    m_setting = false;
    emit periodChanged();
}

void PeriodPicker::step(int direction)
{
    // Moves the start by one unit and lets snap rebuild both ends, so differing month lengths need
    // no care. A quarter starting on 2024-01-01, stepped by -1, gives 2023-10-01 and then the
    // quarter that holds it.
    const QDate from = m_from->date();
    switch (kind()) {
    case Month:
        snap(from.addMonths(direction));
        break;
    case Quarter:
        snap(from.addMonths(3 * direction));
        break;
    case Year:
        snap(from.addYears(direction));
        break;
    case Custom:
        break;
    }
}

} // namespace tally
