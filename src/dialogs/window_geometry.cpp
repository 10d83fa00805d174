/*
 * Places windows on their screen and keeps child widgets at fixed distances from their parent's
 * edges without a layout. The screen functions work in the area free of panels and do nothing when
 * there is no screen. Anchoring is done by small helper objects that filter the parent's events
 * and set the child's geometry on each resize. A helper is owned by its child and goes away with
 * it.
 */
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
    // Adding the area's origin keeps the window on its own screen when there are several. In an
    // area of 1920 by 1040 at 0,0, a window of 300 by 400 goes to 810,320.
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
}

// Shrinks the frame only where it exceeds the area, then moves it inside. With a 1920 by 1040 area
// at 0,0, a 400 by 300 frame at 1800,900 keeps its size and moves to 1520,740.
QRect FitIntoArea(const QRect &frame, const QRect &area)
{
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

void FitOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the window is shown its frame is not known yet and counts as nothing.
    const QRect frame = window->frameGeometry();
    // The fit is worked out for the whole frame, but resize takes the inner size, so the border is
    // taken off again. A frame of 816 by 639 around 800 by 600, cut to a height of 600, leaves 800
    // by 561 inside.
    const QSize border = frame.size() - window->size();
    const QRect fitted = FitIntoArea(frame, area);
    const QSize inside = fitted.size() - border;
    // Lowered first, because resize cannot go below the minimum size.
    window->setMinimumSize(window->minimumSize().boundedTo(inside));
    if (inside != window->size())
        window->resize(inside);
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}

namespace {

// Stretches the child to fill its parent less four fixed margins. The child must already have a
// parent.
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
        // The event is only observed; returning true would keep the parent from handling its own
        // resize.
        return false;
    }

private:
    void apply()
    {
        const QWidget *p = m_child->parentWidget();
        // A parent smaller than the margins gives a size of 0 rather than a negative one.
        m_child->setGeometry(m_left, m_top, qMax(0, p->width() - m_left - m_right),
                             qMax(0, p->height() - m_top - m_bottom));
    }

    QWidget *m_child;
    int m_left, m_top, m_right, m_bottom;
};

// Keeps the gaps the child has when the anchor is made, so the child must be placed beforehand in
// a parent of the intended size.
class EdgeAnchor : public QObject
{
public:
    EdgeAnchor(QWidget *child, Qt::Edges edges) : QObject(child), m_child(child), m_edges(edges)
    {
        QWidget *p = child->parentWidget();
        const QRect g = child->geometry();
        m_left = g.x();
        m_top = g.y();
        m_width = g.width();
        m_height = g.height();
        m_right = p->width() - g.x() - g.width();
        m_bottom = p->height() - g.y() - g.height();
        p->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_child->parentWidget() && event->type() == QEvent::Resize)
            apply();
        return false;
    }

private:
    // Works out one axis. Held on both sides, the child stretches: gaps of 5 and 5 in a width of
    // 400 give 390. Held on the far side only, it moves and keeps its size; otherwise it stays
    // put.
    static void span(bool nearSide, bool farSide, int size, int nearGap, int extent, int farGap, int &pos, int &len)
    {
        pos = nearGap;
        len = extent;
        if (nearSide && farSide)
            len = qMax(0, size - nearGap - farGap);
        else if (farSide)
            pos = size - farGap - extent;
    }

    // Starts from the recorded numbers, not the current geometry, so repeated resizing adds up no
    // error, and a position set later by other code is overwritten.
    void apply()
    {
        const QWidget *p = m_child->parentWidget();
        int x, y, w, h;
        span(m_edges & Qt::LeftEdge, m_edges & Qt::RightEdge, p->width(), m_left, m_width, m_right, x, w);
        span(m_edges & Qt::TopEdge, m_edges & Qt::BottomEdge, p->height(), m_top, m_height, m_bottom, y, h);
        m_child->setGeometry(x, y, w, h);
    }

    QWidget *m_child;
    Qt::Edges m_edges;
    int m_left, m_top, m_width, m_height, m_right, m_bottom;
};

} // namespace

void AnchorEdges(QWidget *child, Qt::Edges edges)
{
    // Not kept here, since the child is the helper's QObject parent and deletes it.
    new EdgeAnchor(child, edges);
}

void AnchorAllSides(QWidget *child, int left, int top, int right, int bottom)
{
    new AllSidesAnchor(child, left, top, right, bottom);
}

} // namespace tally
