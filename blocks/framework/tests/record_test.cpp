// Block records through an HFILE: fields back in order, nothing read past
// the end the host shows, counts checked against what is left.
#include <blockfw/record.h>
#include <winplat/hostwindow.h>

#include <gtest/gtest.h>

#include "testutil.h"

namespace {

TEST(BlockRecord, FieldsComeBackInOrderAndAShortRecordKeepsTheRest) {
  testutil::TempDir dir;
  std::string path = dir.path() + "/rec.bin";
  HFILE f = _lcreat(path.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  TORecordWriter w(f);
  w.Head(24);
  w.Field(2.5);
  w.Field(LONG{7});
  w.Field(SHORT{-3});
  w.Field(LONG{99});  // beyond what the host will show
  ASSERT_EQ(_llseek(f, 0, FILE_END), 26);
  _llseek(f, 0, FILE_BEGIN);
  winplat::SetLFileReadLimit(f, 22);  // the record ends after the SHORT

  TORecordReader r(f);
  DWORD length = 0, version = 0;
  ASSERT_TRUE(r.Head(&length, &version));
  EXPECT_EQ(length, 24u);
  EXPECT_EQ(version, 402u);
  double d = 0;
  LONG l = 0;
  SHORT s = 11;
  EXPECT_TRUE(r.Field(d));
  EXPECT_TRUE(r.Field(l));
  EXPECT_EQ(r.Left(), 2);
  EXPECT_TRUE(r.Fits(2, 1));
  EXPECT_FALSE(r.Fits(1, 4));
  EXPECT_FALSE(r.Fits(-1, 4));
  EXPECT_TRUE(r.Field(s));
  LONG after = 5;
  EXPECT_FALSE(r.Field(after));
  EXPECT_EQ(after, 5);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(l, 7);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(_llseek(f, 0, FILE_CURRENT), 22);
  _lclose(f);
}

}  // namespace
