// series_synth_phase: a signal synthesised from the amplitudes and phases of its harmonics,
//   Y(T) = A0/2 + sum over K = 1..N of A(K)*cos(2*pi*K*F*T + Q(K)),
// printed at the instants T0, T0+DT, T0+2*DT, ... up to the first one that is not below TM.
//
// The instants are accumulated by repeated addition of DT, so the rounding of each sum carries
// into the next line.
#include <cstdint>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/elementary.hpp"
#include "console_io/messages.hpp"
#include "console_io/real48.hpp"
#include "console_io/real48_group.hpp"
#include "console_io/synthesis.hpp"
#include "dialogue.hpp"
#include "plot_run/run_record.hpp"

using namespace console_io;
using dialogue::prompt;
using dialogue::read_value;

// Every positive 16-bit number of harmonics has room, so no answer can write past the arrays.
constexpr int max_harmonics = 32767;

std::int16_t N;               // number of harmonics: the low 16 bits of what was typed
real48 A0;                    // constant term; the signal's mean is A0/2
real48 A[max_harmonics + 1];  // amplitudes A(1..N)
real48 Q[max_harmonics + 1];  // phases Q(1..N), in radians
real48 F;                     // fundamental frequency, in hertz
real48 DT;                    // time step between printed instants, in seconds
real48 T0;                    // first instant
real48 TM;                    // end of the range
real48 H;                     // added to T at the top of each pass: 0 first, then DT

// The instant of the next pass, from the one before: T0 first, then each one DT further.
real48 next_instant(real48 T) {
  T = T + H;
  H = DT;
  return T;
}

// Whether a pass follows the one at T.
pass_follows after_pass(real48 T) {
  if (!(T < TM)) return pass_follows::no;
  // A step that does not carry T forward would print the same instant for ever.
  if (T + H <= T) return pass_follows::stalled;
  return pass_follows::yes;
}

// The signal at the instants T of a group of passes, each lane an instant. Its values at many
// instants are computed at once, so it keeps its working values to itself.
real48_group signal_at(const real48_group& T) {
  const real48_group WT = (two_pi * F) * T;  // phase of the fundamental at T
  real48_group S = 0;                        // running sum of the harmonic terms
  // K is 32-bit, as it steps one past N = 32767 at the end.
  for (int K = 1; K <= N; ++K) {
    const real48_group X = K * WT;  // phase of harmonic K
    S = S + A[K] * cos(X + Q[K]);
  }
  const real48_group Y = A0 / 2 + S;  // the signal at T
  return Y;
}

// The line of one pass.
void write_pass(real48 T, real48 Y) {
  write_str("Y(");
  write_real(T, 5, 3);
  write_str(")=");
  write_real(Y, 9, 5);
  write_line();
  io_check();
  record("Y", {T, 5, 3}, {Y, 9, 5});
}

// What --help tells of the program, and the pictures and data of its runs.
const program_info about = {
    "series_synth_phase",
    N_("Synthesis of a signal from the amplitudes and phases of its harmonics Y(T) = A0/2 + sum "
       "A(K)*cos(2*pi*K*F*T + Q(K)),\n"
       "in real48 numbers.\n"
       "The program asks one value a line: the number of harmonics N, A0, then A1, Q1, ...\n"
       "AN, QN (phases in radians), the frequency F, the step DT, the start time T0 and the last\n"
       "time TM. Then it prints Y(T) for T = T0, T0+DT, ... up to the first T not below TM and\n"
       "waits for Enter.\n"),
    plot::run_record_outputs,  // --plot and --csv
};

int main(int argc, char* argv[]) {
  start_up(argc, argv, about);

  prompt("введите число гармоник"_cp866);
  N = static_cast<std::int16_t>(read_int());
  read_line_end();
  io_check();
  prompt("введите A0"_cp866);
  A0 = read_value();
  record_typed("A", 0, A0);  // each typed value goes to the record as it is taken
  for (int K = 1; K <= N; ++K) {
    prompt("введите A"_cp866, K);
    A[K] = read_value();
    record_typed("A", K, A[K]);
    prompt("введите фазу в радианах Q"_cp866, K);
    Q[K] = read_value();
    record_typed("Q", K, Q[K]);
  }
  prompt("введите частоту F"_cp866);
  F = read_value();
  record_typed("F", F);
  prompt("введите шаг выдачи сигнала по времени DT"_cp866);
  DT = read_value();
  record_typed("DT", DT);
  prompt("введите начальное время T0"_cp866);
  T0 = read_value();
  record_typed("T0", T0);
  prompt("введите максимальное время TM"_cp866);
  TM = read_value();
  record_typed("TM", TM);

  H = 0;
  // The passes, one instant after another; the values at many of them are computed at once.
  if (synthesise(T0, {next_instant, after_pass, signal_at, write_pass}) == pass_follows::stalled) {
    write_str("шаг DT не увеличивает время: вывод остановлен"_cp866);
    write_line();
    io_check();
  }

  read_line_end();
  io_check();
  halt(0);
}
