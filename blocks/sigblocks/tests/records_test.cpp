// The block records byte for byte (with the length words stored layouts
// keep), their round trip and the older versions; the keyword control text
// and the named parameters.
#include "sigfixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST_F(SigBlocks, RecordsHaveTheirHeadsAndFieldsAtTheirOffsets) {
  struct Case {
    LONG type;
    size_t size;
    DWORD lengthWord;  // not always the payload's length
  };
  const Case cases[] = {{5000, 10, 2},  {5001, 20, 12}, {5002, 10, 2}, {5003, 48, 40}, {5004, 390, 384},
                        {5005, 26, 32}, {5006, 0, 0},   {5007, 0, 0},  {5008, 0, 0},   {5009, 0, 0}};
  for (const Case& c : cases) {
    Bytes b = SaveRecord(Add(c.type));
    ASSERT_EQ(b.size(), c.size) << c.type;
    if (c.size == 0) continue;
    EXPECT_EQ(At<DWORD>(b, 0), c.lengthWord) << c.type;
    EXPECT_EQ(At<DWORD>(b, 4), 401u) << c.type;
  }
  // The defaults where each class keeps them.
  EXPECT_EQ(At<SHORT>(SaveRecord(Add(5000)), 8), 290);
  EXPECT_EQ(At<SHORT>(SaveRecord(Add(5001)), 8), 300);
  EXPECT_EQ(At<SHORT>(SaveRecord(Add(5002)), 8), 252);
  Bytes s = SaveRecord(Add(5003));
  EXPECT_EQ(At<SHORT>(s, 8), 270);
  EXPECT_EQ(At<SHORT>(s, 10), 1);
  EXPECT_EQ(At<float>(s, 44), 1000.0f);
  Bytes f = SaveRecord(Add(5004));
  EXPECT_EQ(At<SHORT>(f, 8), 280);
  EXPECT_EQ(At<SHORT>(f, 10), 284);
  EXPECT_EQ(At<SHORT>(f, 12), 2);
  EXPECT_EQ(At<double>(f, 14), 1.0);
  EXPECT_EQ(At<double>(f, 22), 10.0);
  EXPECT_EQ(At<WORD>(SaveRecord(Add(5005)), 8), 1171);
}

TEST_F(SigBlocks, RunStateGoesIntoTheRecords) {
  int m = Add(5001);
  Set(m, "PkMathFunction", "11");
  Out(m, {Packet({2, 4}, 0.5)});  // previous 4, integral 2
  Bytes b = SaveRecord(m);
  EXPECT_EQ(At<SHORT>(b, 8), 310);
  EXPECT_EQ(At<float>(b, 12), 4.0f);
  EXPECT_EQ(At<float>(b, 16), 2.0f);

  int st = Add(5005);
  Set(st, "PkStatFunction", "15");
  Stat(st, Packet({1.5f, 2}));
  b = SaveRecord(st);
  EXPECT_EQ(At<float>(b, 18), 3.5f);
  EXPECT_EQ(At<DWORD>(b, 10), 0u);
  EXPECT_EQ(At<DWORD>(b, 14), 0u);
  EXPECT_EQ(At<DWORD>(b, 22), 0u);

  int fl = Add(5004);
  Out(fl, {Packet({1, 0, 0})});  // designed for 1 Hz at 0.01 s, then three values through it
  b = SaveRecord(fl);
  EXPECT_NEAR(At<double>(b, 30), 0.0009446918700814712, 1e-15);       // b0
  EXPECT_NEAR(At<double>(b, 38), 0.0018893837401629423, 1e-15);       // b1
  EXPECT_NEAR(At<double>(b, 46), 0.0009446918700814712, 1e-15);       // b2
  EXPECT_NEAR(At<double>(b, 54), -1.9111970639540374, 1e-13);         // a1
  EXPECT_NEAR(At<double>(b, 62), 0.9149758314343632, 1e-13);          // a2
  EXPECT_EQ(At<double>(b, 230), 0.0);                                 // x1: the last input
  EXPECT_EQ(At<double>(b, 246), At<double>(b, 246));
  EXPECT_NE(At<double>(b, 246), 0.0);                                 // y1
  EXPECT_EQ(At<double>(b, 246), static_cast<double>(static_cast<float>(At<double>(b, 246))));  // float32 precision
}

TEST_F(SigBlocks, EveryRecordComesBackAsItWasWritten) {
  for (LONG type = 5000; type <= 5009; ++type) {
    int node = Add(type);
    if (type == 5003) Set(node, "PkFFTScalVal", "0.5");
    if (type == 5004) Out(node, {Packet({1, -1, 0.5f})});
    Bytes first = SaveRecord(node);
    LONG readTo = -1;
    ACQBLOCK restored = Restore(type, first, &readTo);
    ASSERT_NE(restored, 0) << type;
    EXPECT_EQ(readTo, static_cast<LONG>(first.size())) << type;
    // Write the restored block's record through its handle.
    testutil::TempDir dir;
    HFILE f = _lcreat((dir.path() + "/r.bin").c_str(), 0);
    plugin_->SaveParameters(nullptr, type, restored, f);
    LONG size = _llseek(f, 0, FILE_END);
    Bytes again(static_cast<size_t>(size));
    _llseek(f, 0, FILE_BEGIN);
    if (size > 0) _lread(f, again.data(), static_cast<UINT>(size));
    _lclose(f);
    EXPECT_EQ(again, first) << type;
    plugin_->DestroyBlock(nullptr, type, restored);
  }
  EXPECT_EQ(plugin_->RestoreParameters(nullptr, 5010, 0, HFILE_ERROR), 0);
  EXPECT_EQ(plugin_->RestoreParameters(nullptr, 4999, 0, HFILE_ERROR), 0);
}

TEST_F(SigBlocks, OlderSpectrumAndStatisticsRecordsAreRead) {
  auto put = [](Bytes& b, auto v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + sizeof v);
  };
  // Version 105: function, flags (bit 0 is scale to maximum), scale value.
  Bytes v105;
  put(v105, DWORD(8));
  put(v105, DWORD(105));
  put(v105, SHORT(271));
  put(v105, SHORT(0x0102));
  put(v105, 250.0f);
  LONG readTo = 0;
  ACQBLOCK s = Restore(5003, v105, &readTo);
  EXPECT_EQ(readTo, 16);
  testutil::TempDir dir;
  auto save = [&](LONG type, ACQBLOCK h) {
    HFILE f = _lcreat((dir.path() + "/r.bin").c_str(), 0);
    plugin_->SaveParameters(nullptr, type, h, f);
    LONG size = _llseek(f, 0, FILE_END);
    Bytes out(static_cast<size_t>(size));
    _llseek(f, 0, FILE_BEGIN);
    _lread(f, out.data(), static_cast<UINT>(size));
    _lclose(f);
    return out;
  };
  Bytes now = save(5003, s);
  EXPECT_EQ(At<DWORD>(now, 4), 401u);
  EXPECT_EQ(At<SHORT>(now, 8), 271);
  EXPECT_EQ(At<SHORT>(now, 10), 0);  // bit 0 of 0x0102
  EXPECT_EQ(At<float>(now, 44), 250.0f);
  plugin_->DestroyBlock(nullptr, 5003, s);

  // Version 400: 30 reserved bytes before the scale value.
  Bytes v400;
  put(v400, DWORD(38));
  put(v400, DWORD(400));
  put(v400, SHORT(272));
  put(v400, SHORT(1));
  v400.insert(v400.end(), 30, 0xAB);
  put(v400, 12.5f);
  s = Restore(5003, v400, &readTo);
  EXPECT_EQ(readTo, 46);
  now = save(5003, s);
  EXPECT_EQ(At<SHORT>(now, 8), 272);
  EXPECT_EQ(At<SHORT>(now, 10), 1);
  EXPECT_EQ(At<float>(now, 44), 12.5f);
  EXPECT_EQ(now[12], 0);  // the reserved bytes of the older layout are not taken
  plugin_->DestroyBlock(nullptr, 5003, s);

  // Statistics of version 400 carry two more payload bytes, skipped.
  Bytes st;
  put(st, DWORD(32));
  put(st, DWORD(400));
  put(st, WORD(1185));
  put(st, DWORD(7));
  put(st, DWORD(7));
  put(st, 42.0f);
  put(st, DWORD(7));
  put(st, WORD(0xFFFF));
  put(st, DWORD(0x12345678));  // the next record
  ACQBLOCK t = Restore(5005, st, &readTo);
  EXPECT_EQ(readTo, 28);
  now = save(5005, t);
  EXPECT_EQ(At<WORD>(now, 8), 1185);
  EXPECT_EQ(At<float>(now, 18), 42.0f);
  EXPECT_EQ(At<DWORD>(now, 10), 0u);  // reserved words are written as zero
  plugin_->DestroyBlock(nullptr, 5005, t);

  // A record cut short keeps the defaults of what it lacks.
  Bytes cut;
  put(cut, DWORD(2));
  put(cut, DWORD(401));
  put(cut, BYTE(7));
  ACQBLOCK a = Restore(5000, cut);
  EXPECT_EQ(At<SHORT>(save(5000, a), 8), 290);
  plugin_->DestroyBlock(nullptr, 5000, a);
}

// ---------------------------------------------------------------------------

TEST_F(SigBlocks, ControlWordsSetTheBlocksFunction) {
  int arith = Add(5000), math = Add(5001), win = Add(5002), spec = Add(5003), stat = Add(5005);
  Control(arith, "funktion", "exp");
  EXPECT_EQ(Get(arith, "PkArithFunction"), "5");  // 294, "E1 Exp E2"
  Control(math, "FUNKTION", "Exp");
  EXPECT_EQ(Get(math, "PkMathFunction"), "5");  // 304
  Control(win, "Typ", "Rechteck");
  EXPECT_EQ(Get(win, "PkWinFunction"), "1");  // 252
  Control(win, "Typ", "dreieck");
  EXPECT_EQ(Get(win, "PkWinFunction"), "2");  // 253
  Control(math, "Typ", "Rechteck");
  EXPECT_EQ(Get(math, "PkMathFunction"), "-49");  // 250 stored as it is
  Control(spec, "Funktion", "Cepstrum");
  EXPECT_EQ(Get(spec, "PkFFTFunction"), "4");
  Control(stat, "Funktion\n", "Varianz\r\n");  // a line end ends the word
  EXPECT_EQ(Get(stat, "PkStatFunction"), "3");
  Control(stat, "Anzahl", "5");  // a keyword no block acts on
  EXPECT_EQ(Get(stat, "PkStatFunction"), "3");
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
}

TEST_F(SigBlocks, UnknownControlWordsShowTheSyntaxBoxAndChangeNothing) {
  int arith = Add(5000);
  Control(arith, "Funk tion", "Exp");
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "Steuerdatei : Syntax-Fehler <Funk tion>");
  EXPECT_EQ(hostsim::MessageBoxes()[0].caption, "Fehler");
  EXPECT_EQ(hostsim::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
  Control(arith, "Funktion", "Quadratwurzel");
  ASSERT_EQ(hostsim::MessageBoxes().size(), 2u);
  EXPECT_EQ(hostsim::MessageBoxes()[1].text, "Steuerdatei : Syntax-Fehler <Quadratwurzel>");
  EXPECT_EQ(Get(arith, "PkArithFunction"), "1");
  // A keyword field the host filled to its end: the word is cut to its field.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 68);
  auto* b = static_cast<char*>(GlobalLock(h));
  std::memset(b + 4, 'K', 64);
  GlobalUnlock(h);
  EXPECT_EQ(control_(0, 5000, h, Handle(arith)), -1);
  GlobalFree(h);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 3u);
  EXPECT_EQ(hostsim::MessageBoxes()[2].text, "Steuerdatei : Syntax-Fehler <" + std::string(63, 'K') + ">");
  // Without a block nothing is set, and an umlaut does not end a word.
  Control(-1, "Funktion", "Exp");
  Control(arith, "Funktion\xfc", "Exp");
  EXPECT_EQ(hostsim::MessageBoxes().back().text, "Steuerdatei : Syntax-Fehler <Funktion\xc3\xbc>");
}

TEST_F(SigBlocks, FilterControlWordsTakeNumbersAndResponses) {
  int f = Add(5004);
  Control(f, "Guete", "2.5");
  EXPECT_EQ(Get(f, "PkFltrQFactor"), "2.5");
  Control(f, "Guete", "0");  // no filter has a quality factor of 0
  EXPECT_EQ(Get(f, "PkFltrQFactor"), "2.5");
  Control(f, "Filterordnung", "6");
  EXPECT_EQ(Get(f, "PkFltrOrder"), "6");
  for (const char* refused : {"12", "5", "0", "acht"}) {
    Control(f, "Filterordnung", refused);
    EXPECT_EQ(Get(f, "PkFltrOrder"), "6") << refused;
  }
  Control(f, "Frequenzgang", "Bandpass");
  EXPECT_EQ(Get(f, "PkFltrType"), "3");
  Control(f, "Charakteristik", "Tschebyscheff");
  EXPECT_EQ(Get(f, "PkFltrFunction"), "3");
}

TEST_F(SigBlocks, NamedParametersOfEveryClass) {
  const std::pair<LONG, std::vector<std::pair<std::string, WORD>>> classes[] = {
      {5000, {{"PkArithFunction", 32}}},
      {5001, {{"PkMathFunction", 32}}},
      {5002, {{"PkWinFunction", 32}}},
      {5003, {{"PkFFTFunction", 32}, {"PkFFTScalMax", 32}, {"PkFFTScalVal", 16}}},
      {5004, {{"PkFltrType", 32}, {"PkFltrFunction", 32}, {"PkFltrFrequency", 16}, {"PkFltrQFactor", 16}, {"PkFltrOrder", 32}}},
      {5005, {{"PkStatFunction", 32}}},
      {5006, {}},
      {5009, {}},
  };
  for (const auto& [type, params] : classes) {
    std::vector<TAcqParamDesc> d = diagram_->DescribeParameters(Add(type));
    ASSERT_EQ(d.size(), params.size()) << type;
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i].szName, params[i].first);
      EXPECT_EQ(WORD(d[i].nType), params[i].second);
    }
  }
}

TEST_F(SigBlocks, NamedParametersKeepTheirRanges) {
  int a = Add(5000), f = Add(5004), s = Add(5003), st = Add(5005);
  struct Case {
    int node;
    const char* name;
    const char* set;
    const char* get;
  };
  const Case cases[] = {
      {a, "PkArithFunction", "6", "1"},  // outside 1..5: ignored
      {a, "pkarithfunction", "4", "4"},
      {a, "PkArithFunction", "65538", "2"},  // the low 16 bits
      {a, "PkArithFunction", "0", "2"},
      {f, "PkFltrOrder", "12", "2"},
      {f, "PkFltrOrder", "7", "2"},  // no prototype row for odd orders
      {f, "PkFltrOrder", "10", "10"},
      {f, "PkFltrType", "4", "4"},
      {f, "PkFltrType", "5", "4"},
      {f, "PkFltrFunction", "0", "1"},
      {f, "PkFltrFrequency", "-3.5", "1"},  // no filter below 0 Hz: refused
      {f, "PkFltrQFactor", "0", "10"},
      {f, "PkFltrQFactor", "0.7", "0.69999999999999996"},
      {s, "PkFFTScalVal", "0.1", "0.10000000149011612"},  // kept as float32
      {s, "PkFFTScalMax", "0", "0"},
      {st, "PkStatFunction", "15", "15"},
      {st, "PkStatFunction", "16", "15"},
  };
  for (const Case& c : cases) {
    Set(c.node, c.name, c.set);
    EXPECT_EQ(Get(c.node, c.name), c.get) << c.name << " " << c.set;
  }
}

}  // namespace
