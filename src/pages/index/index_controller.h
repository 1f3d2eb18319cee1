#pragma once

#include "framework/controller.h"

// The playlist grid's controller: the grid shows the playlist component's list and has no state
// of its own.
class IndexController : public framework::Controller
{
    Q_OBJECT
public:
    using Controller::Controller;
};

void indexBinding();
