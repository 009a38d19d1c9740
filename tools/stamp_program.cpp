// Appends the integrity stamp to a freshly linked program: stamp_program FILE.
// A file that already carries a matching stamp is left as it is.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "selfcheck/integrity_stamp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stamp_program FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    std::fprintf(stderr, "stamp_program: cannot read %s\n", argv[1]);
    return 1;
  }
  if (glimrax::CheckStampedImage(image) == glimrax::IntegrityVerdict::kIntact) return 0;
  const auto stamp = glimrax::MakeStamp(image);
  std::ofstream out(argv[1], std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(stamp.data()),
            static_cast<std::streamsize>(stamp.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "stamp_program: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
