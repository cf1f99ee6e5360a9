#pragma once

class QWidget;

// The windows are laid out for Tahoma at given pixel heights. Where Tahoma is
// missing, Qt draws a substitute of similar metrics (installed at start).
void substituteTahoma();

// Qt's own texts (the file dialogs, the buttons of message boxes, sizes such
// as "3 байта") in Russian: Qt's Russian translations, as Debian packages
// them, and the Russian locale for what Qt formats. Returns false when the
// translations are missing; Qt then speaks English.
bool loadQtRussian();

// Gives a window the Tahoma family at a pixel height; its controls inherit both.
void setWindowFont(QWidget *window, int pixels);

// Sets a control's font to a pixel height, keeping the family it inherits.
void setPixelFont(QWidget *widget, int pixels);

// Makes a window visible and brings it to the front.
void showWindow(QWidget *window);

// Widens every label, check box, radio button and push button of the window
// whose caption does not fit in the drawn font, to the right, as a label that
// sizes itself would. Run once the window's texts and fonts are set.
void fitCaptions(QWidget *window);
