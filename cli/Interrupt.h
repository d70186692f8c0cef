#pragma once

// Ctrl-C (SIGINT), SIGTERM and SIGHUP end a run between two lines, not in
// the middle of a write: the kernel may cut a write short when a signal
// kills the process, which would leave half a line at the end of the
// results. Install notes such a signal instead; the loops stop at the next
// line, the lines judged are written, and Finish ends the program by the
// same signal, so the caller still sees the status it would have had.
namespace Interrupt {

// Installs the handler. Reads then return early on the signal (no
// SA_RESTART), so that a read waiting on a terminal stops too.
void Install() noexcept;

// The signal that arrived, or 0.
int Pending() noexcept;

// Ends the program by signal, its default action restored.
[[noreturn]] void Finish(int signal) noexcept;

} // namespace Interrupt
