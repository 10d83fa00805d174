#pragma once

class QWidget;

namespace tally {

// Centres a top-level window on the screen it will appear on.
void CentreOnScreen(QWidget *window);

// Keeps a child at fixed distances from all four edges of its parent as the parent resizes,
// the way a control anchored on all sides behaves.
void AnchorAllSides(QWidget *child, int left, int top, int right, int bottom);

} // namespace tally
