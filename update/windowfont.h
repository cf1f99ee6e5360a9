#pragma once

class QWidget;

// Widens every label and push button of the window whose caption does not
// fit in the drawn font, to the right, as a label that sizes itself would.
void fitCaptions(QWidget *window);
