#include "pages/index/index_controller.h"

#include "framework/registry.h"

void indexBinding()
{
    framework::registry().lazyPut<IndexController>([] { return new IndexController; });
}
