#pragma once

// The heap's free pages handed back to the system. The allocator keeps what start-up work and
// finished loads have freed; a player that stays for hours in the tray should not hold on to it.
namespace MemoryTrim {

// Two allocator arenas for the whole program: by default every thread that allocates may get an
// arena of its own, each keeping its freed pages. Call before any thread starts.
void limitArenas();

// Trims once the current burst of work has settled (a second after the last call); on the UI
// thread only.
void trimSoon();

} // namespace MemoryTrim
