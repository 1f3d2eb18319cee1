/*
 * Gives the registry a lambda that creates the donation page's controller, without a parent.
 */
#include "pages/setting/donate_controller.h"

#include "framework/registry.h"

void donateBinding()
{
    framework::registry().lazyPut<DonateController>([] { return new DonateController; });
}
