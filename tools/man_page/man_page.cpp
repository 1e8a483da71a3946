// The man page from its template and the program's option tables: man_page TEMPLATE OUTPUT
// VERSION. Build-time tool only.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/command/usage_text.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: man_page TEMPLATE OUTPUT VERSION\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::fprintf(stderr, "man_page: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << ManPage(page, argv[3]);
  out.close();
  if (!out) {
    std::fprintf(stderr, "man_page: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
