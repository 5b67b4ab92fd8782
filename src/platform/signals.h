#pragma once
// The interrupt (Ctrl-C): SIGINT, with SIGTERM and SIGHUP treated the same
// way so that temporary files are still removed.

namespace kivo {

using InterruptHandler = void (*)();

// Installs the handler for all three signals; returns the previous one
// (nullptr when the default or ignore disposition was in force).
InterruptHandler set_interrupt_handler(InterruptHandler handler);
// Ignore the interrupt signals from now on.
void ignore_interrupts();
// Back to the system's default action.
void default_interrupts();

}  // namespace kivo
