// The synthesis of a signal at a sequence of instants, with the values at many instants computed
// at once on every core.
#pragma once

#include "console_io/real48.hpp"
#include "console_io/real48_group.hpp"

namespace console_io {

// Whether another pass follows the pass at the instant formed last: yes; no, the sequence has
// reached its end; or stalled, the step no longer carries the instant forward.
enum class pass_follows { yes, no, stalled };

// The steps of a synthesis, each a function of the program, so that a failing statement in any
// of them reports its own place in the program.
struct synthesis_steps {
  // The instant of the next pass, from the instant before it (the first, from the one given to
  // synthesise). Called on the calling thread, one pass after the other, ahead of the lines
  // written.
  real48 (*next_instant)(real48 t);
  // Whether a pass follows the one at t; called right after next_instant gave t.
  pass_follows (*after_pass)(real48 t);
  // The signal at the instants of a group of passes: lane i of t is the instant of the group's
  // i-th pass, and lane i of the result its value; the lanes past the group's passes hold zero and
  // their values are not used. A statement that fails on a lane fails that pass only, at its own
  // place (see real48_group.hpp). Called for many groups at once on other threads: it may read
  // the program's data, but not what next_instant and after_pass change, and it writes nothing
  // that is shared.
  real48_group (*signal_at)(const real48_group& t);
  // Writes the line of one pass. Called on the calling thread for each pass, in order.
  void (*write_pass)(real48 t, real48 y);
};

// The passes of a synthesis: for each instant that next_instant gives, starting from `start`,
// the signal at it, written by write_pass, until after_pass says that no pass follows; gives back
// what it said then (no or stalled). Whatever the count of threads, the lines written and their
// order are those of one pass after the other on the calling thread, which is also the path taken
// with one thread. A run-time error in any step is raised on the calling thread at the place where
// it arose, after the lines of the passes before it and before any line after it.
pass_follows synthesise(real48 start, const synthesis_steps& steps);

// The threads a synthesis computes on: CONSOLE_IO_THREADS when it holds a number from 1 to 1024,
// otherwise the machine's count of hardware threads (at least 1). One means the passes one after
// the other on the calling thread.
unsigned synthesis_threads() noexcept;

// The passes of a group: CONSOLE_IO_GROUP when it holds a number from 1 to group_capacity,
// otherwise group_capacity. Whatever it is, the lines are the same.
unsigned synthesis_group_size() noexcept;

}  // namespace console_io
