// What the fuzz targets share: a check that stops the run with a message,
// so that libFuzzer keeps the input that broke a property.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tagesblick::fuzz {

inline void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace tagesblick::fuzz
