/*
 * Gives the registry a lambda that creates the contact page's controller, without a parent.
 */
#include "pages/setting/contact_controller.h"

#include "framework/registry.h"

void contactBinding()
{
    framework::registry().lazyPut<ContactController>([] { return new ContactController; });
}
