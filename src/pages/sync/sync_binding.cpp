#include "pages/sync/sync_binding.h"

#include "framework/registry.h"
#include "pages/sync/sync_controller.h"

void syncBinding()
{
    framework::registry().lazyPut<SyncController>([] { return new SyncController; }, QString(), true);
}
