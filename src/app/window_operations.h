#pragma once

#include <functional>

class QWidget;

// The window operations every page's own title bar uses, since the main window has no system
// frame.
namespace WindowOperations {
void setMainWindow(QWidget *window);
QWidget *mainWindow();

void minimize();
void maximizeOrRestore();
// Goes to the close interception once the home page has turned it on; before that it ends the
// program.
void close();
void hide();
// Brings the window to the front, restored and active (a second start of the program).
void bringToFront();

// Ends the program whatever the close interception does.
void quit();

void setCloseInterceptor(std::function<void()> interceptor);
bool closeIsIntercepted();
} // namespace WindowOperations

class DragArea;
namespace WindowOperations {
// A title-bar drag area whose double click maximises or restores the main window.
DragArea *makeDragArea(QWidget *parent);
} // namespace WindowOperations
