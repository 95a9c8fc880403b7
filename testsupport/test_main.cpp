// main() of every test program: GoogleTest's, plus two kinds of lines. One
// line per skipped test names it and why it was skipped ("KEL: skip
// reason: ..."), for the summary of scripts/test; one line at the end says
// the run skipped tests and failed nothing. ctest counts a test as skipped
// only when it sees that last line, so a test whose suite set-up failed
// (which GoogleTest also lists as skipped) still counts as failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class SkipOnlyMarker : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reason_.clear(); }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (result.skipped() && reason_.empty()) {
      reason_ = result.message();
      const size_t end = reason_.find('\n');
      if (end != std::string::npos) reason_.resize(end);
    }
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result() != nullptr && info.result()->Skipped())
      std::printf("\nKEL: skip reason: %s.%s: %s\n", info.test_suite_name(), info.name(),
                  reason_.empty() ? "(no reason given)" : reason_.c_str());
  }
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    if (!unit.Failed() && unit.skipped_test_count() > 0) std::printf("\nKEL: skipped, nothing failed\n");
  }
  std::string reason_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipOnlyMarker);
  return RUN_ALL_TESTS();
}
