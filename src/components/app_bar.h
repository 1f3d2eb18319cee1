#pragma once

#include <QString>

class TitleBar;
class QWidget;

// The title bar of a full-window page: a back arrow that pops the root navigator, the title
// (PuHuiTi where installed, else the program's font) and the window buttons.
TitleBar *appBar(const QString &title, int titlePixelSize, QWidget *page);
