/*
 * Keeps design rectangles and caption rules in two lists and turns them into real geometry on each
 * apply(). Every pass starts from the stored design rectangles, not from the current positions, so
 * repeated resizing adds up no error. Captions come after the controls because they are placed
 * from the geometry just set.
 */
#include "app/anchor_layout.h"

#include <QLabel>
#include <QWidget>

namespace tally {

void AnchorLayout::place(QWidget *control, int left, int top, int width, int height, int anchors)
{
    m_anchored.push_back({control, QRect(left, top, width, height), anchors});
    control->setGeometry(left, top, width, height);
}

void AnchorLayout::caption(QLabel *label, QWidget *control, LabelPlace where, int spacing)
{
    m_captions.push_back({label, control, where, spacing});
}

// Changes only the stored design, which shows at the next apply(); a control that was not placed
// matches nothing.
void AnchorLayout::setDesignHeight(QWidget *control, int height)
{
    for (Anchored &a : m_anchored) {
        if (a.control == control)
            a.design.setHeight(height);
    }
}

void AnchorLayout::apply(QSize client)
{
    const int dx = client.width() - m_design.width();
    const int dy = client.height() - m_design.height();
    for (const Anchored &a : m_anchored) {
        QRect r = a.design;
        if (a.anchors & Right) {
            // With dx = 100, Left and Right together widen the control by 100, Right alone moves
            // it by 100, and without Right it keeps its design position; a negative dx shrinks it
            // or moves it back.
            if (a.anchors & Left)
                r.setWidth(r.width() + dx);
            else
                r.translate(dx, 0);
        }
        if (a.anchors & Bottom) {
            if (a.anchors & Top)
                r.setHeight(r.height() + dy);
            else
                r.translate(0, dy);
        }
        a.control->setGeometry(r);
    }
    for (const Caption &c : m_captions) {
        const QSize size = c.label->sizeHint();
        const QRect g = c.control->geometry();
        if (c.place == LabelPlace::Above)
            c.label->setGeometry(g.left(), g.top() - c.spacing - size.height(), size.width(), size.height());
        else
            c.label->setGeometry(g.left() - c.spacing - size.width(), g.top() + (g.height() - size.height()) / 2,
                                 size.width(), size.height());
    }
}

} // namespace tally
