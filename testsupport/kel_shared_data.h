// Tests on real files of other programs read them from the shared test data
// beside the repository (../shared/testdata). Without them such a test
// skips and says why; under CI (CI=true) their absence is a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kel {
inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}
}  // namespace kel

// In a test body: present is false when the data are missing; where names
// the folder or file looked for.
#define KEL_NEED_SHARED_DATA(present, where)                                     \
  do {                                                                            \
    if (!(present)) {                                                             \
      if (kel::InCi()) FAIL() << "shared test data missing under CI: " << (where); \
      GTEST_SKIP() << "shared test data missing: " << (where);                    \
    }                                                                             \
  } while (0)
