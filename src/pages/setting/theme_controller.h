#pragma once

#include "framework/controller.h"

// The controller of the theme page; the page needs no state of its own.
class ThemeController : public framework::Controller
{
    Q_OBJECT
public:
    using Controller::Controller;
};

void themeBinding();
