#pragma once

#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passed; whether it holds.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000);
// Runs the event loop for `ms` milliseconds.
void spinFor(int ms);
