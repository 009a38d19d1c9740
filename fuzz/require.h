// The fuzz targets' check: a broken expectation stops the fuzzer, which
// keeps the input, and the line of the expectation goes to the log.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void Require(bool condition, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: expectation failed\n", file, line);
  std::abort();
}
