/*
 * Calls the driver's exported functions directly, as a host would, and checks what they return and
 * what they leave behind in the block table, the module state, the host window's menu and the
 * recorded message boxes. GetParameters or RestoreParameters gives the handle that GetInfo,
 * lRemoteControl and DestroyBlock take afterwards. The fixture sets the module state anew for a
 * test, so flags set in one test do not carry over. PinsOf takes a block through creation, a
 * change of its record, the query and destruction for the pin tests.
 */
#include <host/kelplugin.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "records.h"

extern "C" {
LONG_PTR WINAPI SetInit(LONG nKind, void* p, LONG_PTR a, LONG_PTR b);
LONG_PTR WINAPI Command(HWND hWnd, LONG nCommand, LONG_PTR value);
LONG_PTR WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV);
LONG_PTR WINAPI GetInfo(HWND, LONG nType, LONG nItem, ACQBLOCK hBlock, LONG a, LONG b);
LONG_PTR WINAPI DestroyBlock(HWND, LONG nType, ACQBLOCK hBlock);
LONG_PTR WINAPI lRemoteControl(HWND, ACQBLOCK hBlock, HGLOBAL hValue, WORD nCode, HGLOBAL hRequest);
ACQBLOCK WINAPI GetParameters(HWND, LONG nType, ACQBLOCK hBlock, LONG_PTR);
ACQBLOCK WINAPI RestoreParameters(HWND, LONG nType, LONG_PTR, HFILE hFile);
}

using daptest::DapTest;

TEST_F(DapTest, DllInformationNamesTheDriverWithNoItems) {
  TDLLInfo info;
  // Filled with a non-zero byte, so that the empty description and the item count of 0 pass only
  // if the driver wrote them.
  std::memset(&info, 'x', sizeof info);
  EXPECT_EQ(KelCallBack(nullptr, eKelGETDLLINFO, 0, &info), 1);
  EXPECT_STREQ(info.szName, "dapdrv");
  EXPECT_STREQ(info.szDescription, "");
  EXPECT_STREQ(info.szVersion, "1.10");
  EXPECT_STREQ(info.szCompany, "Vorlan Messtechnik GmbH");
  // Copied into locals because the expectation macros take their arguments by reference, which a
  // packed field does not allow.
  const LONG version = info.lInterfaceVersion, items = info.lNumOfItems;  // packed fields
  EXPECT_EQ(version, 200);
  EXPECT_EQ(items, 0);
  TItemInfo item;
  std::memset(&item, 'x', sizeof item);
  // An unknown item number also returns 1, so the return value does not tell whether the item was
  // filled in; the fill byte does.
  EXPECT_EQ(KelCallBack(nullptr, eKelGETITEM, 2, &item), 1);
  EXPECT_EQ(item.szName[0], 'x');  // untouched
  EXPECT_EQ(KelCallBack(nullptr, eKelGETITEM, 1, &item), 1);
  EXPECT_STREQ(item.szName, "DAPDRV - Driver");
  const SHORT kind = item.nKind;
  const LONG_PTR id = item.lId;
  EXPECT_EQ(kind, 105);
  EXPECT_EQ(id, 1);
}

// Slots are handed out from 1 upwards, so blocks[i] sits in slot i + 1. Once all 499 are taken,
// GetParameters still returns a record, but no slot refers to it.
TEST_F(DapTest, BlockTableHolds499BlocksAndReusesAFreedSlot) {
  std::vector<HLOCAL> blocks;
  for (int i = 1; i <= 499; ++i) blocks.push_back(reinterpret_cast<HLOCAL>(GetParameters(nullptr, 5006, 0, 0)));
  for (size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(daptest::SlotOf(blocks[i]), i + 1);
  const ACQBLOCK beyond = GetParameters(nullptr, 5002, 0, 0);
  ASSERT_NE(beyond, 0);
  EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(beyond)), 0);  // the table was full
  // A record that found no slot can still be destroyed through its handle.
  EXPECT_EQ(DestroyBlock(nullptr, 5002, beyond), 1);
  EXPECT_EQ(daptest::BlockTypeOf(blocks[42]), 5006);
  // Index 42 is slot 43. Freeing it in the middle of a full table leaves one gap, which the next
  // block must take.
  EXPECT_EQ(DestroyBlock(nullptr, 5006, reinterpret_cast<ACQBLOCK>(blocks[42])), 1);
  EXPECT_EQ(daptest::BlockTypeOf(blocks[42]), 0);
  const HLOCAL next = reinterpret_cast<HLOCAL>(GetParameters(nullptr, 5002, 0, 0));
  EXPECT_EQ(daptest::BlockTypeOf(next), 5002);
  EXPECT_EQ(daptest::SlotOf(next), 43u);
}

TEST_F(DapTest, DestroyFreesTheRecordExceptForVerwerfen) {
  ACQBLOCK h = GetParameters(nullptr, 5002, 0, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(h)), 5002);
  EXPECT_EQ(DestroyBlock(nullptr, 5002, h), 1);
  // A size of 0 shows that the record itself was freed and not just its slot.
  EXPECT_EQ(LocalSize(reinterpret_cast<HLOCAL>(h)), 0u);
  EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(h)), 0);
  // These two types get no record from GetParameters, so 0 here is their normal answer and not a
  // failed allocation.
  EXPECT_EQ(GetParameters(nullptr, 5041, 0, 0), 0);
  EXPECT_EQ(GetParameters(nullptr, 5039, 0, 0), 0);
  // A Verwerfen block has no record: its handle is 1.
  WriteFile("discard.bin", std::string("\xff\xff\xce\x00\x00\x00", 6));
  HFILE file = _lopen((dir_ + "/discard.bin").c_str(), OF_READ);
  // The file holds just a record head: a two-byte marker, version 206 (0xCE) and length 0.
  // Restoring it is what registers the block under handle 1.
  EXPECT_EQ(RestoreParameters(nullptr, 5041, 0, file), 1);
  _lclose(file);
  EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(1)), 5041);
  EXPECT_EQ(DestroyBlock(nullptr, 5041, 1), 1);
  EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(1)), 0);
}

// lRemoteControl returns 0 whether or not a block was found, so the test tells the two apart by
// the request's nParams: 77 stays if no handler ran, and a registered block of type 5000 writes 5.
TEST_F(DapTest, UnregisteredHandleReachesNoHandler) {
  const HLOCAL h = reinterpret_cast<HLOCAL>(GetParameters(nullptr, 5000, 0, 0));
  HGLOBAL request = GlobalAlloc(GHND, sizeof(TAcqRemoteRequest));
  static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams = 77;
  GlobalUnlock(request);
  // The block lets go of its record, which stays.
  ReleaseSlot(daptest::SlotOf(h));
  EXPECT_EQ(lRemoteControl(nullptr, reinterpret_cast<ACQBLOCK>(h), nullptr, eACQPARAMCOUNT, request), 0);
  EXPECT_EQ(static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams, 77u);
  GlobalUnlock(request);
  // The slot was released without the record, so the test has to free the record itself.
  LocalFree(h);
  const ACQBLOCK registered = GetParameters(nullptr, 5000, 0, 0);
  EXPECT_EQ(lRemoteControl(nullptr, registered, nullptr, eACQPARAMCOUNT, request), 0);
  EXPECT_EQ(static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams, 5u);
  GlobalUnlock(request);
  GlobalFree(request);
}

// Only x is aligned. (1024 - 301) / 2 gives 361, which becomes 360; (768 - 200) / 2 gives 284,
// which is kept although it is no multiple of eight.
TEST_F(DapTest, DialogCentreIsOnAMultipleOfEight) {
  int x = 0, y = 0;
  dap::DialogCenterPosition(301, 200, 1024, 768, &x, &y);
  EXPECT_EQ(x, 360);
  EXPECT_EQ(y, 284);
}

// The third argument is the host's version: 299 brings the warning, 300 does not. The return value
// is 0 both times, so the check rests on the recorded boxes.
TEST_F(DapTest, OldHostVersionIsWarnedOnceAndTheBoardStillStarts) {
  EXPECT_EQ(SetInit(eACQHOSTWINDOW, window_, 299, 0), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Diese DLL benötigt eine neuere Vorlan-Version");
  EXPECT_EQ(captions_[0], "DAP-Fehlermeldung");
  EXPECT_FALSE(board_->Commands().empty());
  EXPECT_EQ(dap::Dap().lDaplVersion, 812);
  // Boxes accumulate over a test; without this the first warning would still be there at the
  // second check.
  boxes_.clear();
  board_->Reset();
  EXPECT_EQ(SetInit(eACQHOSTWINDOW, window_, 300, 0), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(board_->OpenPipes(), 0);  // start-up closes the pipes again
}

TEST_F(DapTest, EmptyProfilePathFromTheHostMeansWinIni) {
  // The fixture's window answers the profile path message from ini_. SetUp had put a path in the
  // temporary directory into szIniPath, so the driver must have replaced it.
  ini_ = "";
  SetInit(eACQHOSTWINDOW, window_, 404, 0);
  EXPECT_STREQ(dap::Dap().szIniPath, "win.ini");
}

TEST_F(DapTest, MenuIsInsertedOnceBeforeTheHostsItem) {
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 100, "&Datei");
  AppendMenuA(bar, MF_STRING, 200, "&Hilfe");
  SetMenu(window_, bar);
  // 40000 becomes the id of the driver's menu item and 200 is the id of the host item to insert
  // before, so the new popup lands at position 1 and Hilfe moves to 2.
  EXPECT_EQ(SetInit(eACQMENUBASE, window_, 40000, 200), 0);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  char text[64];
  GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "D&ap");
  HMENU popup = GetSubMenu(bar, 1);
  ASSERT_EQ(GetMenuItemCount(popup), 1);
  EXPECT_EQ(GetMenuItemID(popup, 0), 40000u);
  GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Konfiguration ...");
  EXPECT_EQ(winplat::MenuBarDrawCount(window_), 1);
  EXPECT_EQ(GetMenuItemID(bar, 2), 200u);
  // Command answers only its own id.
  dap::Dap().lBoardFlags |= dap::kBoardRunActive;
  // With the run flag set, the driver's own id answers with a message box. Both calls return 0, so
  // the box is what shows that 40001 was ignored and 40000 was taken.
  EXPECT_EQ(Command(window_, 40001, 0), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Command(window_, 40000, 0), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Parameter werden erst nach neuem Start geändert");
  // Detached first, so that the window does not keep a menu that has been destroyed when TearDown
  // destroys the window.
  SetMenu(window_, nullptr);
  DestroyMenu(bar);
}

TEST_F(DapTest, GetInfoAnswersTheCatalogue) {
  // A case with a text compares the answer as a string pointer; a null text means the answer is
  // compared as a number. An item or type without an answer gives -1.
  struct Case {
    LONG type, item;
    const char* text;
    LONG_PTR number;
  } cases[] = {
      {5030, 2, "DAP-FIR-Filter", 0}, {5030, 3, "Filter", 0},      {5000, 2, "DAP-Generator", 0},
      {5017, 2, "DAP-Pulsz\xe4hler", 0}, {5031, 4, "rE,iE,rA,iA,;Am,Ph,", 0}, {5034, 4, ";", 0},
      {5000, 1, nullptr, 42},         {5000, 5, nullptr, 404},     {5000, 7, nullptr, 1},
      {5003, 6, nullptr, 1},          {5033, 6, nullptr, 0},       {5039, 6, nullptr, 0},
      {5032, 6, nullptr, -1},         {5000, 15, nullptr, 0x80FFFF}, {5000, 16, nullptr, 0},
      {5020, 101, nullptr, 5033},     {5000, 9, nullptr, -1},      {5000, 0, nullptr, -1},
      {5000, 102, nullptr, -1},       {4999, 2, nullptr, -1},
  };
  for (const auto& c : cases) {
    LONG_PTR r = GetInfo(nullptr, c.type, c.item, 0, 0, 0);
    if (c.text)
      EXPECT_STREQ(reinterpret_cast<const char*>(r), c.text) << c.type << "/" << c.item;
    else
      EXPECT_EQ(r, c.number) << c.type << "/" << c.item;
  }
  // Item 6 of type 5032 depends on the board class: it was -1 in the table above and becomes 0 for
  // class 1.
  dap::Dap().lBoardClass = 1;
  EXPECT_EQ(GetInfo(nullptr, 5032, 6, 0, 0, 0), 0);
  // Item 11 turns to -2 only when the integer packet mode is on and the argument is 1100; either
  // condition alone leaves -1.
  EXPECT_EQ(GetInfo(nullptr, 5000, 11, 0, 1100, 0), -1);
  dap::Dap().globals.lModeFlags |= dap::kModeIntPackets;
  EXPECT_EQ(GetInfo(nullptr, 5000, 11, 0, 1100, 0), -2);
  EXPECT_EQ(GetInfo(nullptr, 5000, 11, 0, 1101, 0), -1);
}

namespace {

// Creates a block with its default record, lets the caller change the fields that matter and
// returns the pin text for that handle.
template <class T, class F>
std::string PinsOf(LONG type, F change) {
  ACQBLOCK h = GetParameters(nullptr, type, 0, 0);
  {
    // The inner scope ends the lock before GetInfo reads the record.
    dap::RecordLock<T> r(reinterpret_cast<HLOCAL>(h));
    change(*r.get());
  }
  // Copied before the block is destroyed, so the result does not depend on the driver's own text
  // buffer.
  std::string pins = reinterpret_cast<const char*>(GetInfo(nullptr, type, 4, h, 0, 0));
  DestroyBlock(nullptr, type, h);
  return pins;
}

}  // namespace

// Input names stand before the semicolon and output names after it, each followed by a comma; a
// block without inputs starts with the semicolon.
TEST_F(DapTest, PinTextFollowsTheRecord) {
  using namespace dap;
  EXPECT_EQ(PinsOf<TDapWaveformPars>(5000, [](auto& r) { r.nWaveform = 5; }), ";A,");
  EXPECT_EQ(PinsOf<TDapWaveformPars>(5000, [](auto& r) { r.nWaveform = 2; }), "AM,FM,;A,");
  // From the tenth output on the letter is dropped, which keeps the names at two characters.
  EXPECT_EQ(PinsOf<TDapCopyPars>(5013, [](auto& r) { r.nOutputs = 12; }), "E,;A1,A2,A3,A4,A5,A6,A7,A8,A9,10,11,12,");
  EXPECT_EQ(PinsOf<TDapCopyPars>(5033, [](auto& r) { r.wFlags = 1; }), "T,;T1,T2,");
  // At most eight inputs and outputs: a ninth from a file is not shown.
  EXPECT_EQ(PinsOf<TDapFreePars>(5034, [](auto& r) { r.nInputs = 8; r.nTrigInputs = 2; r.nOutputs = 2; r.nTrigOutputs = 1; }),
            "E1,E2,E3,E4,E5,E6,T7,T8,;A1,T2,");
  // The trigger inputs are the last ones of the capped count: 8 - 2 leaves E1 to E6, then T7 and
  // T8.
  EXPECT_EQ(PinsOf<TDapFreePars>(5034, [](auto& r) { r.nInputs = 9; r.nTrigInputs = 2; r.nOutputs = 0; }),
            "E1,E2,E3,E4,E5,E6,T7,T8,;");
  // Trigger inputs keep the letter and the last digit of their number, so the tenth is T0 and the
  // eleventh is T1 again.
  EXPECT_EQ(PinsOf<TDapTLogicPars>(5027, [](auto& r) { r.nInputs = 11; }), "T1,T2,T3,T4,T5,T6,T7,T8,T9,T0,T1,;T,");
  EXPECT_EQ(PinsOf<TDapFFTPars>(5005, [](auto& r) { r.nFFTMode = 9; }), "rE,rA,;Pw,rC,iC,");
  EXPECT_EQ(PinsOf<TDapFFTPars>(5005, [](auto& r) { r.nFFTMode = 11; }), "E,;A,");
  EXPECT_EQ(PinsOf<TDapMathPars>(5020, [](auto& r) { r.nFunctionId = 364; r.wFlags = 1; }), "E,T,;A,");
  EXPECT_EQ(PinsOf<TDapMathPars>(5020, [](auto& r) { r.nFunctionId = 363; }), "rE,iE,;AM,PH,");
  EXPECT_EQ(PinsOf<TDapQuadPars>(5036, [](auto& r) { r.nChannels = 3; }), ";A1,A2,A3,");
  // A channel count of five is not cut down to a valid one; the block shows no pins at all.
  EXPECT_EQ(PinsOf<TDapQuadPars>(5036, [](auto& r) { r.nChannels = 5; }), ";");
  EXPECT_EQ(PinsOf<TDapStatPars>(5021, [](auto& r) { r.wFlags = 1; }), "E,;A,S,");
  EXPECT_EQ(PinsOf<TDapExpressionPars>(5018, [](auto& r) { r.nInputs = 3; }), "E1,E2,E3,;A,");
  // Three characters up to the semicolon, nine names with a letter and 23 with two digits, each
  // three long with its comma: 99 in all.
  EXPECT_EQ(PinsOf<TDapSeparatePars>(5024, [](auto& r) { r.nOutputs = 40; }).size(), 3 + 9 * 3 + 23 * 3u);  // capped at 32
  EXPECT_EQ(PinsOf<TDapPIDPars>(5014, [](auto& r) { r.wFlags = 2; }), "X,;Y,");
  EXPECT_EQ(PinsOf<TDapTransferPars>(5031, [](auto& r) { r.nSourceId = 436; }), "Pw,rC,iC,;Am,Ph,");
}
