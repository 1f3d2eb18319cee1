#pragma once

// The binding of "/sync": one SyncController for the rest of the run.
void syncBinding();
