#include <algorithm>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "recordfile.h"
#include "records.h"

extern "C" {
LONG_PTR WINAPI SaveParameters(HWND, LONG nType, ACQBLOCK hBlock, HFILE hFile);
ACQBLOCK WINAPI RestoreParameters(HWND, LONG nType, LONG_PTR, HFILE hFile);
ACQBLOCK WINAPI GetParameters(HWND, LONG nType, ACQBLOCK hBlock, LONG_PTR);
LONG_PTR WINAPI DestroyBlock(HWND, LONG nType, ACQBLOCK hBlock);
HGLOBAL WINAPI GetGlobalPars(LONG, LONG);
LONG_PTR WINAPI SetGlobalPars(HGLOBAL hPars, LONG, LONG);
}

namespace {

using namespace dap;

class DapRecords : public daptest::DapTest {
 protected:
  std::string Path() const { return dir_ + "/layout.bin"; }
  // The bytes SaveParameters writes for the block.
  std::string Save(LONG type, ACQBLOCK h) {
    HFILE f = _lcreat(Path().c_str(), 0);
    SaveParameters(nullptr, type, h, f);
    _lclose(f);
    std::ifstream in(Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Restores one block from the bytes; where the reader stopped.
  ACQBLOCK Restore(LONG type, const std::string& bytes, LONG* end = nullptr) {
    std::ofstream(Path(), std::ios::binary) << bytes;
    HFILE f = _lopen(Path().c_str(), OF_READ);
    ACQBLOCK h = RestoreParameters(nullptr, type, 0, f);
    if (end) *end = _llseek(f, 0, 1);
    _lclose(f);
    return h;
  }
  static std::string Le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
  static std::string Head(int version, int length) { return Le16(0xFFFF) + Le16(version) + Le16(length); }
};

}  // namespace

TEST_F(DapRecords, EveryTypeSavesItsLengthAndRestoresByteForByte) {
  // Length words of version 206 with the default tails (interpolation 5
  // points, filter 7 coefficients, free text 100 bytes).
  const int lengths[42] = {30, 260, 74, 62, 8,  6,  6,  34, 4,   6,  16, 8,  2,  4,  86, 10, 16, 4,  102, 8,  18,
                           4,  174, 2,  2,  16, 16, 18, 34, 30, 160, 8, 10, 0, 146, 8, 12, 62, 12, 0,  34, 0};
  for (LONG type = 5000; type <= 5041; ++type) {
    ACQBLOCK h = GetParameters(nullptr, type, 0, 0);
    std::string bytes = Save(type, h);
    int length = lengths[type - 5000];
    ASSERT_EQ(bytes.size(), 6u + length) << type;
    EXPECT_EQ(bytes.substr(0, 6), Head(206, length)) << type;
    if (length == 0) {
      EXPECT_EQ(Restore(type, bytes), type == 5041 ? 1 : 0) << type;
      continue;
    }
    LONG end = 0;
    ACQBLOCK back = Restore(type, bytes, &end);
    ASSERT_NE(back, 0) << type;
    EXPECT_EQ(end, 6 + length) << type;
    EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(back)), type);
    EXPECT_EQ(Save(type, back), bytes) << type;
  }
}

TEST_F(DapRecords, GeneratorKeepsWaveformFrequencyAndAmplitude) {
  ACQBLOCK h = GetParameters(nullptr, 5000, 0, 0);
  {
    RecordLock<TDapWaveformPars> r(reinterpret_cast<HLOCAL>(h));
    r->nWaveform = 3;
    r->vuFrequency = Vu(eDapUnitSamples, 250);
    r->vuAmplitude = Vu(eDapUnitVoltDA, -2.5);
  }
  std::string bytes = Save(5000, h);
  ASSERT_EQ(bytes.size(), 36u);
  // nWaveform, then each value with unit as unit, double, int32.
  const unsigned char want[36] = {0xFF, 0xFF, 206, 0, 30, 0, 3, 0,
                                  6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250, 0, 0, 0,
                                  3, 0, 0, 0, 0, 0, 0, 0, 0x04, 0xC0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(want), 36));
  ACQBLOCK back = Restore(5000, bytes);
  RecordLock<TDapWaveformPars> r(reinterpret_cast<HLOCAL>(back));
  EXPECT_EQ(r->nWaveform, 3);
  EXPECT_EQ(r->vuFrequency.nUnit, eDapUnitSamples);
  EXPECT_EQ(r->vuFrequency.lValue, 250);
  EXPECT_EQ(r->vuAmplitude.dValue, -2.5);
}

TEST_F(DapRecords, VariableRecordsWriteTheirCountTwice) {
  ACQBLOCK h = GetParameters(nullptr, 5022, 0, 0);
  {
    RecordLock<TDapInterpolPars> r(reinterpret_cast<HLOCAL>(h));
    r->nPoints = 3;
  }
  std::string bytes = Save(5022, h);
  EXPECT_EQ(bytes.substr(0, 10), Head(206, 158) + Le16(3) + Le16(3));
  HLOCAL f = reinterpret_cast<HLOCAL>(GetParameters(nullptr, 5034, 0, 0));
  {
    RecordLock<char> r(f);
    reinterpret_cast<TDapFreePars*>(r.get())->nTextLen = 21;
    const std::string text("A1=E1+E2+E3+E4+E5+E6", 21);
    std::copy(text.begin(), text.end(), FreeText(r.get()));
  }
  bytes = Save(5034, reinterpret_cast<ACQBLOCK>(f));
  EXPECT_EQ(bytes.substr(0, 8), Head(206, 67) + Le16(21));
  EXPECT_EQ(bytes.substr(6 + 12, 2), Le16(21));
  EXPECT_EQ(bytes.substr(6 + 46), std::string("A1=E1+E2+E3+E4+E5+E6", 21));
  // The default interpolation points on the plus/minus 5 volt range.
  RecordLock<TDapInterpolPars> r(reinterpret_cast<HLOCAL>(GetParameters(nullptr, 5022, 0, 0)));
  const float want[5] = {-5.0f, -2.5f, 0.0f, 2.5f, 4.9f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(InterpolPoints(r.get())[i].fX, want[i]);
    EXPECT_FLOAT_EQ(InterpolPoints(r.get())[i].fY, want[i]);
  }
}

TEST_F(DapRecords, NullHandleWritesSixBytesThatGiveNoBlock) {
  std::string bytes = Save(5000, 0);
  EXPECT_EQ(bytes, Head(206, 0));
  EXPECT_EQ(Restore(5000, bytes), 0);
  EXPECT_EQ(Restore(5041, bytes), 1);
}

TEST_F(DapRecords, OlderVersionsAreRead) {
  // D/A of version 130: only nExpOut (the old converter number 4) and wFlags.
  ACQBLOCK h = Restore(5001, Head(130, 4) + Le16(4) + Le16(1));
  {
    RecordLock<TDapDAOutPars> r(reinterpret_cast<HLOCAL>(h));
    EXPECT_EQ(r->nExpOut, 2);
    EXPECT_EQ(r->wFlags, 0x9);
    EXPECT_STREQ(r->szChanList, "0,1,2,3");
  }
  // Pipe of version 137: lValues as 16 bits, no pipe size.
  std::string pipe = Le16(0xFDE8) + Le16(2) + Le16(1) + Le16(5) + std::string(48, '\0') + Le16(0xC);
  h = Restore(5037, Head(137, static_cast<int>(pipe.size())) + pipe);
  {
    RecordLock<TDapPipePars> r(reinterpret_cast<HLOCAL>(h));
    EXPECT_EQ(r->lValues, 65000);
    EXPECT_EQ(r->nChannels, 2);
    EXPECT_EQ(r->nPipeSize, 32768);
    EXPECT_EQ(r->wFlags, 0xC);
  }
  // Abschnitt of version 136 with bit 1: the old take and skip are swapped in.
  h = Restore(5011, Head(136, 10) + Le16(100) + Le16(20) + Le16(3) + std::string(4, '\0'));
  {
    RecordLock<TDapSkipPars> r(reinterpret_cast<HLOCAL>(h));
    EXPECT_EQ(r->nTake, 20);
    EXPECT_EQ(r->nSkip, 100);
    EXPECT_EQ(r->nBeginSkip, 100);
    EXPECT_EQ(r->wFlags, 1);
  }
  // FIR filter of version 150: no leading count, the count from the length.
  std::string filter = Le16(401) + Le16(0) + Le16(1) + Le16(2) + Le16(1) + std::string(134, '\0') + Le16(7) + Le16(-7);
  h = Restore(5030, Head(150, static_cast<int>(filter.size())) + filter);
  {
    RecordLock<TDapFilterPars> r(reinterpret_cast<HLOCAL>(h));
    EXPECT_EQ(r->nCoeffs, 2);
    EXPECT_EQ(FilterCoeffs(r.get())[0], 7);
    EXPECT_EQ(FilterCoeffs(r.get())[1], -7);
  }
  // A record without the marker is read with the version of the file's global block.
  HGLOBAL g = GlobalAlloc(GHND, 38);
  static_cast<int16_t*>(GlobalLock(g))[0] = 203;
  GlobalUnlock(g);
  SetGlobalPars(g, 0, 0);
  LONG end = 0;
  h = Restore(5009, Le16(2) + Le16(6) + Le16(1), &end);  // no lPackSize up to 203
  RecordLock<TDapDigInPars> r(reinterpret_cast<HLOCAL>(h));
  EXPECT_EQ(r->nPort, 6);
  EXPECT_EQ(r->lPackSize, 0);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(Dap().nDapFileVersion, 203);
}

TEST_F(DapRecords, BoardLimitsAreAppliedOnReading) {
  std::string ad = Le16(133) + Le16(1) + Le16(123) + std::string(64, '\0') + std::string(4, '\0');
  ad[6] = 1;
  const struct {
    double maximumGain;
    int16_t gain;
  } gains[] = {{1000, 133}, {500, 133}, {499, 132}, {100, 132}, {99, 131}, {10, 131}, {9.5, 130}};
  for (const auto& g : gains) {
    Dap().dMaximumGain = g.maximumGain;
    RecordLock<TDapADChannelPars> r(reinterpret_cast<HLOCAL>(Restore(5002, Head(206, 74) + ad)));
    EXPECT_EQ(r->nGainId, g.gain) << g.maximumGain;
  }
  Dap().lFFTMode = 0;
  RecordLock<TDapFFTPars> f(reinterpret_cast<HLOCAL>(Restore(5005, Head(206, 6) + Le16(9) + Le16(170) + Le16(1))));
  EXPECT_EQ(f->nFFTMode, 5);
  RecordLock<TDapAveragePars> a(reinterpret_cast<HLOCAL>(Restore(5006, Head(206, 6) + Le16(183) + Le16(8) + Le16(0))));
  EXPECT_EQ(a->nAverageModeId, 181);
}

TEST_F(DapRecords, CountsThatLieDoNotLeadTheReaderAstray) {
  // The leading count claims 3000 points; the record holds one. The next
  // record still starts where the host framed it.
  std::string points = Le16(3000) + Le16(3000) + Le16(2) + Le16(1) + std::string(126, '\0') + std::string(8, '\x11');
  std::string next = Head(206, 2) + Le16(9);
  std::ofstream(Path(), std::ios::binary) << Head(206, static_cast<int>(points.size())) + points + next;
  HFILE f = _lopen(Path().c_str(), OF_READ);
  HLOCAL h = reinterpret_cast<HLOCAL>(RestoreParameters(nullptr, 5022, 0, f));
  HLOCAL b = reinterpret_cast<HLOCAL>(RestoreParameters(nullptr, 5012, 0, f));
  _lclose(f);
  {
    RecordLock<TDapInterpolPars> r(h);
    EXPECT_EQ(r->nPoints, 1);
    EXPECT_LE(LocalSize(h), kTailOffset + 8);
  }
  RecordLock<TDapExtractPars> e(b);
  EXPECT_EQ(e->nBit, 9);
  // A text that ends without its terminator is terminated.
  std::string text = Le16(4) + Le16(1) + Le16(1) + Le16(0) + Le16(0) + Le16(1) + Le16(4) + std::string(32, '\0') + "ABCD";
  RecordLock<TDapFreePars> fr(reinterpret_cast<HLOCAL>(Restore(5034, Head(206, static_cast<int>(text.size())) + text)));
  EXPECT_STREQ(FreeText(fr.get()), "ABC");
}

TEST_F(DapRecords, GlobalParametersOfOlderVersions) {
  auto make = [](int16_t version, int32_t buffer, int32_t wait, SIZE_T size = 38) {
    HGLOBAL g = GlobalAlloc(GHND, size);
    auto* p = static_cast<char*>(GlobalLock(g));
    TDapGlobalParsFile pars{version, 500, 211, 64, 2000.0, 10.0, buffer, wait};
    std::memcpy(p, &pars, size < 38 ? size : 38);
    GlobalUnlock(g);
    return g;
  };
  struct Case {
    int16_t version;
    int32_t buffer, wait;
    SIZE_T size;
    int32_t wantBuffer, wantWait;
    bool fast;
  } cases[] = {
      {202, 4096, 9, 38, 1024, 0, true}, {204, 4096, 9, 38, 4096, 0, false}, {205, 0, 9, 38, 1024, 9, false},
      {206, 2048, 5, 38, 2048, 5, false}, {206, 2048, 5, 30, 1024, 0, false},  // a short block: defaults
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetGlobalPars(make(c.version, c.buffer, c.wait, c.size), 0, 0), 1);
    const TDapGlobalPars g = Dap().globals;  // a copy: the fields are packed
    const int32_t buffer = g.lTransferBuffer, wait = g.lOutputWait, count = g.lValueCount;
    const uint32_t mode = g.lModeFlags;
    const double rate = g.dSampleRate;
    EXPECT_EQ(buffer, c.wantBuffer) << c.version;
    EXPECT_EQ(wait, c.wantWait) << c.version;
    EXPECT_EQ((mode & kModeFastTransfer) != 0, c.fast) << c.version;
    EXPECT_EQ(count, 500);
    EXPECT_EQ(rate, 2000.0);
    EXPECT_EQ(Dap().nDapFileVersion, c.version);
  }
  HGLOBAL out = GetGlobalPars(0, 0);
  ASSERT_EQ(GlobalSize(out), 38u);
  EXPECT_EQ(static_cast<int16_t*>(GlobalLock(out))[0], 206);
  GlobalUnlock(out);
  GlobalFree(out);
}

TEST_F(DapRecords, StartUpDefaultsOfTheGlobalParameters) {
  Dap().globals.lModeFlags = kModeExactRate | kModeIntPackets | 212;
  GlobalParsDefaults();
  const TDapGlobalPars g = Dap().globals;
  const int16_t version = g.nVersion;
  const uint32_t mode = g.lModeFlags;
  const int32_t count = g.lValueCount, buffer = g.lTransferBuffer;
  const double rate = g.dSampleRate;
  EXPECT_EQ(version, 206);
  EXPECT_EQ(mode, 210u | (1u << 19) | (1u << 22) | (1u << 24));
  EXPECT_EQ(count, -1);
  EXPECT_EQ(rate, 1000.0);
  EXPECT_EQ(buffer, 1024);
}

// A record holding a value no dialog could set makes no block: its message
// names the value, and nothing of it stays registered.
TEST_F(DapRecords, RecordsOutsideTheirRangesAreRefused) {
  const auto le32 = [](int v) { return Le16(v & 0xFFFF) + Le16((v >> 16) & 0xFFFF); };
  const struct {
    LONG type;
    std::string fields;
    const char* message;
  } cases[] = {
      {5002, Le16(133), "Der Parameter 'Kanalzahl' (0) des DAP-Blocks 'A/D-Kanal' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {5023, Le16(40), "Der Parameter 'Eing\xc3\xa4nge' (40) des DAP-Blocks 'Sammeln' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {5036, Le16(460) + Le16(9) + Le16(430) + Le16(0) + le32(256),
       "Der Parameter 'Kanalzahl' (9) des DAP-Blocks 'Quadraturdecoder' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {5013, Le16(0) + Le16(0), "Der Parameter 'Ausg\xc3\xa4nge' (0) des DAP-Blocks 'Kopieren' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {5036, Le16(463) + Le16(1) + Le16(430) + Le16(0) + le32(256),
       "Der Parameter 'Port' (463) des DAP-Blocks 'Quadraturdecoder' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {5022, Le16(2) + Le16(2) + Le16(2) + Le16(1) + std::string(126, '\0') + le32(0x3F800000) + le32(0) + le32(0x3F000000) + le32(0),
       "Der Parameter 'St\xc3\xbctzstelle' (2) des DAP-Blocks 'Interpolation' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {5003, Le16(140) + std::string(28, '\0') + Le16(150) + std::string(28, '\0') + Le16(2),
       "Der Parameter 'Hysterese' (150) des DAP-Blocks 'Grenzwert' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    LONG end = 0;
    EXPECT_EQ(Restore(c.type, Head(206, static_cast<int>(c.fields.size())) + c.fields, &end), 0) << c.message;
    EXPECT_EQ(end, 6 + static_cast<LONG>(c.fields.size()));  // the next record still starts where it should
    EXPECT_EQ(boxes_, std::vector<std::string>{c.message});
  }
  EXPECT_EQ(LiveBlockCount(), 0u);
  // Within their ranges the same records are blocks.
  boxes_.clear();
  std::string ad = Le16(133) + Le16(1) + Le16(123) + std::string(64, '\0') + std::string(4, '\0');
  ad[6] = 1;
  EXPECT_NE(Restore(5002, Head(206, 74) + ad), 0);
  EXPECT_NE(Restore(5023, Head(206, 2) + Le16(32)), 0);
  EXPECT_TRUE(boxes_.empty());
}

// With the 499 slots taken, a new or restored block is not registered (its
// type reads 0) but is a block all the same: its record is saved, the next
// record of the file still starts where it should, and DestroyBlock frees
// it. A freed slot takes the next block.
TEST_F(DapRecords, AFullTableKeepsTheNextBlocksUnregisteredAndWorking) {
  const ACQBLOCK first = GetParameters(nullptr, eDapAverage, 0, 0);
  ASSERT_NE(first, 0);
  const std::string bytes = Save(eDapAverage, first);
  ASSERT_EQ(bytes.size(), 12u);
  // The other 498 slots hold blocks restored from the same record.
  std::vector<ACQBLOCK> others;
  for (int i = 1; i <= 498; ++i) others.push_back(Restore(eDapAverage, bytes));
  ASSERT_EQ(LiveBlockCount(), 499u);
  const ACQBLOCK made = GetParameters(nullptr, eDapAverage, 0, 0);
  ASSERT_NE(made, 0);
  EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(made)), 0);
  EXPECT_EQ(Save(eDapAverage, made), bytes);
  LONG end = 0;
  const ACQBLOCK restored = Restore(eDapAverage, bytes, &end);
  ASSERT_NE(restored, 0);
  EXPECT_EQ(end, 12);  // the next block's record starts where it should
  EXPECT_EQ(daptest::BlockTypeOf(reinterpret_cast<HLOCAL>(restored)), 0);
  EXPECT_EQ(Save(eDapAverage, restored), bytes);
  for (ACQBLOCK h : {made, restored}) {
    EXPECT_EQ(DestroyBlock(nullptr, eDapAverage, h), 1);
    EXPECT_EQ(LocalSize(reinterpret_cast<HLOCAL>(h)), 0u) << "its record is freed";
    EXPECT_EQ(DestroyBlock(nullptr, eDapAverage, h), 1);  // a second time touches nothing
  }
  // A freed slot takes the next block.
  EXPECT_EQ(DestroyBlock(nullptr, eDapAverage, others[0]), 1);
  const ACQBLOCK back = Restore(eDapAverage, bytes, &end);
  ASSERT_NE(back, 0);
  EXPECT_EQ(Save(eDapAverage, back), bytes);
  EXPECT_EQ(daptest::SlotOf(reinterpret_cast<HLOCAL>(back)), 2u);  // slot 1 holds the first block
}
