// fft_demo: the fast Fourier transform of a rectangular pulse of eight samples among 32, forward
// and back, with its first six spectral lines and its first ten restored samples.
//
// One radix-2 decimation-in-frequency transform, in place, runs twice; SIGN gives the sign of
// its exponent (-1 forward, +1 inverse) and chooses the report that follows the pass. Neither
// pass scales, so the inverse yields 32 times the signal.
#include <utility>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/elementary.hpp"
#include "console_io/messages.hpp"
#include "console_io/real48.hpp"
#include "plot_run/run_record.hpp"

using namespace console_io;

std::int16_t N;   // number of samples
std::int16_t M;   // number of stages, N = 2^M
std::int16_t N1;  // first sample of the pulse
std::int16_t N2;  // last sample of the pulse
real48 X[33];     // real parts, X[1..32]: the signal, the spectrum, the restored signal
real48 Y[33];     // imaginary parts, in step with X
real48 SIGN;      // sign of the exponent of the pass
std::int16_t L, LE, LE1, J, I, IP;  // stage, group span, butterfly distance, position, elements
real48 ANG;                         // angle step of the stage
real48 WR, WI;                      // twiddle step W of the stage
real48 UR, UI;                      // running twiddle factor U
real48 UR1;                         // UR advanced by one step, while UI still needs the old UR
real48 T1R, T1I;                    // sum of the two elements of a butterfly
real48 T2R, T2I;                    // difference of the two elements of a butterfly
std::int16_t P, R, B;               // reordering: position, its bit-reversed partner, bit weight
std::int16_t K;                     // index of a printed line
real48 MODULUS, MG, PH, QD;         // modulus, printed modulus, phase in radians and in degrees

// The butterflies of every stage, then the bit-reversal reordering into natural order.
void transform_pass() {
  for (L = 1; L <= M; ++L) {
    LE = 1 << (M + 1 - L);
    LE1 = LE / 2;
    UR = 1;
    UI = 0;
    ANG = pi / LE1;
    WR = cos(ANG);
    WI = sin(ANG) * SIGN;
    for (J = 1; J <= LE1; ++J) {
      for (I = J; I <= N; I += LE) {
        IP = I + LE1;
        T1R = X[I] + X[IP];
        T1I = Y[I] + Y[IP];
        T2R = X[I] - X[IP];
        T2I = Y[I] - Y[IP];
        X[IP] = T2R * UR - T2I * UI;
        Y[IP] = T2I * UR + T2R * UI;
        X[I] = T1R;
        Y[I] = T1I;
      }
      // U advances by repeated multiplication with W, so its rounding carries from J to J.
      UR1 = UR * WR - UI * WI;
      UI = UI * WR + UR * WI;
      UR = UR1;
    }
  }

  // R runs as a bit-reversed counter beside P; each pair is exchanged once, when P < R.
  R = 0;
  for (P = 0; P <= N - 2; ++P) {
    if (P < R) {
      std::swap(X[P + 1], X[R + 1]);
      std::swap(Y[P + 1], Y[R + 1]);
    }
    B = N / 2;
    while (B <= R) {
      R -= B;
      B /= 2;
    }
    R += B;
  }
}

void value_line() {
  write_str("K=");
  write_int(K, 2);
  write_str(" X=");
  write_real(X[K], 7, 3);
  write_str(" Y=");
  write_real(Y[K], 7, 3);
  write_line();
  io_check();
  const bool forward = SIGN == -1;
  record(forward ? "X" : "X_inverse", {K, 2, 0}, {X[K], 7, 3});
  record(forward ? "Y" : "Y_inverse", {K, 2, 0}, {Y[K], 7, 3});
}

void forward_report() {
  write_str("результаты прямого быстрого преобразования фурье"_cp866);
  write_line();
  io_check();
  for (K = 1; K <= 6; ++K) {
    MODULUS = sqrt(X[K] * X[K] + Y[K] * Y[K]);
    MG = (MODULUS * 2) / N;
    PH = 0;
    if (MODULUS != 0) {
      PH = arctan(Y[K] / X[K]);
      if (PH > 0) PH = PH - pi;  // the phase lies in (-pi, 0]
    }
    QD = (PH * 180) / pi;
    value_line();
    write_str("MG=");
    write_real(MG, 7, 3);
    write_str(" QD=");
    write_real(QD, 7, 3);
    write_line();
    io_check();
    record("MG", {K, 2, 0}, {MG, 7, 3});
    record("QD", {K, 2, 0}, {QD, 7, 3});
  }
}

void inverse_report() {
  write_str("результаты обратного быстрого преобразования фурье"_cp866);
  write_line();
  io_check();
  for (K = 1; K <= 10; ++K) {
    X[K] = X[K] / N;
    Y[K] = Y[K] / N;
    value_line();
  }
}

void report() {
  if (SIGN == -1)
    forward_report();
  else
    inverse_report();
}

// What --help tells of the program, and the pictures and data of its runs.
const program_info about = {
    "fft_demo",
    N_("Fast Fourier transform of a rectangular pulse of 8 unit samples among 32:\n"
       "forward and inverse, in real48 numbers.\n"
       "The program asks nothing. It prints the first six spectral lines (K, X, Y,\n"
       "the modulus MG and the phase QD in degrees), then the first ten restored samples, and\n"
       "waits for Enter.\n"),
    plot::run_record_outputs,  // --plot and --csv
};

int main(int argc, char* argv[]) {
  start_up(argc, argv, about);

  SIGN = -1;
  M = 5;
  N = 32;
  N1 = 1;
  N2 = 8;
  for (I = 1; I <= N; ++I) {
    X[I] = 0;
    Y[I] = 0;
  }
  for (I = N1; I <= N2; ++I) {
    X[I] = 1;
    Y[I] = 0;
  }

  transform_pass();
  report();
  SIGN = 1;
  transform_pass();
  report();

  read_line_end();
  io_check();
  halt(0);
}
