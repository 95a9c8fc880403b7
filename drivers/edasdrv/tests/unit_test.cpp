// The EDAS driver's pieces: the global parameter block, the version text,
// the scheduler and the final pass, record sections, texts and the error
// log, the busy bound, the list editor and the dialogs by script.
#include <edassim/edassim.h>
#include <afxwin.h>
#include <host/acqblock.h>
#include <winplat/dialogscript.h>
#include <winplat/hooks.h>
#include <winplat/hostwindow.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blocks.h"
#include "edasdlg.h"
#include "edasentry.h"
#include "testutil.h"

using namespace edas;

extern "C" {
LONG_PTR WINAPI SetInit(LONG nKind, void* p, LONG_PTR a, LONG_PTR b);
HGLOBAL WINAPI GetGlobalPars(LONG a, LONG b);
LONG_PTR WINAPI SetGlobalPars(HGLOBAL hPars, LONG a, LONG b);
ACQBLOCK WINAPI RestoreParameters(HWND hWnd, LONG nType, LONG_PTR a, HFILE hFile);
LONG_PTR WINAPI DestroyBlock(HWND hWnd, LONG nType, ACQBLOCK hBlock);
LONG_PTR WINAPI lRemoteControl(HWND hostBlock, ACQBLOCK block, HGLOBAL value, WORD code, HGLOBAL request);
}

namespace {

class EdasUnit : public testutil::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    edassim::Reset();
    winplat::ClearDialogLog();
    SetInit(eACQHOSTWINDOW, nullptr, 404, 0);
  }
  void TearDown() override {
    Driver().MeasuringFlag = false;
    SetInit(eACQRELEASE, nullptr, 0, 0);
    HostTest::TearDown();
  }
  static std::unique_ptr<TEdas> Unit(const std::string& name, const std::string& ip, LONG hs = 100, LONG ai = 10) {
    auto u = std::make_unique<TEdas>();
    u->Initialize();
    u->sgEdasIPNummer.Set(ip);
    u->sgClientIPNummer.Set("10.0.0.1");
    u->nPaketSizeAIHS = hs;
    u->nPaketSizeAI = ai;
    u->sgName.Set(name);
    return u;
  }
  // A unit with an open session on the simulated unit.
  std::unique_ptr<TEdas> Connected() {
    NpciInit();
    auto u = Unit("A", "10.0.0.9");
    u->Connect();
    EXPECT_NE(u->lhSession, 0);
    return u;
  }
  std::string LastBox() const { return hostsim::MessageBoxes().empty() ? "" : hostsim::MessageBoxes().back().text; }
};

TEST_F(EdasUnit, GlobalParameterBlockHoldsSixteenUnitsAtTheirOffsets) {
  TEdasList list;
  for (int i = 0; i < 17; ++i) list.Add("Unit" + std::to_string(i), Unit("", "10.0.0." + std::to_string(i), -2, 250));
  std::vector<BYTE> b(kGlobalParsSize, 0xEE);
  WriteGlobalPars(b.data(), list);
  EXPECT_EQ(b[0], 130);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 8);  // "10.0.0.0"
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[3]), 8), "10.0.0.0");
  EXPECT_EQ(b[11], 0);
  EXPECT_EQ(b[258], 8);  // client address
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[514 + 81]), 6), "\x05Unit1");
  EXPECT_EQ(b[1810], 0xFE);  // -2 as int16
  EXPECT_EQ(b[1811], 0xFF);
  EXPECT_EQ(b[1812], 250);
  EXPECT_EQ(b[1816], 0);
  EXPECT_EQ(b[1969], 0);
  // 15 * 10 + 1810: the last entry's sizes, then zero to the end.
  EXPECT_EQ(b[1960], 0xFE);
  TEdasList back;
  ReadGlobalPars(b.data(), back);
  ASSERT_EQ(back.Count(), 16);
  EXPECT_EQ(back.Name(15), "Unit15");
  EXPECT_EQ(back.Unit(3)->sgEdasIPNummer.Get(), "10.0.0.3");
  EXPECT_EQ(back.Unit(3)->nPaketSizeAIHS, -2);
  EXPECT_EQ(back.Unit(3)->sgName.Get(), "");
  // An entry with a name but no address is no unit.
  b[2 + 16 * 4] = 0;
  ReadGlobalPars(b.data(), back);
  EXPECT_EQ(back.Count(), 15);
  EXPECT_EQ(back.IndexOf("unit4"), -1);
  EXPECT_EQ(back.IndexOf("UNIT5"), 4);
}

TEST_F(EdasUnit, GlobalParsNeedABlock) {
  EXPECT_EQ(GetGlobalPars(0, 0), nullptr);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kGlobalParsSize);
  EXPECT_EQ(SetGlobalPars(h, 0, 0), 1);
  // Not freed while no block exists: the host's block is still there.
  EXPECT_NE(GlobalLock(h), nullptr);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST_F(EdasUnit, RemoteControlIsRefusedWithoutAskingTheHost) {
  // The driver exports no lRemoteControl; the framework's function in the
  // module answers 0 and sends the host nothing, not even for a live block.
  static int messages = 0;
  messages = 0;
  HWND window = winplat::CreateHostWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return ++messages, 5000; }, "Vorlan");
  SetInit(eACQHOSTWINDOW, window, 404, 0);
  testutil::TempDir dir;
  std::string path = dir.path() + "/rg.bin";
  TRGBlock b;
  HFILE f = _lcreat(path.c_str(), 0);
  b.SaveRecord(f);
  _llseek(f, 0, FILE_BEGIN);
  ACQBLOCK h = RestoreParameters(nullptr, 5005, 0, f);
  _lclose(f);
  ASSERT_EQ(h, 1);
  HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  HGLOBAL value = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  messages = 0;
  for (WORD code : {10, 20, 30, 50, 60}) EXPECT_EQ(lRemoteControl(nullptr, h, value, code, request), 0) << code;
  EXPECT_EQ(messages, 0);
  auto* r = static_cast<const BYTE*>(GlobalLock(request));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(r[i], 0) << i;
  GlobalUnlock(request);
  GlobalFree(request);
  GlobalFree(value);
  EXPECT_EQ(DestroyBlock(nullptr, 5005, h), 1);
  SetInit(eACQHOSTWINDOW, nullptr, 404, 0);
  winplat::DestroyHostWindow(window);
}

TEST_F(EdasUnit, TheTableHoldsTwoHundredFiftySixBlocksInItsSlots) {
  testutil::TempDir dir;
  std::string path = dir.path() + "/rg.bin";
  TRGBlock b;
  HFILE f = _lcreat(path.c_str(), 0);
  b.SaveRecord(f);
  auto restore = [&] {
    _llseek(f, 0, FILE_BEGIN);
    return RestoreParameters(nullptr, 5005, 0, f);
  };
  for (ACQBLOCK h = 1; h <= 256; ++h) ASSERT_EQ(restore(), h);
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
  EXPECT_EQ(restore(), 0);
  // The box shows the text as UTF-8.
  EXPECT_EQ(LastBox(), "Maximale Anzahl an EDAS-Bl\xc3\xb6""cken \xc3\xbc""berschritten !");
  // A freed slot is the next block's.
  EXPECT_EQ(DestroyBlock(nullptr, 5005, 17), 1);
  EXPECT_EQ(restore(), 17);
  _lclose(f);
}

TEST_F(EdasUnit, VersionTextOfTheFileVersion) {
  VS_FIXEDFILEINFO info{};
  info.dwFileVersionMS = (15u << 16) | 0;
  info.dwFileVersionLS = (7u << 16) | 6133;
  EXPECT_EQ(VersionText(info), "15.00.133");
  info.dwFileVersionMS = (1u << 16) | 30;
  info.dwFileVersionLS = 13;
  EXPECT_EQ(VersionText(info), "1.30.013");
}

TEST_F(EdasUnit, OnlyOutputBlocksFillTheBufferBeforeTheFirstWrite) {
  auto u = Connected();
  u->uAOAccessors = 1;
  EXPECT_EQ(u->TaskRequest(kTaskAO, 0), kAnswerNotNow);
  EXPECT_EQ(u->TaskInProgress, kTaskAO);
  EXPECT_EQ(u->TaskResult, kReady);
  EXPECT_EQ(u->TaskRequest(kTaskAO, 0), kAnswerServe);
  EXPECT_EQ(u->TaskRequest(kTaskAO, 0), kAnswerNothing);
  EXPECT_EQ(edassim::Calls("nAOWrite"), 0);
  EXPECT_EQ(u->TaskRequest(kTaskAO, 0), kAnswerNothing);
  EXPECT_EQ(edassim::Calls("nAOWrite"), 1);
  EXPECT_EQ(u->TaskResult, kReady);
}

TEST_F(EdasUnit, TheFirstTaskIsHighSpeedThenTheCycleOfKinds) {
  TEdas u;
  u.Initialize();
  u.uAIAccessors = 1;
  u.uDOAccessors = 1;
  u.uHSAIAccessors = 1;
  const SHORT from[] = {kTaskNone, kTaskHSAI, kTaskAI, kTaskAO, kTaskDO};
  const SHORT to[] = {kTaskHSAI, kTaskAI, kTaskDO, kTaskDO, kTaskHSAI};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(u.NextTask(from[i]), to[i]) << from[i];
}

TEST_F(EdasUnit, ABusyReadLeavesTheSchedulerAsItWas) {
  auto u = Connected();
  u->uAIAccessors = 1;
  u->TaskRequest(kTaskAI, 0);
  edassim::SetBusy(1);
  EXPECT_EQ(u->TaskRequest(kTaskAI, 0), kAnswerNothing);
  EXPECT_EQ(u->TaskResult, kWorking);
  EXPECT_EQ(u->TaskRequest(kTaskAI, 0), kAnswerServe);
  EXPECT_EQ(u->TaskResult, kReady);
}

TEST_F(EdasUnit, ABusyUnitEndsTheFinalPassAfterTheRetriedStep) {
  auto u = Connected();
  u->uAOAccessors = 1;
  u->uAIAccessors = 1;
  edassim::SetBusy(1);
  u->HerunterFahren();
  EXPECT_EQ(edassim::Calls("nAOWrite"), 2);
  EXPECT_EQ(edassim::Calls("nAIRead"), 0);
  u->HerunterFahren();
  EXPECT_EQ(edassim::Calls("nAIRead"), 1);
}

TEST_F(EdasUnit, RepetitionsWhileBusyAreBounded) {
  edassim::SetBusy(-1);
  NpciInit();
  EXPECT_EQ(edassim::Calls("nInitSW"), kNpciMaxRepeats);
  EXPECT_NE(LastBox().find("nInitSW"), std::string::npos);
  EXPECT_NE(LastBox().find("801: SOCKETS CONFLICT ERROR"), std::string::npos);
  edassim::SetBusy(0);
}

TEST_F(EdasUnit, VendorErrorsShowABoxOutsideARunAndAreLoggedInOne) {
  auto u = Connected();
  NpciCall(2013, "nAIRead");
  EXPECT_EQ(LastBox(), "NETPCI-Fehler in  nAIRead\rError  2013: AI TIMEOUT ERROR\r");
  EXPECT_EQ(hostsim::MessageBoxes().back().caption, "EDAS 1002E-1: NETPCI-Fehler");
  size_t boxes = hostsim::MessageBoxes().size();
  Driver().MeasuringFlag = true;
  NpciCall(2013, "nAIRead");
  EXPECT_EQ(hostsim::MessageBoxes().size(), boxes);
  ASSERT_EQ(Driver().ErrorLog->size(), 1u);
  EXPECT_NE(Driver().ErrorLog->begin()->find("AI TIMEOUT ERROR"), std::string::npos);
}

TEST_F(EdasUnit, TheErrorLogIsSortedWithoutDuplicates) {
  winplat::SetLocalTimeSource([] {
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 3, t.wDay = 4, t.wHour = 5, t.wMinute = 6, t.wSecond = 7;
    return t;
  });
  Driver().MeasuringFlag = true;
  EdasErrorShow("b");
  EdasErrorShow("a");
  EdasErrorShow("a");
  std::vector<std::string> lines(Driver().ErrorLog->begin(), Driver().ErrorLog->end());
  EXPECT_EQ(lines, (std::vector<std::string>{"04.03.2026 05:06:07: a", "04.03.2026 05:06:07: b"}));
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
  Driver().MeasuringFlag = false;
  EdasErrorShow("c");
  EXPECT_EQ(LastBox(), "c");
  EXPECT_EQ(hostsim::MessageBoxes().back().caption, "EDAS 1002E-1 Treiber");
  winplat::SetLocalTimeSource(nullptr);
}

TEST_F(EdasUnit, TextsAndNumberConversions) {
  EXPECT_EQ(EdasText(9), "Maximale Anzahl an EDAS-Bl\xf6""cken \xfc""berschritten !");
  EXPECT_EQ(EdasCaption(EdasText(60)), "EDAS 1002E-1: Konfiguration");
  EXPECT_EQ(EdasText(30), "");
  EXPECT_EQ(ResText(960), "EDAS EXEC CREATE TASK ERROR");
  EXPECT_EQ(BlankStrip(" a b "), "ab");
  LONG v = 0;
  EXPECT_TRUE(nStr2Int("255", &v));
  EXPECT_EQ(v, 255);
  EXPECT_FALSE(nStr2Int("2x", &v));
  EXPECT_EQ(v, 255);
  EXPECT_EQ(LastBox(), "nStr2Int: Zahl konnte nicht konvertiert werden !: 2x");
  EXPECT_DOUBLE_EQ(rStr2Doub("0.5"), 0.5);
  EXPECT_DOUBLE_EQ(rStr2Doub("x"), 0.0);
}

// --- records ---

class EdasRecord : public EdasUnit {
 protected:
  void SetUp() override {
    EdasUnit::SetUp();
    path_ = dir_.path() + "/r.bin";
  }
  HFILE Write(const std::vector<BYTE>& bytes) {
    HFILE f = _lcreat(path_.c_str(), 0);
    _lwrite(f, reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    _llseek(f, 0, FILE_BEGIN);
    return f;
  }
  std::vector<BYTE> Saved(TEdasBlock& b) {
    HFILE f = _lcreat(path_.c_str(), 0);
    b.SaveRecord(f);
    LONG n = _llseek(f, 0, FILE_CURRENT);
    _llseek(f, 0, FILE_BEGIN);
    std::vector<BYTE> bytes(n);
    _lread(f, bytes.data(), n);
    _lclose(f);
    return bytes;
  }
  static void Word(std::vector<BYTE>& v, WORD w) {
    v.push_back(w & 0xFF);
    v.push_back(w >> 8);
  }
  testutil::TempDir dir_;
  std::string path_;
};

TEST_F(EdasRecord, SectionsOfEveryTypeHaveTheirWordsAndSizes) {
  struct Case {
    LONG type;
    size_t size;
    std::vector<size_t> words;  // offsets of the section words after the base section
  };
  const Case cases[] = {{5000, 83 + 2 + 707, {83}},      {5001, 83 + 2 + 68, {83}},   {5002, 83 + 2 + 253, {83}},
                        {5003, 83 + 255 + 2 + 255, {83, 338}}, {5004, 83 + 2 + 656, {83}},  {5005, 83 + 2 + 12, {83}},
                        {5006, 83 + 2 + 20, {83}}};
  const WORD expected[][2] = {{102}, {68}, {254}, {254, 256}, {656}, {12}, {20}};
  for (size_t i = 0; i < 7; ++i) {
    std::unique_ptr<TEdasBlock> b(CreateBlock(cases[i].type));
    b->sgConnectedEdas.Set("EDAS1");
    std::vector<BYTE> r = Saved(*b);
    ASSERT_EQ(r.size(), cases[i].size) << cases[i].type;
    EXPECT_EQ(r[0], 81);
    EXPECT_EQ(r[2], 5);
    EXPECT_EQ(r[3], 'E');
    for (size_t w = 0; w < cases[i].words.size(); ++w)
      EXPECT_EQ(r[cases[i].words[w]] | (r[cases[i].words[w] + 1] << 8), expected[i][w]) << cases[i].type;
    // Back into a new block and out again: the same bytes.
    std::unique_ptr<TEdasBlock> c(CreateBlock(cases[i].type));
    HFILE f = Write(r);
    EXPECT_TRUE(c->LoadRecord(f));
    _lclose(f);
    EXPECT_EQ(Saved(*c), r) << cases[i].type;
  }
}

TEST_F(EdasRecord, ALengthWordBeyondItsFieldReadsAtMostTheField) {
  std::vector<BYTE> r;
  Word(r, 200);  // a name section of 200 bytes
  r.push_back(4);
  for (const char* c = "EDAS"; *c; ++c) r.push_back(*c);
  r.resize(2 + 200, 'x');
  Word(r, 12);
  TRGParameters p{1, 1, 250.0};
  const BYTE* pb = reinterpret_cast<const BYTE*>(&p);
  r.insert(r.end(), pb, pb + sizeof p);
  TRGBlock b;
  HFILE f = Write(r);
  EXPECT_TRUE(b.LoadRecord(f));
  _lclose(f);
  EXPECT_EQ(b.sgConnectedEdas.Get(), "EDAS");
  EXPECT_DOUBLE_EQ(+b.Parameters.rRGFrequenz, 250.0);
  EXPECT_EQ(+b.Parameters.nRGMode, 1);
  // A short record is refused; what was read stays.
  r.erase(r.end() - 4, r.end());
  TRGBlock c;
  f = Write(r);
  EXPECT_FALSE(c.LoadRecord(f));
  _lclose(f);
  EXPECT_EQ(c.sgConnectedEdas.Get(), "EDAS");
  EXPECT_DOUBLE_EQ(+c.Parameters.rRGFrequenz, 0.0);
}

TEST_F(EdasRecord, HighSpeedSectionVersionsDecideTheLastTwoFields) {
  THSAIBlock b;
  b.Parameters.nSchuesse = 0;
  b.Parameters.bSpannerOn = 0;
  std::vector<BYTE> r = Saved(b);
  struct Case {
    WORD word;
    SHORT schuesse, spanner;
  };
  const Case cases[] = {{102, 0, 0}, {101, 0, 1}, {100, 1, 1}, {700, 1, 1}};
  for (const Case& c : cases) {
    std::vector<BYTE> v = r;
    v[83] = c.word & 0xFF;
    v[84] = c.word >> 8;
    THSAIBlock d;
    d.Parameters.nSchuesse = 7;
    HFILE f = Write(v);
    d.LoadRecord(f);
    _lclose(f);
    EXPECT_EQ(+d.Parameters.nSchuesse, c.schuesse) << c.word;
    EXPECT_EQ(+d.Parameters.bSpannerOn, c.spanner) << c.word;
    EXPECT_EQ(d.EdasSpanner.visible, c.spanner == 1) << c.word;
  }
}

TEST_F(EdasRecord, AnEmptySectionReadsAsEmpty) {
  // The name section's word is 0, then a rate generator section.
  std::vector<BYTE> r;
  Word(r, 0);
  Word(r, 12);
  TRGParameters p{1, 0, 40.0};
  const BYTE* pb = reinterpret_cast<const BYTE*>(&p);
  r.insert(r.end(), pb, pb + sizeof p);
  TRGBlock b;
  b.sgConnectedEdas.Set("old");
  HFILE f = Write(r);
  EXPECT_TRUE(b.LoadRecord(f));
  _lclose(f);
  EXPECT_EQ(b.sgConnectedEdas.Get(), "");
  EXPECT_DOUBLE_EQ(+b.Parameters.rRGFrequenz, 40.0);
  // An empty record section keeps the block's defaults.
  r.resize(2);
  Word(r, 0);
  TLockBlock c;
  f = Write(r);
  EXPECT_TRUE(c.LoadRecord(f));
  _lclose(f);
  EXPECT_EQ(c.Parameters.aLockAI[0], 0);
}

TEST_F(EdasRecord, AHighSpeedRecordWithoutAUsableRateIsRefusedAtRestore) {
  struct Case {
    double rate;
    bool restored;
  };
  const Case cases[] = {{0.0, false}, {-5.0, false}, {std::nan(""), false}, {2e6, false}, {100.0, true}, {0.001, true}};
  for (const Case& c : cases) {
    size_t boxes = hostsim::MessageBoxes().size();
    THSAIBlock b;
    b.Parameters.rRGFrequenz = c.rate;
    HFILE f = Write(Saved(b));
    ACQBLOCK h = RestoreParameters(nullptr, 5000, 0, f);
    _lclose(f);
    EXPECT_EQ(h != 0, c.restored) << c.rate;
    if (h != 0) DestroyBlock(nullptr, 5000, h);
    ASSERT_EQ(hostsim::MessageBoxes().size(), boxes + (c.restored ? 0 : 1)) << c.rate;
    if (!c.restored) {
      EXPECT_EQ(LastBox(), "Frequenz muss zwischen 0.0009 Hz und 1 MHz liegen !") << c.rate;
    }
  }
}

// --- the list editor and dialogs by script ---

TEST_F(EdasUnit, TheInformationBoxKeepsTheFocusOnOK) {
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.focusId(), IDOK);
    EXPECT_NE(s.text(1140).find("Version 1.30"), std::string::npos);
    s.focus(1140);
    EXPECT_EQ(s.focusId(), IDOK);
    s.ok();
  });
  InfoBoxShow("a", "b", "Version 1.30");
  ASSERT_EQ(winplat::DialogLog().size(), 1u);
  EXPECT_EQ(winplat::DialogLog()[0].scriptError, "");
}

TEST_F(EdasUnit, ListEditorCancelLeavesTheListAndTheLastUnitStays) {
  Driver().EdasList->Add("A", Unit("A", "1.1.1.1"));
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1011);  // new
    s.setText(1014, "A very long unit name");
    s.cancel();
  });
  EXPECT_EQ(EdasListEdit(nullptr, "A"), "A");
  EXPECT_EQ(Driver().EdasList->Count(), 1);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1012);  // delete: the only unit stays
    EXPECT_EQ(s.listRowTexts(1010).size(), 1u);
    s.click(1011);
    s.clickListRow(1010, 1);
    s.setText(1014, "A very long unit name");
    s.setText(1018, "5000");
    s.ok();
  });
  EXPECT_EQ(EdasListEdit(nullptr, "nobody"), "A very long uni");
  ASSERT_EQ(Driver().EdasList->Count(), 2);
  EXPECT_EQ(Driver().EdasList->Name(1), "A very long uni");
  // The analog-input packet size stays within what the buffer takes.
  EXPECT_EQ(Driver().EdasList->Unit(1)->nPaketSizeAI, 2000);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.clickListRow(1010, 0);
    s.click(1012);
    s.ok();
  });
  EXPECT_EQ(EdasListEdit(nullptr, ""), "A very long uni");
  EXPECT_EQ(Driver().EdasList->Count(), 1);
}

TEST_F(EdasUnit, RateGeneratorFrequencyOutOfRangeIsRefused) {
  TRGBlock b;
  b.Parameters.rRGFrequenz = 5.0;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(1040, "2000000");
    s.ok();
  });
  EXPECT_TRUE(b.ShowDialog());
  EXPECT_DOUBLE_EQ(+b.Parameters.rRGFrequenz, 5.0);
  EXPECT_EQ(LastBox(), "Frequenz muss zwischen 0.0009 Hz und 1 MHz liegen !");
}

TEST_F(EdasUnit, AnalogInputTableSetsAColumnOfEverySelectedRow) {
  TAIBlock b;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.clickListRow(1070, 2);
    s.selectListRow(1070, 3, true);
    s.selectListRow(1070, 4, true);
    s.selectCombo(1074, "100");
    s.selectCombo(1072, "aktiv");
    s.selectCombo(1076, "Hardware");
    s.ok();
  });
  EXPECT_TRUE(b.ShowDialog());
  for (int r = 0; r < 16; ++r) {
    bool marked = r >= 2 && r <= 4;
    EXPECT_EQ(+b.Parameters.aAIGain[r], marked ? 100 : 1) << r;
    EXPECT_EQ(+b.Parameters.aAIAktiv[r], marked ? 1 : 0) << r;
    EXPECT_EQ(+b.Parameters.aAIZChannel[r], marked ? -2 : -1) << r;
    EXPECT_EQ(+b.Parameters.aAIRange[r], 4) << r;
  }
  EXPECT_EQ(+b.Parameters.nAnzahlKanaele, 3);
  EXPECT_EQ(+b.Parameters.nBreiteColName, 100);
}

TEST_F(EdasUnit, DigitalOutputInitialValueStaysAByte) {
  TDOBlock b;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(1034, "300");
    s.click(1031);
    EXPECT_EQ(s.text(1034), "255");
    s.ok();
  });
  EXPECT_TRUE(b.ShowDialog());
  EXPECT_EQ(+b.DOParameters.nInitWert, 255);
  EXPECT_EQ(+b.DOParameters.nPortNummer, 1);
}

TEST_F(EdasUnit, MeasurementParametersWarnOfABufferBeyond32000ValuesAndKeepThem) {
  Driver().EdasList->Add("A", Unit("A", "10.0.0.9", 250));
  THSAIBlock b;
  b.sgConnectedEdas.Set("A");
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1090);
    s.ok();
  });
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(1120, "16");
    s.setText(1121, "10");
    EXPECT_EQ(s.text(1122), "80000 Byte");
    s.click(1128);  // external clock
    EXPECT_FALSE(s.isEnabled(1124));
    s.ok();
  });
  EXPECT_TRUE(b.ShowDialog());
  EXPECT_EQ(+b.Parameters.nChannelCount, 15);
  EXPECT_EQ(+b.Parameters.nPaketeGesamt, 10);
  EXPECT_EQ(+b.Parameters.nPacer, 104);
  EXPECT_EQ(LastBox(), "EDAS-Buffer kann nur bis 32000 Werte allockiert werden");
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1090);
    s.ok();
  });
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1127);  // the unit's clock again
    s.setText(1120, "1");
    s.setText(1124, "0.0005");
    s.ok();
  });
  EXPECT_TRUE(b.ShowDialog());
  EXPECT_DOUBLE_EQ(+b.Parameters.rRGFrequenz, 0.001);
  EXPECT_EQ(+b.Parameters.nChannelCount, 0);
}

TEST_F(EdasUnit, StatusWordEndsWithTheLastApplicableStep) {
  TEdasSpanner s;
  s.StatusAnzeige(0x8003, 116);
  EXPECT_EQ(s.label, "Waiting");
  EXPECT_EQ(s.labelColor, clBtnFace);
  s.StatusAnzeige(0x8000, 107);
  EXPECT_EQ(s.label, "FIFO Overrun");
  EXPECT_EQ(s.labelColor, clRed);
  s.StatusAnzeige(0x4002, 107);
  EXPECT_EQ(s.label, "Running");
}

TEST_F(EdasUnit, BufferDisplayLayoutFollowsTheClientSize) {
  TEdasSpanner s;
  s.Resize(300, 300);
  EXPECT_EQ(s.BevelFormular.left, 2);
  EXPECT_EQ(s.BevelFormular.width, 296);
  EXPECT_EQ(s.GaugeBounds.top, 10);
  EXPECT_EQ(s.GaugeBounds.height, 280);
  EXPECT_EQ(s.nGaugeFontSize, 60);
  EXPECT_EQ(s.nLabelFontSize, 30);
  EXPECT_EQ(s.BevelRunning.top, 22);
  EXPECT_EQ(s.BevelRunning.height, 44);
  EXPECT_EQ(s.LabelBounds.width, 296);
  s.Resize(50, 200);
  EXPECT_EQ(s.width, 112);
  EXPECT_EQ(s.height, 200);
  EXPECT_EQ(s.GaugeBounds.width, 94);
  EXPECT_EQ(s.nGaugeFontSize, 20);
  EXPECT_EQ(s.nLabelFontSize, 12);
}

TEST_F(EdasUnit, HelpOfTheDialogsByButtonAndF1) {
  TRGBlock b;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1003);
    s.keyPress(1040, VK_F1, false);
    s.cancel();
  });
  EXPECT_FALSE(b.ShowDialog());
  ASSERT_EQ(hostsim::HelpRequests().size(), 2u);
  EXPECT_EQ(hostsim::HelpRequests()[0].context, 9);
  EXPECT_EQ(hostsim::HelpRequests()[1].context, 9);
  EXPECT_EQ(hostsim::HelpRequests()[1].topic, "edasdrv");
}

TEST_F(EdasUnit, MenuPopupBeforeTheHostsItem) {
  HWND window = winplat::CreateHostWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, "Vorlan");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 100, "Datei");
  AppendMenuA(bar, MF_STRING, 200, "Hilfe");
  SetMenu(window, bar);
  MenuInsert(window, 40000, 200);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  char text[64] = {};
  GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "edasdrv.dll");
  HMENU popup = GetSubMenu(bar, 1);
  EXPECT_EQ(GetMenuItemID(popup, 0), 40000u);
  EXPECT_EQ(GetMenuItemID(popup, 1), 40001u);
  GetMenuStringA(popup, 40001, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Einstellungen");
  EXPECT_EQ(winplat::MenuBarDrawCount(window), 1);
  // Without a menu bar nothing is inserted (and nothing is left behind).
  MenuInsert(nullptr, 40000, 200);
  winplat::DestroyHostWindow(window);
}

}  // namespace
