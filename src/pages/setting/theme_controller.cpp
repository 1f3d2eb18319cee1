/*
 * Hands the registry a factory that makes a ThemeController when run.
 */
#include "pages/setting/theme_controller.h"

#include "framework/registry.h"

void themeBinding()
{
    framework::registry().lazyPut<ThemeController>([] { return new ThemeController; });
}
