#pragma once

#include <functional>

class QWidget;

// Runs the event loop until `done` holds or `timeoutMs` passed; whether it holds.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000);
// Runs the event loop for `ms` milliseconds.
void spinFor(int ms);
// Runs the event loop until `widget` paints while `ready` holds (the paint has then reached the
// window), or `timeoutMs` passed; whether it painted. Polling would add up to a tick to the figure.
bool waitForPaint(QWidget *widget, const std::function<bool()> &ready, int timeoutMs = 60000);
