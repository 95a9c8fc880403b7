// hostplug and hostdesk services: host variables, directories, progress,
// break, silent mode, message boxes, dynamic variables, help, version
// blocks, and the ordinal tables of the host libraries.
#include <host/hostdesk.h>
#include <host/hostplug.h>
#include <hostsim/host.h>

#include <gtest/gtest.h>

#include <vector>

#include <cstring>

#include "testutil.h"

namespace {

// The tests count on a fresh host each time: the first channel added is CN(1), and the progress,
// message box and help logs start empty.
class Services : public testutil::HostTest {};

// The step through void (*)() keeps compilers from warning about a cast between unlike function
// types.
template <class F>
FARPROC AsProc(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// nKelVarValueGet takes the name and returns the value in one buffer, so every case copies its
// name in first. A known variable without a value gives 0 and an empty text, an unknown one gives
// 1 and an empty text.
TEST_F(Services, HostVariablesByNameAndChannelNamesByExpression) {
  hostsim::SetHostVariable("DataDrvUser", "/data/user/");
  hostsim::SetHostVariable("Dir", "/data/user/");
  hostsim::AddChannel("Kraft", "N", {1});
  struct Case {
    const char* name;
    LONG size;
    SHORT result;
    const char* value;
  } cases[] = {
      {"DataDrvUser", 256, 0, "/data/user/"}, {"DATADRVUSER", 511, 0, "/data/user/"},
      {"Dir", 6, 0, "/data"},                 {"KelFileDriver", 256, 0, ""},
      {"CN(1)", 96, 0, "Kraft"},              {"cn( 1 )", 96, 0, "Kraft"},
      {"CN(2)", 96, 1, ""},                   {"CN(x)", 96, 1, ""},
      {"NoSuchVariable", 96, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[600];
    // The fill makes a write past the stated size visible at buffer[c.size]. The buffer is larger
    // than the largest size, 511, so that index exists.
    std::memset(buffer, 'X', sizeof buffer);
    std::strcpy(buffer, c.name);
    EXPECT_EQ(nKelVarValueGet(buffer, c.size), c.result);
    EXPECT_STREQ(buffer, c.value);
    EXPECT_EQ(buffer[c.size], 'X');
  }
  // The value is passed as a quoted text, and the quotes do not become part of the stored name.
  EXPECT_EQ(nKelVarValueSet("CN(1)", 1023, "\"Kraft links\""), 0);
  EXPECT_EQ(hostsim::GetChannel(1).name, "Kraft links");
  // Only one channel exists, so there is nothing to rename.
  EXPECT_NE(nKelVarValueSet("CN(7)", 1023, "\"x\""), 0);
  EXPECT_EQ(nKelVarValueSet("MyVar", 1023, "\"quoted\""), 0);
  EXPECT_EQ(hostsim::HostVariable("myvar").value(), "quoted");
}

TEST_F(Services, DirectoriesEndWithASeparator) {
  for (LONG kind : {0, 7, 3}) {
    char buffer[261];
    KelDirectoryGet(buffer, sizeof buffer, kind);
    ASSERT_GT(std::strlen(buffer), 0u);
    EXPECT_EQ(buffer[std::strlen(buffer) - 1], '/') << kind;
  }
  // Eight bytes hold seven characters, so the cut falls inside the path and the closing separator
  // is lost with the rest.
  hostsim::SetDirectory(7, "/some/where");
  char buffer[8];
  KelDirectoryGet(buffer, sizeof buffer, 7);
  EXPECT_STREQ(buffer, "/some/w");
}

TEST_F(Services, ProgressBreakAndSilentModeAreRecorded) {
  // Sent before any start on purpose: the value is still recorded, but it counts as set while
  // closed.
  KelProgressSet(5);
  KelProgressStart();
  KelProgressSet(33);
  KelProgressSet(66);
  EXPECT_TRUE(hostsim::Progress().open);
  KelProgressEnd();
  const auto& p = hostsim::Progress();
  EXPECT_EQ(p.starts, 1);
  EXPECT_EQ(p.ends, 1);
  EXPECT_FALSE(p.open);
  EXPECT_EQ(p.values, (std::vector<LONG>{5, 33, 66}));
  EXPECT_EQ(p.setsWhileClosed, 1);

  EXPECT_FALSE(fKelBreakGet());
  // The third query from here is the first to answer true, and the break then stays set until 0
  // takes it back.
  hostsim::SetBreakAfter(3);
  EXPECT_FALSE(fKelBreakGet());
  EXPECT_FALSE(fKelBreakGet());
  EXPECT_TRUE(fKelBreakGet());
  EXPECT_TRUE(fKelBreakGet());
  hostsim::SetBreakAfter(0);
  EXPECT_FALSE(fKelBreakGet());
  hostsim::SetBreak(true);
  EXPECT_TRUE(fKelBreakGet());

  EXPECT_FALSE(fKelSilentModeGet());
  hostsim::SetSilentMode(true);
  EXPECT_TRUE(fKelSilentModeGet());
  // Silent mode and the break are both still on here, so the two checks after it show that a reset
  // clears them.
  hostsim::Reset();
  EXPECT_FALSE(fKelSilentModeGet());
  EXPECT_FALSE(fKelBreakGet());
}

TEST_F(Services, MessageBoxesAreLoggedAndAnsweredFromTheQueueElseByDefault) {
  hostsim::PushMessageBoxAnswer(IDNO);
  // The text goes in as a Windows code page byte and is logged as UTF-8. The literal is split
  // because a hex escape swallows every hex digit after it, and "be" would be two more.
  EXPECT_EQ(MessageBoxA(nullptr, "Datei \xFC" "berschreiben?", "RPC3 Export", MB_YESNO), IDNO);
  struct Case {
    UINT type;
    // With an empty queue the default button answers, which is the first one unless MB_DEFBUTTON2
    // moves it. An icon flag changes nothing.
    int answer;
  } defaults[] = {{MB_OK, IDOK},       {MB_YESNO, IDYES},          {MB_YESNO | MB_DEFBUTTON2, IDNO},
                  {MB_OKCANCEL, IDOK}, {MB_RETRYCANCEL, IDRETRY}, {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES}};
  for (const auto& c : defaults) EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.type), c.answer) << c.type;
  const auto& boxes = hostsim::MessageBoxes();
  // The queued answer was used by the first box, so it stands at index 0 with the defaults after
  // it.
  ASSERT_EQ(boxes.size(), 1 + std::size(defaults));
  EXPECT_EQ(boxes[0].text, "Datei \xC3\xBC" "berschreiben?");
  EXPECT_EQ(boxes[0].caption, "RPC3 Export");
  EXPECT_EQ(boxes[0].answer, IDNO);
  // A box in silent mode is still logged, with a mark, so that a test can tell it from one shown
  // to a user.
  hostsim::SetSilentMode(true);
  MessageBoxA(nullptr, "in silence", "c", MB_OK);
  EXPECT_TRUE(hostsim::MessageBoxes().back().silent);
  OutputDebugStringA("trace line");
  ASSERT_FALSE(hostsim::DebugOutput().empty());
  EXPECT_EQ(hostsim::DebugOutput().back(), "trace line");
}

TEST_F(Services, DynamicVariablesAreRegisteredByNameAndRemoved) {
  // Any unique address will do as a handle; it is only compared.
  int token;
  HANDLE host = &token;
  TVarDescr d{};
  d.nType = eKelVARTYPESTRING;
  d.lRows = 150;
  std::strcpy(d.szDllName, "mmeimport.DLL");
  std::strcpy(d.szFunction, "fDynVariableDo");
  nKelDynVarRegister(host, "MME_TestInfo", kKelDynVarIdBase + 0, &d);
  d.lRows = 0;
  nKelDynVarRegister(host, "MME_TestInfoCnt", kKelDynVarIdBase + 2, &d);
  nKelDynVarRegister(host, "mme_testinfo", kKelDynVarIdBase + 0, &d);  // again: replaces
  auto list = hostsim::DynamicVariables();
  // Three registrations leave two entries, because names match without regard to case. The
  // replaced entry keeps its first place and has 0 rows instead of the earlier 150.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].host, host);
  EXPECT_EQ(list[0].id, kKelDynVarIdBase);
  // The unary plus hands the macro a temporary value instead of a reference to the field.
  EXPECT_EQ(+list[0].descr.lRows, 0);
  EXPECT_STREQ(list[0].descr.szFunction, "fDynVariableDo");
  EXPECT_EQ(list[1].id, kKelDynVarIdBase + 2);
  nKelDynVarUnRegister("MME_TESTINFO");
  ASSERT_EQ(hostsim::DynamicVariables().size(), 1u);
  EXPECT_EQ(hostsim::DynamicVariables()[0].name, "MME_TestInfoCnt");
  // The name is gone, so asking for its value throws instead of returning something empty.
  EXPECT_THROW(hostsim::DynVariableGet("MME_TestInfo"), hostsim::HostError);
}

TEST_F(Services, HostLibrariesAreFoundByDllNameAndOrdinal) {
  HMODULE desk = LoadLibraryA(kHostDeskLibrary);
  ASSERT_NE(desk, nullptr);
  // The ordinal yields an untyped pointer; the type must match the function's signature and
  // calling convention exactly, since nothing checks the call.
  auto show = reinterpret_cast<TDeskHelpShow>(
      reinterpret_cast<void (*)()>(GetProcAddress(desk, MAKEINTRESOURCE(kDeskHelpShowOrdinal))));
  ASSERT_NE(show, nullptr);
  show("DlgDIFDataLoad_Dialog", 0);
  // The host's topic buffer holds 51 characters and the terminator.
  show("T123456789012345678901234567890123456789012345678901234567890", 0);
  FreeLibrary(desk);

  HMODULE plug = LoadLibraryA("hostplug.DLL");
  ASSERT_NE(plug, nullptr);
  using THelp = LONG(WINAPI*)(HWND, LONG, LONG, const char*, LONG);
  auto help = reinterpret_cast<THelp>(
      reinterpret_cast<void (*)()>(GetProcAddress(plug, MAKEINTRESOURCE(kKelHelpShowOrdinal))));
  ASSERT_NE(help, nullptr);
  help(nullptr, 0, 3, "XLSFILTER", 0);
  // An ordinal must lead to the very function this program links against, not to a second copy
  // with a state of its own.
  struct Ordinal {
    WORD ordinal;
    FARPROC expected;
  } ordinals[] = {{10, AsProc(&hKelInstanceGet)}, {998, AsProc(&nKelVarValueGet)}, {28, AsProc(&KelVersionInfoGet)}};
  for (const auto& o : ordinals) EXPECT_EQ(GetProcAddress(plug, MAKEINTRESOURCE(o.ordinal)), o.expected);
  FreeLibrary(plug);

  // Both libraries write to one log in call order, and it outlasts FreeLibrary.
  const auto& requests = hostsim::HelpRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].library, "hostdesk");
  EXPECT_EQ(requests[0].topic, "DlgDIFDataLoad_Dialog");
  // One letter and fifty digits, the 51 characters that the topic buffer can hold.
  EXPECT_EQ(requests[1].topic, "T12345678901234567890123456789012345678901234567890");
  EXPECT_EQ(requests[2].library, "hostplug");
  EXPECT_EQ(requests[2].topic, "XLSFILTER");
  EXPECT_EQ(requests[2].context, 3);
}

// Every ordinal of every host library reaches the function of its name.
TEST_F(Services, EveryOrdinalOfTheHostLibrariesNamesItsFunction) {
  struct Entry {
    WORD ordinal;
    const char* name;
  };
  struct Library {
    const char* file;
    std::vector<Entry> entries;
  };
  // Each pair fixes a number by which plug-ins may bind, so renumbering an export breaks this
  // table on purpose.
  const Library libraries[] = {
      {"hostmsg.DLL",
       {{30, "hMsgrGet"}, {27, "nMsgrNewMsgFileInit"}, {28, "nMsgrMsgFileDeInit"}, {29, "nMsgrTextFileAnnounce"},
        {50, "nMsgrErrorExtW"}, {10, "MsgrInfoExt"}, {54, "nMsgrTextGet"}, {25, "nMsgrTextRead"},
        {55, "hMsgrMainWindowGet"}}},
      {"hostplug.DLL",
       {{10, "hKelInstanceGet"}, {11, "fKelBreakGet"}, {12, "KelProgressStart"}, {13, "KelProgressSet"},
        {14, "KelProgressEnd"}, {16, "fKelSilentModeGet"}, {17, "hKelMainWindowGet"}, {18, "KelDirectoryGet"},
        {22, "nKelDynVarRegister"}, {23, "nKelDynVarUnRegister"}, {28, "KelVersionInfoGet"},
        {998, "nKelVarValueGet"}, {999, "nKelVarValueSet"}, {1034, "nKelHelpShow"}}},
      {"hostdata.DLL",
       {{10, "ChnValueGet"}, {11, "ChnValueSet"}, {12, "lChnCountGet"}, {13, "NoValueGet"},
        {14, "ChnHeaderGet"}, {15, "ChnHeaderSet"}, {18, "ChnDelete"}, {20, "lChnCreate"},
        {26, "ChnTextValueSet"}, {27, "lChnTextCreate"}, {31, "ChnDoubleValueSet"}, {33, "ChnStringValueSet"},
        {35, "ChnLongValueSet"}, {100, "ChnPropertyAccess"}, {110, "DataSetHeaderGet"}, {111, "DataSetHeaderSet"},
        {112, "DataLoadAbort"}, {114, "DataSetTextSet"}, {116, "DataSetCommentSet"}, {120, "StatisticsInit"},
        {121, "StatisticsAdd"}, {122, "ChnStatisticsSet"}, {130, "DateTimeParse"}, {132, "DateTimeToValue"},
        {200, "PropertySet"}}},
      {"hostdesk.DLL", {{80, "DeskHelpShow"}}},
  };
  for (const Library& lib : libraries) {
    SCOPED_TRACE(lib.file);
    HMODULE module = LoadLibraryA(lib.file);
    ASSERT_NE(module, nullptr);
    for (const Entry& e : lib.entries) {
      // The name is looked up first and must be found; otherwise two null results would compare
      // equal and hide a missing export.
      const FARPROC byName = GetProcAddress(module, e.name);
      ASSERT_NE(byName, nullptr) << e.name;
      EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(e.ordinal)), byName) << e.ordinal << " " << e.name;
    }
    // An ordinal the library does not have finds nothing.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(4321)), nullptr);
    FreeLibrary(module);
  }
}

TEST_F(Services, VersionBlockIsReadFromABuiltLibrary) {
  std::map<std::string, std::string> entries;
  std::string error;
  ASSERT_TRUE(hostsim::ReadVersionBlock(testutil::BinDir() + "/miniplugin.so", &entries, &error)) << error;
  EXPECT_EQ(entries["CompanyName"], "Mini Maker");
  EXPECT_EQ(entries["InternalName"], "miniplugin");
  EXPECT_EQ(entries["FileVersion"], "1.2.3");
  // Three ways to fail follow: no such file, a file of another kind, and one that begins like an
  // ELF file but ends after six bytes.
  EXPECT_FALSE(hostsim::ReadVersionBlock(testutil::BinDir() + "/nothing.so", &entries, &error));
  testutil::TempDir dir;
  EXPECT_FALSE(hostsim::ReadVersionBlock(dir.Write("text.so", "not an ELF file at all"), &entries, &error));
  EXPECT_EQ(error, "not an ELF file");
  // The literal is split after \x7f because the E would be read as another hex digit.
  EXPECT_FALSE(hostsim::ReadVersionBlock(dir.Write("cut.so", "\x7f" "ELF\x01\x01"), &entries, &error));
}

TEST_F(Services, VersionInfoFillsBuffersBoundedAndLeavesMissingEntriesPreset) {
  // The request below names MINIPLUGIN.DLL, while the directory holds miniplugin.so, so the lookup
  // has to bridge case and extension.
  hostsim::AddPluginDirectory(testutil::BinDir());
  char b[12][256];
  for (auto& buffer : b) std::strcpy(buffer, "preset");
  // Must come after the presets; the last loop then proves that no buffer was filled to its end.
  for (auto& buffer : b) buffer[255] = 'G';  // a guard beyond every buffer size
  KelVersionInfoGet("MINIPLUGIN.DLL", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], 0,
                    0);
  EXPECT_STREQ(b[0], "Mini Maker");
  EXPECT_STREQ(b[1], "preset");  // no Comments entry
  EXPECT_STREQ(b[2], "1.2.3");
  EXPECT_STREQ(b[3], "miniplugin");
  EXPECT_STREQ(b[4], "(c) Mini Maker");
  EXPECT_STREQ(b[8], "Mini miniplugin");
  EXPECT_STREQ(b[9], "Mini test plug-in");
  // Builds 100 characters, of which b[11] is to hold exactly the first 83, so the cut at that
  // buffer's bound is seen.
  std::string special;
  for (int i = 0; i < 10; ++i) special += "0123456789";
  EXPECT_EQ(std::string(b[11]), special.substr(0, 83));
  for (auto& buffer : b) EXPECT_EQ(buffer[255], 'G');

  // An unknown plug-in leaves the preset in place, and the outputs that are not wanted may be
  // passed as null.
  char untouched[256] = "preset";
  KelVersionInfoGet("nosuchplugin.DLL", untouched, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_STREQ(untouched, "preset");
}

}  // namespace
