// The handle manager: handle layout, slot reuse and every error.
#include <gtest/gtest.h>

#include <cstring>

#include "../osal.h"

namespace {

// These tests drive the handle manager through its public calls and check the exact handle values
// and error codes. A handle packs the first argument in its top byte, the second in the next byte
// and a slot number counted from 1 in the low 16 bits, so 0x01050002 would be slot 2 of table (1,
// 5). The fixture clears the shared error and initialises the manager before each of its tests,
// then shuts it down afterwards, so slot numbering starts afresh. The last test goes without the
// fixture.
class Handles : public ::testing::Test {
 protected:
  void SetUp() override {
    rts::gLayer.error = 0;
    ASSERT_EQ(rts::fSeHandleInit(), 1);
  }
  // Shutdown must succeed even with records still open, as several tests leave them.
  void TearDown() override { EXPECT_EQ(rts::fSeHandleDeInit(), 1); }
};

struct Record80 {
  char bytes[80];
};

TEST_F(Handles, FirstHandleSlotReuseAndData) {
  Record80 r{};
  uint64_t h[5];
  for (int i = 0; i < 5; ++i) {
    r.bytes[0] = static_cast<char>('a' + i);
    h[i] = rts::hOpenHandle(1, 1, &r, sizeof r);
  }
  EXPECT_EQ(h[0], 0x01010001u);
  EXPECT_EQ(h[4], 0x01010005u);
  // By now r holds 'e' from the last pass, so reading 'b' proves that each record keeps its own
  // copy.
  EXPECT_EQ(static_cast<Record80*>(rts::pGetHandleData(1, 1, h[1]))->bytes[0], 'b');
  EXPECT_EQ(rts::fCloseHandle(h[2]), 1);
  EXPECT_EQ(rts::hOpenHandle(1, 1, &r, sizeof r), 0x01010003u);  // slot 3 again
  EXPECT_EQ(rts::hOpenHandle(1, 1, &r, sizeof r), 0x01010006u);
  // The slot freed last comes first, then the lowest free one.
  EXPECT_EQ(rts::fCloseHandle(h[0]), 1);
  EXPECT_EQ(rts::fCloseHandle(h[3]), 1);
  // Slot 4 was closed after slot 1, so it returns first, then 1; with 1 to 6 all taken, the next
  // opening gets 7.
  EXPECT_EQ(rts::hOpenHandle(1, 1, &r, sizeof r), 0x01010004u);
  EXPECT_EQ(rts::hOpenHandle(1, 1, &r, sizeof r), 0x01010001u);
  EXPECT_EQ(rts::hOpenHandle(1, 1, &r, sizeof r), 0x01010007u);
}

TEST_F(Handles, EveryError) {
  Record80 r{};
  uint64_t h = rts::hOpenHandle(1, 1, &r, sizeof r);
  char small[10] = {};
  struct Case {
    const char* what;
    bool ok;
    int64_t error;
  };
  // The argument is evaluated before the body runs, so e is the error that call left. Clearing it
  // keeps one case from leaking into the next.
  auto run = [](bool ok) {
    int64_t e = rts::gLayer.error;
    rts::gLayer.error = 0;
    return std::make_pair(ok, e);
  };
  // The opening above set this table's record size to 80 bytes, so 10 bytes are refused.
  EXPECT_EQ(run(rts::hOpenHandle(1, 1, small, sizeof small) != 0), std::make_pair(false, int64_t{20001}));
  EXPECT_EQ(run(rts::pGetHandleData(1, 2, h) != nullptr), std::make_pair(false, int64_t{20010}));
  EXPECT_EQ(run(rts::pGetHandleData(2, 1, h) != nullptr), std::make_pair(false, int64_t{20009}));
  EXPECT_EQ(run(rts::pGetHandleData(1, 1, 0) != nullptr), std::make_pair(false, int64_t{20011}));
  // 0x0400 is slot 1024, which was never handed out; a slot that was used and closed gives 20004
  // instead.
  EXPECT_EQ(run(rts::pGetHandleData(1, 1, 0x01010400) != nullptr), std::make_pair(false, int64_t{20005}));
  EXPECT_EQ(run(rts::fCloseHandle(h) != 0), std::make_pair(true, int64_t{0}));
  EXPECT_EQ(run(rts::fCloseHandle(h) != 0), std::make_pair(false, int64_t{20004}));
  EXPECT_EQ(run(rts::pGetHandleData(1, 1, h) != nullptr), std::make_pair(false, int64_t{20004}));
  EXPECT_EQ(run(rts::hValueToHandle(1, 1, 65535) != 0), std::make_pair(false, int64_t{20008}));
  EXPECT_EQ(rts::hValueToHandle(2, 1, 1), 0x02010001u);
  // The table is empty here, so the failing callback is never reached. Once a record is open, the
  // same callback's 0 becomes error 20006.
  EXPECT_EQ(run(rts::fHandleAction(1, 1, [](uint64_t) { return 0; }, nullptr) != 0), std::make_pair(true, int64_t{0}));
  rts::hOpenHandle(1, 1, &r, sizeof r);
  EXPECT_EQ(run(rts::fHandleAction(1, 1, [](uint64_t) { return 0; }, nullptr) != 0),
            std::make_pair(false, int64_t{20006}));
  EXPECT_EQ(run(rts::fHandleAction(1, 1, nullptr, [](void*) { return 0; }) != 0),
            std::make_pair(false, int64_t{20007}));
  EXPECT_EQ(run(rts::fHandleAction(1, 9, [](uint64_t) { return 0; }, nullptr) != 0),
            std::make_pair(true, int64_t{0}));  // a table never used
}

// A handle with bits above the low 32 names no record: none of the
// operations may take it for the handle its low bits form.
TEST_F(Handles, UpperBitsAreRefused) {
  Record80 r{};
  uint64_t h = rts::hOpenHandle(1, 1, &r, sizeof r);
  ASSERT_EQ(h, 0x01010001u);
  // Bit 32, bit 63 and all the upper bits in turn, each over the low half of the open handle.
  const uint64_t foreign[] = {0x101010001ull, 0x8000000001010001ull, 0xFFFFFFFF01010001ull};
  for (uint64_t f : foreign) {
    rts::gLayer.error = 0;
    EXPECT_EQ(rts::pGetHandleData(1, 1, f), nullptr) << std::hex << f;
    EXPECT_EQ(rts::gLayer.error, 20009) << std::hex << f;
    rts::gLayer.error = 0;
    EXPECT_EQ(rts::fCloseHandle(f), 0) << std::hex << f;
    EXPECT_EQ(rts::gLayer.error, 20009) << std::hex << f;
    rts::gLayer.error = 0;
    EXPECT_EQ(rts::ulHandleToValue(f, 0, nullptr, 0, nullptr), 0u) << std::hex << f;
    EXPECT_EQ(rts::gLayer.error, 20009) << std::hex << f;
  }
  EXPECT_NE(rts::pGetHandleData(1, 1, h), nullptr);  // the record is still open
  EXPECT_EQ(rts::fCloseHandle(h), 1);
}

TEST_F(Handles, TableHoldsCapacityLessOne) {
  uint32_t r = 0;  // 8-byte slots: capacity 65535, 65534 records
  uint64_t last = 0;
  // 65534 is 0xFFFE, the highest slot; 0xFFFF is refused as a value too.
  for (int i = 0; i < 65534; ++i) last = rts::hOpenHandle(1, 5, &r, sizeof r);
  EXPECT_EQ(last, 0x0105FFFEu);
  EXPECT_EQ(rts::hOpenHandle(1, 5, &r, sizeof r), 0u);
  EXPECT_EQ(rts::gLayer.error, 20002);
}

// Plain TEST skips the fixture's initialisation, so the manager is down here.
TEST(HandlesDown, RefuseWhileNotInitialised) {
  rts::gLayer.error = 0;
  uint32_t r = 0;
  EXPECT_EQ(rts::hOpenHandle(1, 1, &r, sizeof r), 0u);
  EXPECT_EQ(rts::gLayer.error, 20000);
}

}  // namespace
