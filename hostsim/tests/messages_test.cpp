// Message modules: opening by name, handles, groups, the message log, text
// reads.
#include <host/hostmsg.h>
#include <hostsim/host.h>
#include <winplat/hooks.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testutil.h"

namespace {

using hostsim::MessageKind;
using hostsim::Messages;

// Gives each test a text folder with one module, Alpha: numbered groups in brackets, numbered
// entries below them, and fields separated by bars. The two long entries in group 4 have 1023 and
// 1024 characters, one on each side of the limit that the bounded read is tested with.
class MessageModules : public testutil::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir_.Write("Alpha.ATD",
               "[0]\n1 = Alpha texts\n"
               "[2]\n1 = Datei %s fehlt.\n2 = Lesefehler\n3 = Kein Platz f\xC3\xBCr %s!\n"
               "[3]\n1 = Gruppe drei\n7 = name|48|1|0\n"
               "[4]\n1 = " + std::string(1023, 'a') + "\n2 = " + std::string(1024, 'b') + "\n");
    hostsim::AddTextDirectory(dir_.path());
  }
  LONG Open(const char* module) {
    // Neither zero nor a valid handle, so an open that stores nothing does not look like one that
    // failed cleanly.
    LONG handle = -1;
    EXPECT_EQ(nMsgrNewMsgFileInit(hMsgrGet(), module, &handle), 0) << module;
    return handle;
  }
  testutil::TempDir dir_;
};

// Opening the same module twice, in differing case, gives two separate handles. Both are multiples
// of kMsgrHandleStep, which leaves room to add a group number: handle + 2 means group 2 of that
// module.
TEST_F(MessageModules, OpenGivesDistinctNonzeroHandlesInSteps) {
  LONG a = Open("alpha");
  LONG b = Open("ALPHA");
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a % kMsgrHandleStep, 0);
  EXPECT_EQ(b % kMsgrHandleStep, 0);
  EXPECT_EQ(hostsim::OpenMessageModules().size(), 2u);
  // Closing sets the caller's handle to zero and ends that one opening; the other stays.
  EXPECT_EQ(nMsgrMsgFileDeInit(hMsgrGet(), &a), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(hostsim::OpenMessageModules().size(), 1u);
}

TEST_F(MessageModules, OpenFailsWithZeroHandleForUnknownModuleOrNoLanguage) {
  // A nonzero start value shows that a failed open really writes zero.
  LONG handle = 12345;
  EXPECT_NE(nMsgrNewMsgFileInit(1, "nosuchmodule", &handle), 0);
  EXPECT_EQ(handle, 0);
  handle = 12345;
  // The module exists, so it is the zero in the first argument that makes this open fail.
  EXPECT_NE(nMsgrNewMsgFileInit(0, "alpha", &handle), 0);
  EXPECT_EQ(handle, 0);
  hostsim::SetLanguage(0);
  EXPECT_EQ(hMsgrGet(), 0);
  hostsim::SetLanguage(3);
  EXPECT_EQ(hMsgrGet(), 3);
}

// The file lies in a folder that was never added as a text directory, so only the announcement can
// lead to it. The module name is its base name, compared without regard to case.
TEST_F(MessageModules, AnnouncedFileIsFoundByItsBaseName) {
  testutil::TempDir other;
  std::string file = other.Write("Beta_Texts.atd", "[2]\n1 = from the announced file\n");
  EXPECT_EQ(nMsgrTextFileAnnounce(file.c_str()), 0);
  LONG handle = 0;
  EXPECT_EQ(nMsgrNewMsgFileInit(1, "beta_texts", &handle), 0);
  nMsgrErrorExtW(1, handle + 2, 1, nullptr, 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "from the announced file");
}

// A parameter replaces %s, or is appended after a colon when the text has none. Without a
// parameter the text stands alone, and an entry that does not exist is replaced by the module name
// and number, as in "alpha message 99: x.dat".
TEST_F(MessageModules, ShownTextsInsertTheParameterOrAppendIt) {
  LONG h = Open("alpha");
  std::u16string name = u"C:\\daten\\m\u00fc.rsp";
  nMsgrErrorExtW(1, h + 2, 1, name.c_str(), 1);
  nMsgrErrorExtW(1, h + 2, 2, name.c_str(), 1);
  nMsgrErrorExtW(1, h + 2, 2, nullptr, 0);
  nMsgrErrorExtW(1, h + 2, 3, u"aVarData", 1);
  nMsgrErrorExtW(1, h + 2, 99, u"x.dat", 1);
  MsgrInfoExt(1, h + 3, 1, nullptr, 0);
  // An empty parameter counts as none: the text is the same as for null, with no colon added.
  MsgrInfoExt(1, h + 3, 1, "", 0);
  // A bare handle, with nothing added, addresses group 0.
  MsgrInfoExt(1, h, 1, nullptr, 0);
  struct Expected {
    MessageKind kind;
    LONG group, number;
    const char* text;
  } expected[] = {
      {MessageKind::Error, 2, 1, "Datei C:\\daten\\m\xC3\xBC.rsp fehlt."},
      {MessageKind::Error, 2, 2, "Lesefehler: C:\\daten\\m\xC3\xBC.rsp"},
      {MessageKind::Error, 2, 2, "Lesefehler"},
      {MessageKind::Error, 2, 3, "Kein Platz f\xC3\xBCr aVarData!"},
      {MessageKind::Error, 2, 99, "alpha message 99: x.dat"},
      {MessageKind::Info, 3, 1, "Gruppe drei"},
      {MessageKind::Info, 3, 1, "Gruppe drei"},
      {MessageKind::Info, 0, 1, "Alpha texts"},
  };
  // Fatal on a mismatch, as the loop indexes the log by the expected rows.
  ASSERT_EQ(Messages().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Messages()[i].kind, expected[i].kind);
    EXPECT_EQ(Messages()[i].module, "alpha");
    EXPECT_EQ(Messages()[i].group, expected[i].group);
    EXPECT_EQ(Messages()[i].number, expected[i].number);
    EXPECT_EQ(Messages()[i].text, expected[i].text);
  }
  EXPECT_EQ(Messages()[0].parameter, "C:\\daten\\m\xC3\xBC.rsp");
  hostsim::ClearMessages();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MessageModules, MessagesOfUnknownOrClosedHandlesStillLog) {
  LONG h = Open("alpha");
  // Closing zeroes h, so the old value is kept for the late message.
  LONG closed = h;
  nMsgrMsgFileDeInit(1, &h);
  nMsgrErrorExtW(1, closed + 2, 4, nullptr, 0);
  // No open gave out this handle, so the module name is empty and the text falls back to "module
  // message 1". The parameter is still appended although the last argument is 0.
  MsgrInfoExt(1, 2, 1, "Text", 0);
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].module, "alpha");
  EXPECT_EQ(Messages()[0].text, "alpha message 4");
  EXPECT_EQ(Messages()[1].module, "");
  EXPECT_EQ(Messages()[1].text, "module message 1: Text");
}

// Field -1 reads the whole entry, and fields from 0 up pick one part between the bars. Of
// "name|48|1|0", field 1 is "48" and field 4 is past the end, which gives 0 and an empty text.
TEST_F(MessageModules, TextReadCopiesEntriesAndFieldsBounded) {
  LONG h = Open("alpha");
  struct Case {
    LONG group, entry, field, size;
    SHORT result;
    const char* text;
  } cases[] = {
      {3, 7, -1, 64, 1, "name|48|1|0"}, {3, 7, 0, 64, 1, "name"},  {3, 7, 1, 64, 1, "48"},
      {3, 7, 3, 64, 1, "0"},            {3, 7, 4, 64, 0, ""},      {3, 8, 0, 64, 0, ""},
      {4, 7, 0, 64, 0, ""},             {3, 7, -1, 5, 1, "name"},  {2, 1, -1, 6, 1, "Datei"},
      {0, 1, 0, 64, 1, "Alpha texts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << "/" << c.entry << "/" << c.field);
    char buffer[80];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(nMsgrTextRead(1, h + c.group, c.entry, c.field, buffer, c.size), c.result);
    EXPECT_STREQ(buffer, c.text);
    // The byte just after the given size must be untouched. For this read the size includes the
    // terminator: 5 yields the four letters of "name".
    EXPECT_EQ(buffer[c.size], 'X');
  }
  char text[1024];
  EXPECT_EQ(nMsgrTextGet(1, h + 2, 3, -1, text, 1023), 1);
  // The file holds this letter as two UTF-8 bytes, but the narrow read returns it as one byte; the
  // message log keeps UTF-8.
  EXPECT_STREQ(text, "Kein Platz f\xFCr %s!");
  EXPECT_EQ(nMsgrTextGet(1, h + 2, 4, -1, text, 1023), 0);
  EXPECT_STREQ(text, "");
  // Up to lMaxChars characters and the terminator.
  EXPECT_EQ(nMsgrTextGet(1, h + 4, 1, -1, text, 1023), 1);
  EXPECT_EQ(std::string(text), std::string(1023, 'a'));
  // The entry has 1024 characters, so its last one is cut; the terminator then takes the final
  // byte of the buffer.
  EXPECT_EQ(nMsgrTextGet(1, h + 4, 2, -1, text, 1023), 1);
  EXPECT_EQ(std::string(text), std::string(1023, 'b'));
  EXPECT_EQ(nMsgrTextRead(1, 7000, 1, 0, text, sizeof text), 0);
  EXPECT_NE(hMsgrMainWindowGet(), nullptr);
}

TEST_F(MessageModules, ProblemsOfATextFileAreReported) {
  dir_.Write("broken.ATD", "[2]\n1 = good\nthis line is wrong\n");
  LONG h = Open("broken");
  EXPECT_NE(h, 0);
  ASSERT_EQ(hostsim::TextFileProblems().size(), 1u);
  EXPECT_NE(hostsim::TextFileProblems()[0].find("line 3"), std::string::npos);
}

}  // namespace
