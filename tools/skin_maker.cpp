// Makes the pictures, window shapes, cursors and sounds of the shipped skin into a folder:
//   tg_skin <folder>
// Each skin_<area>.cpp file registers its area; this runs them all and writes a stamp file,
// the build's mark that the skin is up to date.
#include <iostream>

#include "tools/skin_style.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tg_skin <folder>" << std::endl;
    return 2;
  }
  skin::SetOutputFolder(argv[1]);
  skin::MakeEveryArea();
  if (skin::AnyWriteFailed()) return 1;
  skin::Save("skin.stamp", "");
  return skin::AnyWriteFailed() ? 1 : 0;
}
