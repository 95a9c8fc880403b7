// The values a named parameter takes, tried through lRemoteControl: a set
// and the read-back the host does anyway (Diagram::SetParameter), the
// block's own value put back at the end.
#include <hostsim/paramvalues.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace hostsim {

namespace {

// Six significant digits for the texts a person reads. The C numeric locale keeps the decimal
// separator a point whatever locale the process has set. NumberLimit also reads this text back to
// get the rounded limit it tries on the block.
std::string Text(double v) {
  char buffer[40];
  _snprintf_l(buffer, sizeof buffer, "%.6g", _get_c_numeric_locale(), v);
  return buffer;
}

// Seventeen significant digits are enough for a double to read back as the same double, so the
// block is asked about the very number the halving computed. With six digits two close middles
// could become one text. The price is longer text: 0.1 is sent as 0.10000000000000001.
std::string Exact(double v) {
  char buffer[40];
  _snprintf_l(buffer, sizeof buffer, "%.17g", _get_c_numeric_locale(), v);
  return buffer;
}

// One parameter of one block under trial; every answer is kept, as a block
// answers the same value the same way.
class Trial {
 public:
  // The caller reads the current value before it makes a trial, since that text is what the
  // destructor puts back.
  Trial(Diagram& d, int node, std::string name, std::string current)
      : d_(d), node_(node), name_(std::move(name)), current_(std::move(current)) {}
  // Answers are kept by the text sent, not by the number it stands for. A text already tried does
  // not reach the block again, which lets the search functions below repeat a question freely.
  bool Takes(const std::string& value) {
    auto known = answers_.find(value);
    if (known != answers_.end()) return known->second;
    bool refused = false;
    bool took = d_.SetParameter(node_, name_, value, nullptr, &refused);
    // Stays true once some other value was taken, even if the current value is tried again later;
    // the end of the trial then sets the block once more.
    changed_ = changed_ || (took && value != current_);
    answers_[value] = took;
    return took;
  }
  // The block's own value back once the trial is over.
  ~Trial() {
    if (changed_) d_.SetParameter(node_, name_, current_, nullptr, nullptr);
  }
  bool TakesInt(int64_t v) { return Takes(std::to_string(v)); }
  bool TakesNumber(double v) { return Takes(Exact(v)); }

 private:
  Diagram& d_;
  int node_;
  std::string name_, current_;
  std::map<std::string, bool> answers_;
  bool changed_ = false;
};

struct Interval {
  int64_t from, to;
};

// The last value of [taken, refused) (or (refused, taken] going down) that
// the block takes, found by halving: the values between are taken up to
// one limit.
int64_t IntLimit(Trial& t, int64_t taken, int64_t refused) {
  // The search is done when taken and refused are neighbours. With 260 taken, 512 refused and a
  // limit of 300 the middles are 386, 323, 291, 307, 299, 303, 301 and 300, and 300 is returned.
  // The division rounds toward taken, so going down works alike, and in 64 bits the difference of
  // two int32 values cannot overflow.
  while (taken - refused > 1 || refused - taken > 1) {
    int64_t middle = taken + (refused - taken) / 2;
    (t.TakesInt(middle) ? taken : refused) = middle;
  }
  return taken;
}

std::string IntervalText(const Interval& r) {
  // A single value is tested first, so that INT32_MAX alone is named as a number and not as "and
  // above". An end at the int32 limits is the end of what was tried, hence the open wording.
  if (r.from == r.to) return std::to_string(r.from);
  if (r.to == INT32_MAX) return std::to_string(r.from) + " and above";
  if (r.from == INT32_MIN) return std::to_string(r.to) + " and below";
  return std::to_string(r.from) + " to " + std::to_string(r.to);
}

std::string IntervalsText(const std::vector<Interval>& found, bool yesNo) {
  // Empty means that the block took none of the tries.
  if (found.empty()) return "no value tried";
  if (found.size() == 1 && found[0].from == INT32_MIN && found[0].to == INT32_MAX) return "any integer";
  // Two neighbours read as two values ("0 or 1"), not as a range.
  std::vector<Interval> runs;
  for (const Interval& r : found) {
    if (r.to == r.from + 1) {
      runs.push_back({r.from, r.from});
      runs.push_back({r.to, r.to});
    } else {
      runs.push_back(r);
    }
  }
  // Works on the split runs: an interval 0 to 1 has become 0 and 1 by now. A yes/no parameter that
  // takes anything else is described like an integer.
  if (yesNo && runs.size() == 2 && runs[0].from == 0 && runs[0].to == 0 && runs[1].from == 1 && runs[1].to == 1) {
    return "0 (no) or 1 (yes)";
  }
  const size_t shown = std::min<size_t>(runs.size(), 12);
  std::string out;
  for (size_t i = 0; i < shown; ++i) {
    // The "or" belongs before the last run of all. When the list is cut it does not appear: of 15
    // runs 12 are listed with commas, followed by "and 3 more".
    if (i > 0) out += i + 1 == runs.size() ? " or " : ", ";
    out += IntervalText(runs[i]);
  }
  if (shown < runs.size()) out += " and " + std::to_string(runs.size() - shown) + " more";
  return out;
}

std::string IntegersTaken(Trial& t, bool yesNo) {
  // The tries must end up ascending, because runs are formed from neighbours in this list. Small
  // values are tried one by one, larger ones by powers of two; the negative powers are collected
  // from -8 downward and so inserted in reverse.
  std::vector<int64_t> tries;
  for (int64_t v = -4; v <= 260; ++v) tries.push_back(v);
  for (int bit = 9; bit < 31; ++bit) tries.push_back(int64_t{1} << bit);
  tries.push_back(INT32_MAX);
  std::vector<int64_t> below;
  for (int bit = 3; bit < 31; ++bit) below.push_back(-(int64_t{1} << bit));
  below.push_back(INT32_MIN);
  tries.insert(tries.begin(), below.rbegin(), below.rend());
  std::vector<bool> took;
  for (int64_t v : tries) took.push_back(t.TakesInt(v));
  std::vector<Interval> runs;
  for (size_t i = 0; i < tries.size(); ++i) {
    if (!took[i]) continue;
    size_t j = i;
    while (j + 1 < tries.size() && took[j + 1]) ++j;
    Interval r{tries[i], tries[j]};
    // The try before a run was refused, or it would belong to the run, so the true limit lies
    // between the two. The same holds after the run's end. At the ends of the list there is no
    // refused neighbour and the tried value stands.
    if (i > 0) r.from = IntLimit(t, tries[i], tries[i - 1]);
    if (j + 1 < tries.size()) r.to = IntLimit(t, tries[j], tries[j + 1]);
    runs.push_back(r);
    i = j;
  }
  return IntervalsText(runs, yesNo);
}

// The limit between a taken and a refused number, named with six digits:
// "from X" / "up to X" when the block takes X itself, else "above X" /
// "below X".
std::string NumberLimit(Trial& t, double taken, double refused, bool lower) {
  // Halves until no double lies between the two. A limit at zero would need far more steps, as
  // doubles grow ever finer there, so the count is capped: from 0.001 taken and 0 refused, 200
  // halvings reach about 6e-64.
  for (int i = 0; i < 200 && taken != refused; ++i) {
    double middle = taken + (refused - taken) / 2;
    if (middle == taken || middle == refused) break;
    (t.TakesNumber(middle) ? taken : refused) = middle;
  }
  // What is left near zero is named 0. Elsewhere rounding may step over the limit: a block that
  // takes numbers below 10 leaves 9.9999999999999982, which is named 10. Asking the block about
  // the named value then decides between "up to" and "below".
  double named = std::fabs(taken) < 1e-9 ? 0.0 : std::strtod(Text(taken).c_str(), nullptr);
  const bool takesNamed = t.TakesNumber(named);
  if (lower) return (takesNamed ? "from " : "above ") + Text(named);
  return (takesNamed ? "up to " : "below ") + Text(named);
}

std::string NumbersTaken(Trial& t) {
  const std::vector<double> tries = {-1e12, -1e9, -1e6, -1e4, -1000, -100, -10, -1, -0.5, -0.001, 0,
                                     0.001, 0.5,  1,    10,   100,   1000, 1e4, 1e6, 1e9, 1e12};
  std::vector<std::string> runs;
  for (size_t i = 0; i < tries.size(); ++i) {
    if (!t.TakesNumber(tries[i])) continue;
    size_t j = i;
    while (j + 1 < tries.size() && t.TakesNumber(tries[j + 1])) ++j;
    // An empty text marks an end of the list that was taken, so no limit was found on that side. A
    // run open on both sides covers the whole list.
    std::string low = i == 0 ? "" : NumberLimit(t, tries[i], tries[i - 1], true);
    std::string high = j + 1 == tries.size() ? "" : NumberLimit(t, tries[j], tries[j + 1], false);
    if (low.empty() && high.empty()) return "any number";
    runs.push_back(low.empty() ? high : high.empty() ? low : low + " and " + high);
    i = j;
  }
  if (runs.empty()) return "no value tried";
  std::string out;
  for (size_t i = 0; i < runs.size(); ++i) out += (i == 0 ? "" : i + 1 == runs.size() ? " or " : ", ") + runs[i];
  return out;
}

const struct {
  WORD type;
  const char* name;
} kTypeNames[] = {{eACQTYPEDOUBLE, "number"}, {eACQTYPEINT, "integer"}, {eACQTYPEBOOL, "yes/no"},
                  {eACQTYPETEXT, "text"}};

}  // namespace

ParamValues DescribeParamValues(Diagram& diagram, int node, const TAcqParamDesc& desc) {
  ParamValues p;
  p.name = std::string(desc.szName, strnlen(desc.szName, sizeof desc.szName));
  p.type = desc.nType;
  // The fallback for a type that the table does not list, replaced below when it does.
  p.typeName = "type " + std::to_string(desc.nType);
  for (const auto& t : kTypeNames) {
    if (t.type == desc.nType) p.typeName = t.name;
  }
  diagram.GetParameter(node, p.name, &p.current, nullptr);
  // Lives until the function returns, so the block has its own value back before the caller goes
  // on. For a text or an unknown type nothing is tried and nothing is put back.
  Trial trial(diagram, node, p.name, p.current);
  switch (desc.nType) {
    case eACQTYPEDOUBLE: p.accepted = NumbersTaken(trial); break;
    case eACQTYPEINT: p.accepted = IntegersTaken(trial, false); break;
    case eACQTYPEBOOL: p.accepted = IntegersTaken(trial, true); break;
    case eACQTYPETEXT: p.accepted = "a text of up to " + std::to_string(kAcqParamTextSize - 1) + " characters"; break;
    default: p.accepted = "nothing the host can send"; break;
  }
  return p;
}

// Names are compared without regard to case. The answer is empty when the block has no such
// parameter; otherwise each call runs a whole trial on the block.
std::string TakesText(Diagram& diagram, int node, const std::string& name) {
  for (const TAcqParamDesc& d : diagram.DescribeParameters(node)) {
    if (_stricmp(d.szName, name.c_str()) == 0) return "which takes " + DescribeParamValues(diagram, node, d).accepted;
  }
  return "";
}

}  // namespace hostsim
