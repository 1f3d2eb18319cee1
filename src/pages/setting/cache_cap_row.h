#pragma once

class CacheController;
class QWidget;

// The row of the caches' cap: how much of it is used ("已用 1.20 GB / 2 GB", updated after every
// eviction) and the cap itself, chosen from a list.
QWidget *cacheCapRow(CacheController *controller, QWidget *parent);
