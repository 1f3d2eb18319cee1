#pragma once

#include "framework/controller.h"

// The controller of the contact page; the page needs no state of its own.
class ContactController : public framework::Controller
{
    Q_OBJECT
public:
    using Controller::Controller;
};

void contactBinding();
