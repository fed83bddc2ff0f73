// The one step before the program blocks, and the waits that watch the keyboard. The
// console and the printer port both wait through here, so that neither includes the other.
#pragma once

// Before a key read, a printer wait or the printer's time-out delay: the engine's read
// transaction ends (no read of the books is held while the program waits), the printer's
// file gets what the port holds, and the screen shows what has been drawn.
void before_blocking_wait();

// Shows what has been drawn, without ending anything; a long print job does it now and
// then, so that the screen keeps up while bytes are taken.
void bring_screen_up_to_date();

// Waits up to ms milliseconds for a key to be waiting or for fd (none when -1) to be ready
// for the poll events asked; says which came first. The terminal's input is watched by
// the same poll, so a key ends the wait at once; a key script's keys are typed ahead or
// not at all.
enum class WaitWake { key, ready, time };
WaitWake wait_for_key_or(int fd, short events, int ms);
