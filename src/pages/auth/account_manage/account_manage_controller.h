#pragma once

#include "framework/controller.h"
#include "framework/observable.h"

// "/accountManage": the signed-in e-mail, and the two account changes not offered yet.
class AccountManageController : public framework::Controller
{
    Q_OBJECT
public:
    using Controller::Controller;

    framework::Observable<QString> userEmail;

    void onInit() override;
    static void changeEmail();
    static void changePassword();
};

void accountManageBinding();
