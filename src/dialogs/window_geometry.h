#pragma once

#include <QRect>
#include <Qt>

class QWidget;

namespace tally {

// Centres a top-level window on the screen it will appear on.
void CentreOnScreen(QWidget *window);

// A window's frame rectangle (title bar and borders included) brought within a screen's free
// area: a frame larger than the area shrinks to it, one reaching past an edge moves back in.
// (0, 0, 800, 900) in (0, 0, 1024, 600) → (0, 0, 800, 600).
QRect FitIntoArea(const QRect &frame, const QRect &area);

// Keeps a top-level window, frame included, within the free area of its screen (without the
// panels and docks): it shrinks and moves as FitIntoArea says, and a minimum size that would
// not fit is lowered to what does. Call it before the window is shown and again once it is,
// when the frame's size is known; also after a kept geometry is restored.
void FitOnScreen(QWidget *window);

// Keeps a child at fixed distances from all four edges of its parent as the parent resizes,
// the way a control anchored on all sides behaves.
void AnchorAllSides(QWidget *child, int left, int top, int right, int bottom);

// Keeps the distances from the child's current geometry to the given edges of its parent as
// the parent resizes. An edge pair anchored on both sides stretches the child; one anchored
// side moves it; no anchor on either side keeps its position on that axis.
void AnchorEdges(QWidget *child, Qt::Edges edges);

} // namespace tally
