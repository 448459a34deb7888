// series_synth: a signal synthesised from its Fourier series in trigonometric form,
//   Y(T) = A0/2 + sum over K = 1..N of [A(K)*cos(2*pi*K*F*T) + B(K)*sin(2*pi*K*F*T)],
// printed at the instants T0, T0+DT, T0+2*DT, ... up to the first one that is not below TM.
//
// The instants are accumulated by repeated addition of DT, so the rounding of each sum carries
// into the next line.
#include <cstdint>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "dialogue.hpp"
#include "plot_run/program_outputs.hpp"

using namespace console_io;
using dialogue::prompt;
using dialogue::read_value;

// Every positive 16-bit number of harmonics has room, so no answer can write past the arrays.
constexpr int max_harmonics = 32767;

std::int16_t N;               // number of harmonics: the low 16 bits of what was typed
int K;                        // harmonic index; 32-bit, as it steps one past N = 32767 at the end
real48 A0;                    // constant term; the signal's mean is A0/2
real48 A[max_harmonics + 1];  // cosine coefficients A(1..N)
real48 B[max_harmonics + 1];  // sine coefficients B(1..N)
real48 F;                     // fundamental frequency, in hertz
real48 DT;                    // time step between printed instants, in seconds
real48 T0;                    // first instant
real48 TM;                    // end of the range
real48 T;                     // the current instant
real48 H;                     // added to T at the top of each pass: 0 first, then DT
real48 WT;                    // phase of the fundamental at T
real48 X;                     // phase of harmonic K
real48 S;                     // running sum of the harmonic terms
real48 Y;                     // the signal at T

// What --help tells of the program, and the pictures and data of its runs.
const program_info about = {
    "series_synth",
    "Синтез сигнала по ряду Фурье Y(T) = A0/2 + сумма A(K)*cos(2*pi*K*F*T) + "
    "B(K)*sin(2*pi*K*F*T),\n"
    "в вещественных числах real48.\n"
    "Программа спрашивает по одному значению в строке: число гармоник N, A0, затем A1, B1, ...\n"
    "AN, BN, частоту F, шаг DT, начальное время T0 и максимальное время TM. Затем она выводит\n"
    "Y(T) для T = T0, T0+DT, ... до первого T не меньше TM и ждёт нажатия Enter.\n"_cp866,
    plot::outputs_for_programs,  // --plot and --csv
};

int main(int argc, char* argv[]) {
  start_up(argc, argv, about);

  prompt("введите число гармоник"_cp866);
  N = static_cast<std::int16_t>(read_int());
  read_line_end();
  io_check();
  prompt("введите A0"_cp866);
  A0 = read_value();
  for (K = 1; K <= N; ++K) {
    prompt("введите A"_cp866, K);
    A[K] = read_value();
    prompt("введите B"_cp866, K);
    B[K] = read_value();
  }
  prompt("введите частоту F"_cp866);
  F = read_value();
  prompt("введите шаг выдачи сигнала по времени DT"_cp866);
  DT = read_value();
  prompt("введите начальное время T0"_cp866);
  T0 = read_value();
  prompt("введите максимальное время TM"_cp866);
  TM = read_value();

  T = T0;
  H = 0;
  for (;;) {
    T = T + H;
    WT = (two_pi * F) * T;
    S = 0;
    for (K = 1; K <= N; ++K) {
      X = K * WT;
      S = (S + A[K] * cos(X)) + B[K] * sin(X);
    }
    Y = A0 / 2 + S;
    write_str("Y(");
    write_real(T, 5, 3);
    write_str(")=");
    write_real(Y, 9, 5);
    write_line();
    io_check();
    H = DT;
    if (!(T < TM)) break;
    // A step that does not carry T forward would print the same instant for ever.
    if (T + H <= T) {
      write_str("шаг DT не увеличивает время: вывод остановлен"_cp866);
      write_line();
      io_check();
      break;
    }
  }

  read_line_end();
  io_check();
  halt(0);
}
