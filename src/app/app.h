#pragma once

class MainWindow;

// Builds the application: title, theme, fonts, the main window with the root route table,
// starting at "/splash".
MainWindow *createApp();
// The program's text font, and its fonts made ready on a worker thread: the font files read,
// the icon font registered and the Chinese glyphs looked up before the first page needs them.
void setApplicationFont();
// "Lumora音乐" in a release build, "Lumora音乐开发版" in a development build.
const char *applicationTitle();
