// What every filter of the family does with a file whose data end before
// the values its header announces, or whose header or texts are not what
// they claim: the values that are there are kept, and the user is told in
// words (a message of the filter's module, or an error message box of a
// filter without one), so that the host reports a failed load as failed.
// One row a case: the file, the literal texts the user sees, the values
// kept per channel.
#include <host/kelplugin.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <hostsim/testdirs.h>
#include <kel_memory_limit.h>
#include <kel_shared_data.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Repro(const std::string& name) {
  return hostsim::testdirs::SourceDir() + "/../shared/repro/filters/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The first n lines of a text.
std::string FirstLines(const std::string& text, size_t n) {
  size_t at = 0;
  for (size_t i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? text : text.substr(0, at);
}

// Line n (from 0) of a text replaced.
std::string ReplaceLine(const std::string& text, size_t n, const std::string& line) {
  const std::string head = FirstLines(text, n);
  const std::string rest = text.substr(head.size());
  const size_t end = rest.find('\n');
  return head + line + (end == std::string::npos ? "" : rest.substr(end));
}

// The ISO-MME data set of three channels of 20 samples, copied into dir
// with its first channel file changed by edit; the main file's path.
std::string MmeSet(const std::string& dir, const std::function<std::string(const std::string&)>& edit) {
  const std::string from = hostsim::testdirs::SharedTestData("mme") + "/synthetic_utf8";
  if (!fs::exists(from)) return "";
  fs::copy(from, dir + "/set", fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(dir + "/set"))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  const std::string channel = dir + "/set/Channel/test.001";
  WriteAll(channel, edit(ReadAll(channel)));
  return dir + "/set/test.mme";
}

// The header lines of that channel file, before its first value.
constexpr size_t kMmeHeaderLines = 8;

// A file of the test's folder with the given bytes; its path.
std::string Written(const std::string& dir, const std::string& name, const std::string& bytes) {
  WriteAll(dir + "/" + name, bytes);
  return dir + "/" + name;
}

// An RPC III file of two header blocks with the given PTS_PER_FRAME text,
// one channel of 4 values in one group.
std::string Rpc3File(const std::string& ptsPerFrame) {
  const std::pair<const char*, std::string> records[] = {
      {"NUM_HEADER_BLOCKS", "2"}, {"CHANNELS", "1"},     {"FRAMES", "1"}, {"PTS_PER_FRAME", ptsPerFrame},
      {"PTS_PER_GROUP", "4"},     {"DELTA_T", "0.1"},   {"SCALE.CHAN_1", "1"}, {"DESC.CHAN_1", "x"},
  };
  std::string bytes;
  for (const auto& [keyword, value] : records) {
    std::string record(128, '\0');
    record.replace(0, std::strlen(keyword), keyword);
    record.replace(32, value.size(), value);
    bytes += record;
  }
  const int16_t values[] = {1, 2, 3, 4};
  bytes.append(reinterpret_cast<const char*>(values), sizeof values);
  return bytes;
}

// The lines of a DIF table: the header, then tuples of "type", "value"
// pairs; a tuple opens with the directive pair given.
std::string DifFile(const std::vector<std::vector<std::string>>& tuples) {
  std::string text = "TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0," + std::to_string(tuples.size()) +
                     "\n\"\"\nDATA\n0,0\n\"\"\n";
  for (const auto& tuple : tuples)
    for (const std::string& line : tuple) text += line + "\n";
  return text + "-1,0\nEOD\n";
}

struct Case {
  const char* name;
  const char* plugin;
  // Makes the file in the test's folder (or names a shared one); empty
  // when the shared data are missing.
  std::function<std::string(const std::string& dir)> file;
  // The texts the user sees (error and information messages, error message
  // boxes), "@" standing for the file's folder.
  std::vector<const char*> texts;
  std::vector<LONG> values;  // values kept, channel by channel
  size_t memoryLimit = 0;    // bytes the load may take beyond what is mapped; 0 without a limit
  std::vector<std::pair<const char*, const char*>> variables = {};  // plug-in variables set before the load
  const char* firstText = nullptr;  // the text of channel 1, row 1 (a text channel)
  bool bareName = false;  // the file named without its folder, from the folder it is in
};

constexpr char kDifReading[] = "Die DIF-Datei wird gelesen.";

const Case kCases[] = {
    {"Rpc3CutAtHalfItsData", "rpc3filter.so",
     [](const std::string& dir) {
       const std::string real = ReadAll(hostsim::testdirs::SharedTestData("rpc3") + "/galuszkm_test1.rsp");
       if (real.empty()) return std::string();
       // 5120 header bytes, then 2 frames of 1024 values for 5 channels.
       WriteAll(dir + "/half.rsp", real.substr(0, 5120 + (real.size() - 5120) / 2));
       return dir + "/half.rsp";
     },
     {"Die Datei @/half.rsp (4096 von 10240 Werten) endet vor den im Header angek\xc3\xbc"
     "ndigten Daten; die vorhandenen Werte sind \xc3\xbc"
     "bernommen."},
     {2048, 2048, 2048, 0, 0, 0}},
    {"NcodeSeriesCut", "ncodeimport.so", [](const std::string&) { return Repro("ncode_series_cut.DAC"); },
     {"Die Datei @/ncode_series_cut.DAC (86 von 300 Werten) endet vor den im Header angek\xc3\xbc"
     "ndigten Daten; die vorhandenen Werte sind \xc3\xbc"
     "bernommen."},
     {86, 86}},
    {"NcodeSpectrumCut", "ncodeimport.so", [](const std::string&) { return Repro("ncode_psd_cut.psd"); },
     {"Die Datei @/ncode_psd_cut.psd (436 von 1000 Werten) endet vor den im Header angek\xc3\xbc"
     "ndigten Daten; die vorhandenen Werte sind \xc3\xbc"
     "bernommen."},
     {436, 436}},
    {"NcodeTenOfFifty", "ncodeimport.so", [](const std::string&) { return Repro("trunc.dac"); },
     {"Die Datei @/trunc.dac (10 von 50 Werten) endet vor den im Header angek\xc3\xbc"
     "ndigten Daten; die vorhandenen Werte sind \xc3\xbc"
     "bernommen."},
     {10, 10}},
    {"MmeChannelFileCut", "mmeimport.so",
     [](const std::string& dir) {
       return MmeSet(dir, [](const std::string& t) { return FirstLines(t, kMmeHeaderLines + 6); });
     },
     {"Die Werte der Datei @/CHANNEL/test.001 (6 von 20 Werten) enden vor der im Header angek\xc3\xbc"
     "ndigten Anzahl; die Werte bis dahin sind \xc3\xbc"
     "bernommen."},
     {6, 20, 20}},
    {"MmeBlankValueLine", "mmeimport.so",
     [](const std::string& dir) {
       return MmeSet(dir, [](const std::string& t) { return ReplaceLine(t, kMmeHeaderLines + 7, ""); });
     },
     {"Die Werte der Datei @/CHANNEL/test.001 (7 von 20 Werten) enden vor der im Header angek\xc3\xbc"
     "ndigten Anzahl; die Werte bis dahin sind \xc3\xbc"
     "bernommen."},
     {7, 20, 20}},
    {"MmeTextAmongTheValues", "mmeimport.so",
     [](const std::string& dir) {
       return MmeSet(dir, [](const std::string& t) { return ReplaceLine(t, kMmeHeaderLines + 7, "n/a"); });
     },
     {"Die Datei @/CHANNEL/test.001 (Zeile 16) enth\xc3\xa4lt einen ung\xc3\xbcltigen Messwert.",
      "Die Werte der Datei @/CHANNEL/test.001 (7 von 20 Werten) enden vor der im Header angek\xc3\xbc"
      "ndigten Anzahl; die Werte bis dahin sind \xc3\xbc"
      "bernommen."},
     {7, 20, 20}},
    {"TeacSequentialMultiRateShort", "teacimport.so", [](const std::string&) { return Repro("s4.hdr"); },
     {"Die Datei s4 endet vor den im Header angek\xc3\xbc"
     "ndigten Daten."},
     {2, 2}},
    {"NcodeBinsTheFileCannotHold", "ncodeimport.so",
     [](const std::string&) { return Repro("n5-histogram-bins-1e6.cyh"); },
     {"Die Datei @/n5-histogram-bins-1e6.cyh (1 von 1000000 Werten) endet vor den im Header angek\xc3\xbc"
     "ndigten Daten; es wurde kein Kanal angelegt."},
     {},
     size_t{64} << 20},
    // Header values that are not what they claim.
    {"Rpc3CountNotAWholeNumber", "rpc3filter.so",
     [](const std::string& dir) { return Written(dir, "frame.rsp", Rpc3File("1.5")); },
     {"Die Datei @/frame.rsp (PTS_PER_FRAME 1.5) ist keine g\xc3\xbcltige RPC-III-Datei oder kann nicht gelesen "
      "werden."},
     {}},
    {"TeacCountBeyondItsRange", "teacimport.so",
     [](const std::string& dir) {
       Written(dir, "big.DAT", std::string(2000, '\1'));
       return Written(dir, "big.hdr", "NUM_SERIES 1\nRATE 10\nFILE_TYPE INTEGER\nNUM_SAMPS 1E+38\nDATA\n");
     },
     {"Der Header der Datei big (NUM_SAMPS 1E+38) enth\xc3\xa4lt eine unerwartete Zeile, ein unbekanntes "
      "Schl\xc3\xbcsselwort oder einen ung\xc3\xbcltigen Wert."},
     {}},
    {"DifDamagedRowDirective", "difimport.so",
     [](const std::string& dir) {
       return Written(dir, "bot.dif",
                      DifFile({{"-1,0", "BOT", "0,1", "V", "0,2", "V"},
                               {"-1,0", "BOU", "0,3", "V", "0,4", "V"},  // one bit of the T flipped
                               {"-1,0", "BOT", "0,5", "V", "0,6", "V"}}));
     },
     {kDifReading,
      "Die Datei @/bot.dif (Zeile 2) enth\xc3\xa4lt eine besch\xc3\xa4""digte Anweisung am Anfang einer Zeile; sie ist "
      "als Zeilenanfang (BOT) gelesen."},
     {3, 3}},
    // Texts that come through whole.
    {"DifDoubledQuoteIsOneQuote", "difimport.so",
     [](const std::string& dir) {
       return Written(dir, "quote.dif", DifFile({{"-1,0", "BOT", "1,0", "\"a \"\"q\"\" b\""}}));
     },
     {kDifReading},
     {1},
     0,
     {},
     "a \"q\" b"},
    {"DifBooleanInAnyCase", "difimport.so",
     [](const std::string& dir) {
       return Written(dir, "bool.dif",
                      DifFile({{"-1,0", "BOT", "0,true", "V"}, {"-1,0", "BOT", "0,False", "V"},
                               {"-1,0", "BOT", "0,1", "True"}}));
     },
     {kDifReading},
     {3}},
    {"DifCancelledOptionsSayWhy", "difimport.so",
     [](const std::string& dir) { return Written(dir, "cancel.dif", DifFile({{"-1,0", "BOT", "0,1", "V"}})); },
     {"Die Optionen f\xc3\xbcr die Datei @/cancel.dif wurden abgebrochen (NoDifDialog = 1); es wird nichts geladen."},
     {},
     0,
     {{"NoDifDialog", "1"}}},
    {"NcodeOtherByteOrder", "ncodeimport.so",
     [](const std::string& dir) {
       std::string bytes(512 + 16, '\0');
       bytes[127] = 4;     // the value count 4, big-endian
       bytes[191] = 2;     // version 2, big-endian
       return Written(dir, "swapped.DAC", bytes);
     },
     {"Die Datei @/swapped.DAC ist in der anderen Byte-Reihenfolge (Big-Endian) geschrieben; der Filter liest nur "
      "Dateien in Little-Endian-Reihenfolge."},
     {}},
    // Files named as they are on this system.
    {"MmeMissingChannelFileOfAFolderlessName", "mmeimport.so",
     [](const std::string& dir) {
       const std::string main = MmeSet(dir, [](const std::string& t) { return t; });
       if (!main.empty()) fs::remove(dir + "/set/Channel/test.002");
       return main;
     },
     {"Fehlende Kanaldatei(en) \xc3\xbc" "bersprungen: CHANNEL/test.002"},
     {20, 20},
     0,
     {},
     nullptr,
     true},
    {"TeacMissingHeaderFile", "teacimport.so",
     [](const std::string& dir) { return Written(dir, "headerless.DAT", std::string("\x01\x02\x7f samples\n\x05", 14)); },
     {"Die Headerdatei headerless.HDR fehlt, und die Datendatei enth\xc3\xa4lt keinen eigenen Header."},
     {}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What the user saw and the store holds after a load.
struct Outcome {
  std::vector<std::string> texts;  // error messages and error message boxes, in order
  std::vector<LONG> values;
  std::string firstText;
  bool loaded = false;
};

// The plug-in of a case by its absolute path, which holds in any folder.
std::string PluginPath(const Case& c) { return fs::absolute(hostsim::testdirs::BinDir() + "/" + c.plugin).string(); }

Outcome Load(const Case& c, const std::string& file, const std::string& plugin) {
  Outcome o;
  hostsim::Reset();
  std::string error;
  std::unique_ptr<hostsim::Plugin> p = hostsim::Plugin::Load(plugin, &error);
  if (p == nullptr) return o;
  o.loaded = true;
  for (const auto& [name, value] : c.variables) p->VariableSet(name, value);
  p->FileFct(eKelFILELOAD, file);
  for (const hostsim::Message& m : hostsim::Messages())
    if (m.kind == hostsim::MessageKind::Error || m.kind == hostsim::MessageKind::Info) o.texts.push_back(m.text);
  for (const hostsim::MessageBoxRecord& b : hostsim::MessageBoxes())
    if ((b.type & MB_ICONMASK) == MB_ICONERROR) o.texts.push_back(b.text);
  for (LONG ch = 1; ch <= hostsim::ChannelCount(); ++ch) o.values.push_back(hostsim::GetChannel(ch).count);
  if (hostsim::ChannelCount() > 0) {
    const hostsim::Channel first = hostsim::GetChannel(1);
    if (!first.texts.empty())
      for (char16_t u : first.texts[0]) o.firstText += static_cast<char>(u);  // ASCII in these rows
  }
  return o;
}

std::string Expanded(const std::string& text, const std::string& dir) {
  std::string out;
  for (char c : text) out += c == '@' ? dir : std::string(1, c);
  return out;
}

class FilterFamily : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { dir_ = hostsim::testdirs::UniqueTempDir("badfiles"); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

TEST_P(FilterFamily, SaysInWordsWhatTheFileLacksAndKeepsWhatItHolds) {
  const Case& c = GetParam();
  const std::string file = c.file(dir_);
  KEL_NEED_SHARED_DATA(!file.empty() && fs::exists(file), file.empty() ? "../shared" : file);
  const std::string folder = fs::path(file).parent_path().string();
  std::vector<std::string> texts;
  for (const char* t : c.texts) texts.push_back(Expanded(t, folder));
  if (c.bareName) {
    const std::string plugin = PluginPath(c);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const Outcome o = Load(c, fs::path(file).filename().string(), plugin);
    fs::current_path(before);
    EXPECT_EQ(o.texts, texts);
    EXPECT_EQ(o.values, c.values);
    return;
  }
  if (c.memoryLimit == 0) {
    const Outcome o = Load(c, file, PluginPath(c));
    ASSERT_TRUE(o.loaded);
    EXPECT_EQ(o.texts, texts);
    EXPECT_EQ(o.values, c.values);
    if (c.firstText != nullptr) {
      EXPECT_EQ(o.firstText, c.firstText);
    }
    return;
  }
  const int rc = kel::RunWithMemoryLimit(c.memoryLimit, [&] {
    const Outcome o = Load(c, file, PluginPath(c));
    if (!o.loaded) return 1;
    if (o.texts != texts) return 2;
    if (o.values != c.values) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0) << "1: not loaded, 2: not the message alone, 3: other values kept, above 127: the child was "
                      "killed (out of memory)";
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterFamily, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
