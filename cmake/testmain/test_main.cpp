// main() of every test program: GoogleTest's, plus one line at the end that
// says the run skipped tests and failed nothing. ctest counts a test as
// skipped only when it sees that line, so a test whose suite set-up failed
// (which GoogleTest also lists as skipped) still counts as failed.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class SkipOnlyMarker : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    if (!unit.Failed() && unit.skipped_test_count() > 0) std::printf("\nKEL: skipped, nothing failed\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipOnlyMarker);
  return RUN_ALL_TESTS();
}
