// The table kept while a DIF file is read: its blocks of values, and tables
// larger than a block and than the line reader's buffer, with ragged tuples
// and values that the quick path and the line reader each take.
#include <host/hostdata.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "difformat.h"
#include "diftestutil.h"

using namespace diftest;

namespace {

constexpr double kGap = hostsim::kNoValue;

TEST(DifChunks, ValuesComeBackInOrderAcrossGrowingBlocks) {
  DifChunks<std::uint32_t> chunks;
  EXPECT_EQ(chunks.Size(), 0u);
  EXPECT_EQ(chunks.ChunkCount(), 0u);
  chunks.Append(7);
  EXPECT_EQ(chunks.Size(), 1u);
  EXPECT_EQ(chunks.ChunkCount(), 1u);  // a small first block
  constexpr std::uint32_t kCount = 300000;
  for (std::uint32_t k = 1; k < kCount; ++k) chunks.Append(k * 3);
  EXPECT_EQ(chunks.Size(), kCount);
  // 256, 512, ... 32768 and then blocks of 65536: 9 blocks hold 130816
  // values, the rest takes three more.
  EXPECT_EQ(chunks.ChunkCount(), 12u);
  DifChunks<std::uint32_t>::Cursor cursor(chunks);
  EXPECT_EQ(cursor.Next(), 7u);
  // Read one, skip a varying number, across every block boundary.
  std::uint32_t k = 1;
  size_t step = 0;
  while (k < kCount) {
    ASSERT_EQ(cursor.Next(), k * 3) << k;
    ++k;
    const size_t skip = std::min<size_t>(step++ % 700, kCount - k);
    cursor.Skip(skip);
    k += static_cast<std::uint32_t>(skip);
  }
}

TEST(DifChunks, ABlockFilledToItsEndIsReadToItsEnd) {
  DifChunks<double> chunks;
  for (size_t k = 0; k < DifChunks<double>::kFirstChunk; ++k) chunks.Append(static_cast<double>(k));
  EXPECT_EQ(chunks.ChunkCount(), 1u);
  DifChunks<double>::Cursor cursor(chunks);
  cursor.Skip(DifChunks<double>::kFirstChunk - 1);
  EXPECT_EQ(cursor.Next(), 255.0);
  chunks.Append(256.0);
  DifChunks<double>::Cursor again(chunks);
  again.Skip(256);
  EXPECT_EQ(again.Next(), 256.0);
}

class DifLargeTable : public PluginTest {};

// 40000 rows of three columns (120000 values, more than one block and a
// file of several read buffers): every 7th tuple short, every 11th longer
// than the table, every 13th value of column 2 written so that the line
// reader takes it (blanks, a plus sign, a comma, TRUE), a text column.
TEST_F(DifLargeTable, RaggedTuplesAndEitherReadingKeepEveryValue) {
  constexpr int kRows = 40000;
  std::vector<Tuple> tuples;
  tuples.reserve(kRows);
  for (int r = 0; r < kRows; ++r) {
    Tuple t;
    t.push_back(Num(std::to_string(r)));
    if (r % 13 == 5) {
      const char* forms[] = {" 12.5 ", "+12.5", "12,5"};
      t.push_back(Num(forms[(r / 13) % 3]));
    } else if (r % 13 == 6) {
      t.push_back({"0,1", "TRUE"});
    } else {
      t.push_back(Num(std::to_string(r) + ".25"));
    }
    t.push_back(Text("t" + std::to_string(r)));
    if (r % 7 == 3) t.resize(1);
    if (r % 11 == 4) t.push_back(Num("999"));
    tuples.push_back(t);
  }
  EXPECT_EQ(Load(WriteFile("large.dif", Dif(tuples, "", true, 3))), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  const hostsim::Channel a = hostsim::GetChannel(1);
  const hostsim::Channel b = hostsim::GetChannel(2);
  const hostsim::Channel c = hostsim::GetChannel(3);
  ASSERT_EQ(a.values.size(), static_cast<size_t>(kRows));
  ASSERT_EQ(b.values.size(), static_cast<size_t>(kRows));
  ASSERT_TRUE(c.isText);
  ASSERT_EQ(c.texts.size(), static_cast<size_t>(kRows));
  for (int r = 0; r < kRows; ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(a.values[static_cast<size_t>(r)], r);
    double second = r + 0.25;
    if (r % 13 == 5) second = 12.5;
    if (r % 13 == 6) second = 1;
    if (r % 7 == 3) second = r % 11 == 4 ? 999 : kGap;  // cut to one value, perhaps with 999 behind
    ASSERT_EQ(b.values[static_cast<size_t>(r)], second);
    ASSERT_EQ(Narrow(c.texts[static_cast<size_t>(r)]), r % 7 == 3 ? "" : "t" + std::to_string(r));
  }
  EXPECT_EQ(a.statistics.count, kRows);
  EXPECT_EQ(a.statistics.minimum, 0);
  EXPECT_EQ(a.statistics.maximum, kRows - 1);
  EXPECT_EQ(b.capacity, kRows);
}

// Lines that end with LF alone, and a table whose values all come from the
// quick path: the same values as with CR LF.
TEST_F(DifLargeTable, LineFeedsAloneReadTheSame) {
  std::string crlf = Dif({{Num("1"), Num("-2.5")}, {Num("3"), Num("4e-3")}, {Num("0.1"), Num("-0")}});
  std::string lf;
  for (char ch : crlf)
    if (ch != '\r') lf.push_back(ch);
  for (const std::string& content : {crlf, lf}) {
    hostsim::Reset();
    EXPECT_EQ(Load(WriteFile("lf.dif", content)), 0);
    ASSERT_EQ(hostsim::ChannelCount(), 2);
    EXPECT_EQ(hostsim::GetChannel(1).values, (std::vector<double>{1, 3, 0.1}));
    const std::vector<double> second = hostsim::GetChannel(2).values;
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], -2.5);
    EXPECT_EQ(second[1], 0.004);
    EXPECT_TRUE(second[2] == 0 && std::signbit(second[2]));
  }
}

}  // namespace
