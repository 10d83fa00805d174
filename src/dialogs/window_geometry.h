#pragma once

#include <Qt>

class QWidget;

namespace tally {

// Centres a top-level window on the screen it will appear on.
void CentreOnScreen(QWidget *window);

// Keeps a child at fixed distances from all four edges of its parent as the parent resizes,
// the way a control anchored on all sides behaves.
void AnchorAllSides(QWidget *child, int left, int top, int right, int bottom);

// Keeps the distances from the child's current geometry to the given edges of its parent as
// the parent resizes. An edge pair anchored on both sides stretches the child; one anchored
// side moves it; no anchor on either side keeps its position on that axis.
void AnchorEdges(QWidget *child, Qt::Edges edges);

} // namespace tally
