// A trivial C++ program built like the suite's: it waits for one line, as they wait for Enter,
// and ends. Whatever a program costs beyond this is its own start-up, work and output.
#include <iostream>
#include <string>

int main() {
  std::string line;
  std::getline(std::cin, line);
  return 0;
}
