// A trivial program built like the suite's: it waits for one line, as they wait for Enter, and
// ends. Whatever a program costs beyond this is its own start-up, work and output.
#include <cstdio>

int main() {
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
  return 0;
}
