// sampled_spectrum: the spectrum at one frequency of a pulse given by eight unit samples, read
// as a lattice of impulses, as a staircase and as a piecewise-linear curve, and its phase angle.
//
// With X = pi*F*T, C = sum of Y(I)*cos(2*X*I) and S = sum of Y(I)*sin(2*X*I), A = sqrt(C^2 + S^2):
// the lattice amplitude is A*T, the staircase one (sin X / X)*A*T, the piecewise-linear one
// (sin X / X)^2*A*T; the phase is -arctan(S/C) - X.
#include <cstdint>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/elementary.hpp"
#include "console_io/messages.hpp"
#include "console_io/real48.hpp"
#include "plot_run/run_record.hpp"

using namespace console_io;

std::int16_t N;   // number of partition intervals; printed only
std::int16_t N1;  // first non-zero sample
std::int16_t M;   // last non-zero sample
std::int16_t I;   // sample index
std::int32_t F;   // frequency in hertz, beyond the 16-bit range
real48 T;         // sampling step, in seconds
real48 C;         // running sum of cos(P)*Y(I)
real48 S;         // running sum of sin(P)*Y(I)
real48 X;         // half the phase advance from one sample to the next
real48 WT;        // the phase advance from one sample to the next
real48 P;         // phase of sample I
real48 A;         // modulus
real48 FI;        // phase angle in radians
real48 Q;         // the hold factor sin(X)/X
real48 QA;        // Q*A
real48 QQA;       // Q*QA
real48 S0;        // amplitude, lattice reading
real48 S1;        // amplitude, staircase reading
real48 S2;        // amplitude, piecewise-linear reading
real48 FID;       // phase angle in degrees
real48 Y[33];     // the samples Y(0..32); Y(0..7) are the pulse

void real_line(std::string_view label, real48 value) {
  write_str(label);
  write_real(value, 17, -1);
  write_line();
  io_check();
}

void int_line(std::string_view label, std::int32_t value) {
  write_str(label);
  write_int(value);
  write_line();
  io_check();
}

// What --help tells of the program, and the pictures and data of its runs.
const program_info about = {
    "sampled_spectrum",
    N_("The spectrum of a pulse of eight unit samples at 250000 Hz as lattice, step and\n"
       "piecewise linear readings of the samples, and its phase angle, in real48 numbers.\n"
       "The program asks nothing. It prints ten lines of report and waits for Enter.\n"),
    plot::run_record_outputs,  // --plot and --csv
};

int main(int argc, char* argv[]) {
  start_up(argc, argv, about);

  N = 32;
  N1 = 0;
  M = 7;
  for (I = N1; I <= M; ++I) Y[I] = 1;
  T = real48::nearest(1.25E-7);
  F = 250000;
  C = 0;
  S = 0;

  X = (real48(F) * pi) * T;
  WT = 2 * X;
  for (I = N1; I <= M; ++I) {
    P = I * WT;  // afresh for each sample, not by repeated addition
    C = cos(P) * Y[I] + C;
    S = sin(P) * Y[I] + S;
  }
  A = sqrt(C * C + S * S);
  FI = -arctan(S / C) - X;  // the principal value, no quadrant added
  FID = (FI * 180) / pi;
  Q = sin(X) / X;
  QA = Q * A;
  QQA = Q * QA;
  S0 = A * T;
  S1 = QA * T;
  S2 = QQA * T;

  // Each line's value goes to the record once the line is out; S0, S1, S2 as S at 0, 1, 2.
  int_line("число интервалов разбиения N="_cp866, N);
  record("N", {N, 0, 0});
  int_line("номер первого ненулевого отчета N1="_cp866, N1);
  record("N1", {N1, 0, 0});
  int_line("номер последнего ненулевого отчета M="_cp866, M);
  record("M", {M, 0, 0});
  real_line("шаг дискретизации в секундах T="_cp866, T);
  record("T", {T});
  int_line("частота в герцах F="_cp866, F);
  record("F", {F, 0, 0});
  real_line("амплитуда при решетчатой Y(T) S0="_cp866, S0);
  record("S", {0, 0, 0}, {S0});
  real_line("амплитуда при ступенчатой Y(T) S1="_cp866, S1);
  record("S", {1, 0, 0}, {S1});
  real_line("амплитуда при кусочно-линейной Y(T) S2="_cp866, S2);
  record("S", {2, 0, 0}, {S2});
  real_line("фазовый угол в радианах FI="_cp866, FI);
  record("FI", {FI});
  real_line("фазовый угол в градусах FID="_cp866, FID);
  record("FID", {FID});

  read_line_end();
  io_check();
  halt(0);
}
