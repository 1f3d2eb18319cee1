#pragma once

#include "framework/controller.h"

// The controller of the donation page; the page needs no state of its own.
class DonateController : public framework::Controller
{
    Q_OBJECT
public:
    using Controller::Controller;
};

void donateBinding();
