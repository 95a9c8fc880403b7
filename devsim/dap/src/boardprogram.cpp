// The simulated board's program runner: input entries sampled from the
// board's signals, copy and routing tasks between pipes.
#include "boardprogram.h"

#include <devsim/dapboard.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace devsim {

namespace {

constexpr size_t kScansPerStep = 64;
constexpr size_t kMostPipeWords = size_t{1} << 20;  // a pipe nobody reads keeps its newest words

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

int Depth(const std::string& s) {
  int d = 0;
  for (char c : s) d += c == '(' ? 1 : c == ')' ? -1 : 0;
  return d;
}

// The entries of an input channel pipe: "IP3" is entry 3, "IP(0,1,2)"
// the entries in that order, one value of each per scan; none for any
// other name.
std::vector<size_t> InputEntries(const std::string& name) {
  std::vector<size_t> out;
  if (name.size() < 3 || name.compare(0, 2, "IP") != 0) return out;
  std::string rest = name.substr(2);
  if (!rest.empty() && rest.front() == '(' && rest.back() == ')') rest = rest.substr(1, rest.size() - 2);
  size_t i = 0;
  while (i < rest.size()) {
    size_t comma = rest.find(',', i);
    std::string n = Trim(rest.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return {};
    out.push_back(static_cast<size_t>(std::strtoul(n.c_str(), nullptr, 10)));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  return out;
}

// The word of the ±5 V converter for a voltage.
uint16_t Converted(double volts) {
  const double w = std::floor(volts * (65536.0 / 10.0) + 0.5);
  return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(w, -32768.0, 32767.0)));
}

}  // namespace

void BoardProgram::Clear() {
  pending_.clear();
  section_ = Section::None;
  entries_.clear();
  entryTimeUs_ = 0;
  count_ = 0;
  sampled_ = 0;
  tasks_.clear();
  widths_.clear();
  pipes_.clear();
}

void BoardProgram::Note(const std::string& what) {
  if (noted_.insert(what).second) log_.push_back(what + " ignored");
}

void BoardProgram::Line(const std::string& raw) {
  pending_ += raw;
  if (Depth(pending_) > 0) {
    pending_ += ' ';
    return;  // a list that goes on in the next line
  }
  const std::string line = Upper(Trim(pending_));
  pending_.clear();
  if (line.empty()) return;
  const std::vector<std::string> words = Words(line);
  size_t cut = line.find_first_of(" \t(=");
  const std::string keyword = line.substr(0, cut);
  if (keyword == "IDEF") {
    section_ = Section::Input;
    entries_.assign(words.size() > 2 ? std::strtoul(words[2].c_str(), nullptr, 10) % 1024 : 0, Entry{});
    entryTimeUs_ = 0;
    count_ = 0;
  } else if (keyword == "PDEF") {
    section_ = Section::Process;
  } else if (keyword == "ODEF") {
    section_ = Section::Output;
    Note("ODEF");
  } else if (keyword == "END") {
    section_ = Section::None;
  } else if (section_ == Section::Input) {
    InputLine(words);
  } else if (section_ == Section::Process) {
    ProcessLine(keyword, cut == std::string::npos ? std::string() : line.substr(cut));
  } else if (section_ == Section::None && keyword == "PIPE" && words.size() >= 2) {
    widths_[words[1]] = std::find(words.begin() + 2, words.end(), "LONG") != words.end() ? 2 : 1;
  } else if (section_ == Section::None) {
    static const std::set<std::string> kAnswered = {"HELLO", "SDISPLAY", "DISPLAY", "RESET", "START", "STOP"};
    if (kAnswered.count(keyword) == 0) Note(keyword);
  }
}

void BoardProgram::InputLine(const std::vector<std::string>& w) {
  if (w.empty()) return;
  if (w[0] == "TIME" && w.size() >= 2) {
    const double t = std::strtod(w[1].c_str(), nullptr);
    entryTimeUs_ = std::isfinite(t) && t > 0 ? t : 0;
    return;
  }
  if (w[0] == "COUNT" && w.size() >= 2) {
    count_ = std::strtoull(w[1].c_str(), nullptr, 10);
    return;
  }
  if (w[0] != "SET" || w.size() < 3) {
    Note(w[0].substr(0, w[0].find('(')));
    return;
  }
  const std::vector<size_t> at = InputEntries(w[1]);
  if (at.size() != 1 || at[0] >= 1024) {
    Note("SET " + w[1]);
    return;
  }
  if (at[0] >= entries_.size()) entries_.resize(at[0] + 1);
  Entry e;
  const std::string& source = w[2];
  const bool number = source.size() >= 2 && source.find_first_not_of("0123456789", 1) == std::string::npos;
  if ((source[0] == 'S' || source[0] == 'D' || source[0] == 'B') && number) {
    e.kind = source[0];
    e.channel = std::atoi(source.c_str() + 1);
  } else if (source == "G") {
    e.kind = 'G';
  } else {
    Note("SET " + source);  // counters, quadrature groups and the like read nothing here
  }
  if (e.kind != 'B' && w.size() >= 4) {
    const double g = std::strtod(w[3].c_str(), nullptr);
    e.gain = std::isfinite(g) && g > 0 ? g : 1;
  }
  entries_[at[0]] = e;
}

void BoardProgram::ProcessLine(const std::string& keyword, const std::string& rest) {
  static const std::set<std::string> kRuns = {"COPY", "MERGE", "MERGEF", "NMERGE", "SEPARATE", "SEPARATEF"};
  const std::string after = Trim(rest);
  if (kRuns.count(keyword) == 0 || after.empty() || after.front() != '(' || after.back() != ')') {
    Note(!after.empty() && after.front() == '=' ? "assignment" : keyword);
    return;
  }
  Task t;
  t.keyword = keyword;
  const std::string inner = after.substr(1, after.size() - 2);
  int depth = 0;
  std::string arg;
  for (char c : inner) {
    if (c == ',' && depth == 0) {
      t.args.push_back(Trim(arg));
      arg.clear();
      continue;
    }
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    arg += c;
  }
  t.args.push_back(Trim(arg));
  t.args.erase(std::remove(t.args.begin(), t.args.end(), std::string()), t.args.end());
  if (t.args.size() >= 2) tasks_.push_back(std::move(t));
}

int BoardProgram::Width(const std::string& pipe) const {
  auto it = widths_.find(pipe);
  return it == widths_.end() ? 1 : it->second;
}

std::deque<uint16_t>& BoardProgram::Queue(Task& t, size_t arg) {
  const std::string& name = t.args[arg];
  if (!InputEntries(name).empty()) return t.own[arg];
  std::deque<uint16_t>& q = pipes_[name];
  if (name == "$BININ" && binIn_ != nullptr) {
    for (; *binInRead_ + 2 <= binIn_->size(); *binInRead_ += 2)
      q.push_back(static_cast<uint16_t>(static_cast<unsigned char>((*binIn_)[*binInRead_]) |
                                        static_cast<unsigned char>((*binIn_)[*binInRead_ + 1]) << 8));
  }
  return q;
}

void BoardProgram::Put(const std::string& pipe, std::deque<uint16_t>& from, size_t words, std::deque<char>& binOut) {
  words = std::min(words, from.size());
  if (pipe == "$BINOUT") {
    for (size_t i = 0; i < words; ++i) {
      binOut.push_back(static_cast<char>(from[i] & 0xFF));
      binOut.push_back(static_cast<char>(from[i] >> 8));
    }
  } else {
    std::deque<uint16_t>& to = pipes_[pipe];
    to.insert(to.end(), from.begin(), from.begin() + static_cast<long>(words));
    if (to.size() > kMostPipeWords) to.erase(to.begin(), to.begin() + static_cast<long>(to.size() - kMostPipeWords));
  }
  from.erase(from.begin(), from.begin() + static_cast<long>(words));
}

// Moves what the task's inputs hold; false when nothing moved.
bool BoardProgram::Run(Task& t, std::deque<char>& binOut) {
  const std::string& k = t.keyword;
  const size_t n = t.args.size();
  bool moved = false;
  if (k == "COPY" || (k == "MERGE" && n == 2)) {
    std::deque<uint16_t>& in = Queue(t, 0);
    const size_t w = static_cast<size_t>(Width(t.args[0]));
    const size_t whole = in.size() - in.size() % w;
    if (whole == 0) return false;
    for (size_t j = 1; j + 1 < n; ++j) {
      std::deque<uint16_t> copy(in.begin(), in.begin() + static_cast<long>(whole));
      Put(t.args[j], copy, whole, binOut);
    }
    Put(t.args[n - 1], in, whole, binOut);
    return true;
  }
  if (k == "MERGE" || k == "NMERGE") {
    // Rounds of one value (NMERGE: the given count of values) of every input.
    const size_t step = k == "NMERGE" ? 2 : 1;
    for (;;) {
      for (size_t i = k == "NMERGE" ? 1 : 0; i + 1 < n; i += step) {
        const size_t values = k == "NMERGE" ? std::max<size_t>(std::strtoul(t.args[i - 1].c_str(), nullptr, 10), 1) : 1;
        if (Queue(t, i).size() < values * static_cast<size_t>(Width(t.args[i]))) return moved;
      }
      for (size_t i = k == "NMERGE" ? 1 : 0; i + 1 < n; i += step) {
        const size_t values = k == "NMERGE" ? std::max<size_t>(std::strtoul(t.args[i - 1].c_str(), nullptr, 10), 1) : 1;
        Put(t.args[n - 1], Queue(t, i), values * static_cast<size_t>(Width(t.args[i])), binOut);
      }
      moved = true;
    }
  }
  if (k == "MERGEF") {
    // Each value behind the number of its input.
    for (bool any = true; any;) {
      any = false;
      for (size_t i = 0; i + 1 < n; ++i) {
        std::deque<uint16_t>& in = Queue(t, i);
        const size_t w = static_cast<size_t>(Width(t.args[i]));
        if (in.size() < w) continue;
        std::deque<uint16_t> channel{static_cast<uint16_t>(i)};
        Put(t.args[n - 1], channel, 1, binOut);
        Put(t.args[n - 1], in, w, binOut);
        any = moved = true;
      }
    }
    return moved;
  }
  // SEPARATE deals the values to the outputs in turn; SEPARATEF reads the
  // number of the output before each value.
  std::deque<uint16_t>& in = Queue(t, 0);
  const size_t outputs = n - 1;
  for (;;) {
    size_t to = t.turn, skip = 0;
    if (k == "SEPARATEF") {
      if (in.empty()) return moved;
      to = in.front();
      skip = 1;
    }
    const size_t w = to < outputs ? static_cast<size_t>(Width(t.args[1 + to])) : 1;
    if (in.size() < skip + w) return moved;
    in.erase(in.begin(), in.begin() + static_cast<long>(skip));
    if (to < outputs) {
      Put(t.args[1 + to], in, w, binOut);
    } else {
      in.erase(in.begin(), in.begin() + static_cast<long>(w));  // no such output: the value is dropped
    }
    if (k == "SEPARATE") t.turn = (t.turn + 1) % outputs;
    moved = true;
  }
}

uint16_t BoardProgram::Sample(size_t entry, uint64_t index) const {
  const Entry& e = entries_[entry];
  const double seconds = static_cast<double>(index) * entryTimeUs_ * 1e-6;
  switch (e.kind) {
    case 'S': case 'D': return Converted(DapSimSignal(e.channel, seconds) * e.gain);
    case 'B': return static_cast<uint16_t>(index / entries_.size());
    default: return Converted(0);
  }
}

void BoardProgram::Produce(std::deque<char>& binOut, size_t want, const std::string& binIn, size_t& binInRead) {
  binIn_ = &binIn;
  binInRead_ = &binInRead;
  const size_t n = entries_.size();
  for (int step = 0; step < 64 && binOut.size() < want; ++step) {
    size_t scans = 0;
    if (n > 0 && entryTimeUs_ > 0) {
      // A count ends the sampling after that many entries (in whole scans).
      const uint64_t left = count_ > sampled_ ? (count_ - sampled_ + n - 1) / n : 0;
      scans = count_ == 0 ? kScansPerStep : static_cast<size_t>(std::min<uint64_t>(kScansPerStep, left));
    }
    for (Task& t : tasks_) {
      for (size_t a = 0; a < t.args.size(); ++a) {
        const std::vector<size_t> at = InputEntries(t.args[a]);
        if (at.empty()) continue;
        std::deque<uint16_t>& q = t.own[a];
        for (size_t s = 0; s < scans; ++s) {
          const uint64_t scan = sampled_ / n + s;
          for (size_t e : at)
            if (e < n) q.push_back(Sample(e, scan * n + e));
        }
      }
    }
    sampled_ += scans * n;
    bool moved = false;
    for (Task& t : tasks_) moved = Run(t, binOut) || moved;
    if (scans == 0 && !moved) break;
  }
}

}  // namespace devsim
