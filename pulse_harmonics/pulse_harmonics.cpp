// pulse_harmonics: the constant component and harmonics 1 to 5 of a periodic sequence of
// rectangular pulses, from one period of 32 samples of which samples 0 to 7 are 1.
//
// A direct discrete Fourier sum over the pulse's samples: C(K) = sum of X(I)*cos(K*I*W) and
// D(K) = sum of X(I)*sin(K*I*W) with W = 2*pi/N. Harmonic K is then M(K)*cos(K*2*pi*F*t + Q(K)),
// and the signal M0 plus its harmonics, which is rebuilt at the instant T.
#include <cstdint>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/elementary.hpp"
#include "console_io/messages.hpp"
#include "console_io/real48.hpp"
#include "plot_run/run_record.hpp"

using namespace console_io;

std::int16_t N;   // samples per period
std::int16_t N1;  // first sample of the pulse
std::int16_t N2;  // last sample of the pulse
std::int16_t KM;  // number of harmonics analysed
real48 X[33];     // the samples X(0..32); only the pulse's are set and read
real48 F;         // repetition frequency, in hertz
real48 T;         // the instant of the rebuilt value, in seconds from the start of the period

std::int16_t I;  // sample index
std::int16_t K;  // harmonic index, also its number in the labels
real48 W;        // angle step from sample to sample at the fundamental
real48 SX;       // sum of the pulse's samples
real48 WI;       // angle of sample I at the fundamental
real48 ARG;      // argument of the current cosine and sine
real48 C[17];    // cosine sums C(1..KM)
real48 D[17];    // sine sums D(1..KM)
real48 A;        // magnitude of the current harmonic's sums, not yet scaled
real48 A1;       // A of harmonic 1
real48 SQ;       // running sum of A*A
real48 M0;       // constant component
real48 S0;       // spectral density at zero frequency
real48 Q;        // phase shift of the current harmonic, in radians
real48 QD;       // the same in degrees
real48 KG;       // harmonic coefficient
real48 WT;       // phase of the fundamental at T
real48 YT;       // the rebuilt signal at T

// One report line: a label whose number follows it, then "=" and the value in its form; the
// value goes to the record as the series `name` at K.
void harmonic_line(std::string_view label, std::string_view name, real48 value, std::int16_t width,
                   std::int16_t decimals) {
  write_str(label);
  write_int(K);
  write_char('=');
  write_real(value, width, decimals);
  write_line();
  io_check();
  record(name, {K, 0, 0}, {value, width, decimals});
}

// What --help tells of the program, and the pictures and data of its runs.
const program_info about = {
    "pulse_harmonics",
    N_("The constant component and harmonics 1-5 of a periodic train of rectangular\n"
       "pulses (a period of 32 samples, samples 0-7 equal to 1), in real48 numbers.\n"
       "The program asks nothing. For each harmonic it prints the amplitude, the spectral\n"
       "density and the phase shift, then the harmonic coefficient and the restored value of the\n"
       "signal, and waits for Enter.\n"),
    plot::run_record_outputs,  // --plot and --csv
};

int main(int argc, char* argv[]) {
  start_up(argc, argv, about);

  // Set-up.
  N = 32;
  N1 = 0;
  N2 = 7;
  W = two_pi / N;
  for (I = N1; I <= N2; ++I) X[I] = 1;

  KM = 5;
  F = 250000;
  SX = 0;
  SQ = 0;
  A1 = 0;
  for (K = 1; K <= KM; ++K) {
    C[K] = 0;
    D[K] = 0;
  }

  // The sums, each angle formed afresh as K*(I*W).
  for (I = N1; I <= N2; ++I) {
    SX = SX + X[I];
    WI = I * W;
    for (K = 1; K <= KM; ++K) {
      ARG = K * WI;
      C[K] = cos(ARG) * X[I] + C[K];
      D[K] = sin(ARG) * X[I] + D[K];
    }
  }

  // The constant component.
  M0 = SX / N;
  S0 = M0 / F;
  write_str("постоянная составляющая M0="_cp866);
  write_real(M0, 7, 3);
  write_line();
  io_check();
  record("M", {0, 0, 0}, {M0, 7, 3});
  write_str("спектральная плотность на нулевой частоте S0="_cp866);
  write_real(S0, 17, -1);
  write_line();
  io_check();
  record("S", {0, 0, 0}, {S0, 17, -1});

  // The harmonics; the phase is reduced into (-pi, 0].
  for (K = 1; K <= KM; ++K) {
    A = sqrt(C[K] * C[K] + D[K] * D[K]);
    Q = -arctan(D[K] / C[K]);
    if (Q > 0) Q = (-pi) + Q;
    SQ = A * A + SQ;
    if (K == 1) A1 = A;
    QD = (Q * 180) / pi;
    harmonic_line("амплитуда M"_cp866, "M", (A * 2) / N, 7, 3);
    harmonic_line("спектральная плотность S"_cp866, "S", (A / N) / F, 17, -1);
    harmonic_line("фазовый сдвиг в радианах Q"_cp866, "Q", Q, 7, 3);
    harmonic_line("фазовый сдвиг в градусах QD"_cp866, "QD", QD, 7, 3);
  }

  // The harmonic coefficient: harmonics 2 to 5 against the first.
  KG = sqrt(SQ - A1 * A1) / A1;
  write_str("коэффициент гармоник KG="_cp866);
  write_real(KG, 7, 3);
  write_line();
  io_check();
  record("KG", {KG, 7, 3});

  // The signal rebuilt at T from M0 and the five harmonics.
  T = real48::nearest(5E-7);
  YT = 0;
  WT = (two_pi * F) * T;
  for (K = 1; K <= KM; ++K) {
    ARG = K * WT;
    YT = (cos(ARG) * C[K] + YT) + sin(ARG) * D[K];
  }
  YT = ((YT * 2) / N) + M0;
  write_str("значение YT(T)="_cp866);
  write_real(YT, 7, 3);
  write_line();
  io_check();
  record("YT", {T}, {YT, 7, 3});

  read_line_end();
  io_check();
  halt(0);
}
