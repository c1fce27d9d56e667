// What an ending from outside does to a run (Ctrl-C, Ctrl-Break, a signal
// or console event that ends a process), the same on every system.
#pragma once

namespace dos::host {

// Catches the endings for the rest of the run; the program's entry calls it
// first thing.
void CatchEndings();

} // namespace dos::host
