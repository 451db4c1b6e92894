// A second process on the channel for the channel tests. Runs the commands of its argument
// list in order and prints one line per answer:
//   get <slot>          the slot's text
//   set <slot> <text>   KomSetString's result
//   getvar <i>          KomGetVar
//   setvar <i> <value>  KomSetVar's result
//   allzero             "1" when every byte but the jog variable is 0
//   waitjob <seen> <ms> KomWaitJob's count, once the job bell no longer reads seen
//   wait                reads one line from standard input before going on
//   close               KomClose's result
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "kom/channel.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string command = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (command == "get") {
      std::cout << kom::ReadSlot(std::atoi(next())) << "\n";
    } else if (command == "set") {
      int slot = std::atoi(next());
      std::cout << KomSetString(next(), slot) << "\n";
    } else if (command == "getvar") {
      std::cout << KomGetVar(std::atoi(next())) << "\n";
    } else if (command == "setvar") {
      int index = std::atoi(next());
      std::cout << KomSetVar(index, std::atoi(next())) << "\n";
    } else if (command == "waitjob") {
      int seen = std::atoi(next());
      std::cout << KomWaitJob(seen, std::atoi(next())) << "\n";
    } else if (command == "allzero") {
      const char* view = static_cast<const char*>(KomGetPointer());
      if (!view) {
        std::cout << "no channel\n";
        continue;
      }
      view -= kom::layout::kAudioRing;
      bool zero = true;
      for (size_t at = 0; at < kom::layout::kSize; ++at) {
        size_t jog = kom::layout::kVariable0 - 4 * kom::kVarJog;
        if ((at < jog || at >= jog + 4) && view[at] != 0) zero = false;
      }
      std::cout << zero << "\n";
    } else if (command == "wait") {
      std::string line;
      std::getline(std::cin, line);
    } else if (command == "close") {
      std::cout << KomClose() << "\n";
    } else {
      std::cerr << "unknown command " << command << "\n";
      return 2;
    }
    std::cout.flush();
  }
  return 0;
}
