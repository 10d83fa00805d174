#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QLabel;
class QWidget;

namespace tally {

// Keeps controls where the window's design puts them: each at its design rectangle, moved or
// stretched with the edges it is anchored to as the client area grows beyond the design size,
// and each caption beside its control, sized to its text.
class AnchorLayout
{
public:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    enum class LabelPlace { Above, LeftOf };

    explicit AnchorLayout(QSize design) : m_design(design) { }

    void place(QWidget *control, int left, int top, int width, int height, int anchors);
    void caption(QLabel *label, QWidget *control, LabelPlace where, int spacing);
    // Gives a placed control another design height (the totals grid, fitted to its rows).
    void setDesignHeight(QWidget *control, int height);
    void apply(QSize client);

private:
    struct Anchored
    {
        QWidget *control;
        QRect design;
        int anchors;
    };
    struct Caption
    {
        QLabel *label;
        QWidget *control;
        LabelPlace place;
        int spacing;
    };

    QSize m_design;
    std::vector<Anchored> m_anchored;
    std::vector<Caption> m_captions;
};

} // namespace tally
