#include "dialogs/window_geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tally {

void CentreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
}

namespace {

class AllSidesAnchor : public QObject
{
public:
    AllSidesAnchor(QWidget *child, int left, int top, int right, int bottom)
        : QObject(child), m_child(child), m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
        child->parentWidget()->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_child->parentWidget() && event->type() == QEvent::Resize)
            apply();
        return false;
    }

private:
    void apply()
    {
        const QWidget *p = m_child->parentWidget();
        m_child->setGeometry(m_left, m_top, qMax(0, p->width() - m_left - m_right),
                             qMax(0, p->height() - m_top - m_bottom));
    }

    QWidget *m_child;
    int m_left, m_top, m_right, m_bottom;
};

} // namespace

void AnchorAllSides(QWidget *child, int left, int top, int right, int bottom)
{
    new AllSidesAnchor(child, left, top, right, bottom);
}

} // namespace tally
