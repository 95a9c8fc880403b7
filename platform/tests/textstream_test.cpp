/*
 * Checks streams opened with _fsopen: the translation of line ends and Ctrl-Z in text mode, file
 * positions, failed opens and the sharing modes. The tests prepare and inspect files through the
 * raw byte helpers of testutil.h, which translate nothing, so the bytes on disk can be compared
 * with what a stream delivers. Sharing depends on which streams are open at the moment, so the
 * order of opens and closes matters there.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "testutil.h"

namespace {

// Brackets each result of fgets, so the expected text shows where lines were split. A line of 64
// characters or more would come back in pieces.
std::string Lines(FILE* f) {
  std::string out;
  char line[64];
  while (fgets(line, sizeof line, f)) out += std::string("[") + line + "]";
  return out;
}

}  // namespace

TEST(TextStreams, ReadingTurnsCrLfIntoLfAndStopsAtCtrlZ) {
  TempDir dir;
  std::string path = dir / "t.txt";
  // The literal is split after \x1A because the escape would otherwise take in the "a" of "after"
  // as another hex digit.
  WriteFileBytes(path, "one\r\ntwo\rthree\r\n\r\nlast\r\n\x1A" "after");
  const struct {
    const char* mode;
    const char* lines;
  } cases[] = {
      {"r", "[one\n][two\rthree\n][\n][last\n]"},
      {"rt", "[one\n][two\rthree\n][\n][last\n]"},
      {"rb", "[one\r\n][two\rthree\r\n][\r\n][last\r\n][\x1A" "after]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    FILE* f = _fsopen(path.c_str(), c.mode, _SH_DENYWR);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Lines(f), c.lines);
    fclose(f);
  }
}

TEST(TextStreams, PositionsAreFilePositions) {
  TempDir dir;
  std::string path = dir / "t.txt";
  WriteFileBytes(path, "ab\r\ncd\r\nef");
  FILE* f = _fsopen(path.c_str(), "r", _SH_DENYNO);
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ab\n");
  // Three characters were delivered, but they took four bytes of the file, and the position counts
  // bytes.
  long afterFirst = ftell(f);
  EXPECT_EQ(afterFirst, 4);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "cd\n");
  ASSERT_EQ(fseek(f, afterFirst, SEEK_SET), 0);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "cd\n");
  EXPECT_EQ(ftell(f), 8);  // still file positions after a seek
  rewind(f);
  EXPECT_EQ(fgetc(f), 'a');
  // The file has 10 bytes, so this lands on offset 8, where "ef" begins.
  ASSERT_EQ(fseek(f, -2, SEEK_END), 0);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ef");
  EXPECT_EQ(fgetc(f), EOF);
  fclose(f);
}

TEST(TextStreams, PositionAfterAPushedBackLineEnd) {
  TempDir dir;
  std::string path = dir / "n.txt";
  WriteFileBytes(path, "12\r\n34\r\nDATA\r\n\x01\x02");
  FILE* f = _fsopen(path.c_str(), "rt", _SH_DENYNO);
  ASSERT_NE(f, nullptr);
  // The second pass shows that rewind also drops what was read ahead or put back.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    int a = 0, b = 0;
    ASSERT_EQ(fscanf(f, "%d", &a), 1);
    EXPECT_EQ(a, 12);
    // The scan must read past the digits to find their end. The one character it puts back stands
    // for two bytes, so the position has to return to 2, not 3.
    EXPECT_EQ(ftell(f), 2);  // the line end read ahead and put back
    ASSERT_EQ(fscanf(f, "%d", &b), 1);
    EXPECT_EQ(b, 34);
    char word[8];
    // The width of 7 leaves room in word for the terminator. The position is 12 after "DATA", and
    // its line end takes the two bytes up to 14.
    ASSERT_EQ(fscanf(f, "%7s", word), 1);
    EXPECT_STREQ(word, "DATA");
    // Binary data behind the header start two bytes after the word.
    EXPECT_EQ(ftell(f) + 2, 14);
    rewind(f);
  }
  fclose(f);
}

TEST(TextStreams, WritingTurnsLfIntoCrLf) {
  TempDir dir;
  std::string text = dir / "w.txt", binary = dir / "w.bin";
  FILE* f = _fsopen(text.c_str(), "wt", _SH_DENYWR);
  ASSERT_NE(f, nullptr);
  fprintf(f, "x=%d\ny\n", 5);
  fputc('\n', f);
  // Seven characters were written, and each of the three line feeds gained a CR.
  EXPECT_EQ(ftell(f), 10);
  fclose(f);
  EXPECT_EQ(ReadFileBytes(text), "x=5\r\ny\r\n\r\n");

  // Appending must leave the line ends already in the file as they are and translate the new one
  // alone.
  f = _fsopen(text.c_str(), "a", _SH_DENYWR);
  ASSERT_NE(f, nullptr);
  fputs("z\n", f);
  fclose(f);
  EXPECT_EQ(ReadFileBytes(text), "x=5\r\ny\r\n\r\nz\r\n");

  f = _fsopen(binary.c_str(), "wb", _SH_DENYWR);
  ASSERT_NE(f, nullptr);
  fputs("a\nb", f);
  fclose(f);
  EXPECT_EQ(ReadFileBytes(binary), "a\nb");
}

TEST(TextStreams, OpenFailures) {
  TempDir dir;
  errno = 0;
  EXPECT_EQ(_fsopen((dir / "missing.txt").c_str(), "r", _SH_DENYNO), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // A folder exists but can't be opened as a stream. The next two cases are an unknown mode letter
  // and a null path.
  EXPECT_EQ(_fsopen(dir.path().c_str(), "r", _SH_DENYNO), nullptr);
  EXPECT_EQ(_fsopen((dir / "x.txt").c_str(), "q", _SH_DENYNO), nullptr);
  EXPECT_EQ(_fsopen(nullptr, "r", _SH_DENYNO), nullptr);
}

TEST(TextStreams, SharingModesHoldAmongTheStreamsOfTheProcess) {
  TempDir dir;
  const std::string path = dir / "shared.txt";
  // The check runs both ways: the first stream must not deny the access the second wants, and the
  // second must not deny the access the first already has. So "a" sharing everything still blocks
  // an "r" that denies writing.
  const struct {
    const char* firstMode;
    int firstShare;
    const char* secondMode;
    int secondShare;
    bool opens;
  } cases[] = {
      {"w", _SH_DENYWR, "w", _SH_DENYWR, false},  // two writers, each denying the other
      {"w", _SH_DENYWR, "r", _SH_DENYNO, true},   // a reader may look
      {"w", _SH_DENYRW, "r", _SH_DENYNO, false},
      {"r", _SH_DENYNO, "w", _SH_DENYWR, true},
      {"r", _SH_DENYRD, "r", _SH_DENYNO, false},
      {"r", _SH_DENYNO, "a", _SH_DENYWR, true},
      {"r", _SH_DENYNO, "r", _SH_DENYWR, true},
      {"a", _SH_DENYNO, "r", _SH_DENYWR, false},   // the second denies what the first does
      {"wb", _SH_DENYWR, "wb", _SH_DENYNO, false},
      {"w", _SH_DENYNO, "w", _SH_DENYNO, true},
      {"r", _SH_DENYWR, "w", _SH_DENYNO, false},  // refused before it could truncate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.firstMode) + " then " + c.secondMode);
    // Restores the content for each row, since earlier rows may have truncated the file.
    WriteFileBytes(path, "kept");
    FILE* first = _fsopen(path.c_str(), c.firstMode, c.firstShare);
    ASSERT_NE(first, nullptr);
    // Opening with "w" has already emptied the file, so the content is checked only after "r".
    if (c.firstMode[0] == 'r') {
      EXPECT_EQ(ReadFileBytes(path), "kept");
    }
    errno = 0;
    FILE* second = _fsopen(path.c_str(), c.secondMode, c.secondShare);
    EXPECT_EQ(second != nullptr, c.opens);
    if (second == nullptr) {
      // The refusal must come before the file is touched, or a "w" would have emptied it by then.
      EXPECT_EQ(errno, EACCES);
      // A refused "w" truncates nothing.
      if (c.firstMode[0] != 'w') {
        EXPECT_EQ(ReadFileBytes(path), "kept");
      }
    } else {
      fclose(second);
    }
    // Closing the first stream lifts its denial, so the same open that may have failed above must
    // now succeed.
    fclose(first);
    // Once the first is closed, the second opens.
    second = _fsopen(path.c_str(), c.secondMode, c.secondShare);
    ASSERT_NE(second, nullptr);
    fclose(second);
  }
}

TEST(TextStreams, BinaryStreamsReadWriteAndSeekTheirBytes) {
  TempDir dir;
  const std::string path = dir / "b.bin";
  FILE* f = _fsopen(path.c_str(), "w+b", _SH_DENYWR);
  ASSERT_NE(f, nullptr);
  fputs("a\r\nb\x1a" "c", f);
  EXPECT_EQ(ftell(f), 6);
  // A stream open for update needs a seek between writing and reading. Offset 2 is the LF, so four
  // of the six bytes remain, and Ctrl-Z does not end the read.
  ASSERT_EQ(fseek(f, 2, SEEK_SET), 0);
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 4u);
  EXPECT_EQ(std::string(buf, 4), "\nb\x1a" "c");
  fclose(f);
  EXPECT_EQ(ReadFileBytes(path), "a\r\nb\x1a" "c");
}
