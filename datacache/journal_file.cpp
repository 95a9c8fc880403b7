// The journal file: 8-bit text, one item per line. A step is its begin
// marker, its records, its end marker, its record count and the file
// position of each record. Numbers are written so that they read back as
// the values they were; texts in the ANSI code page, with a backslash
// escape for backslash, line feed, carriage return and every character the
// code page cannot hold, so that a text reads back whole and unchanged.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/journal.h"
#include "datacache/stepfile.h"
#include "datacache/valuetype.h"

namespace {

void Put(std::FILE* f, std::string_view s) { std::fwrite(s.data(), 1, s.size(), f); }

template <typename T>
void PutNumber(std::FILE* f, T value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  Put(f, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

std::string Encoded(const DcText& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\\') out += "\\\\";
    else if (c == u'\n') out += "\\n";
    else if (c == u'\r') out += "\\r";
    else if (c < 0x80) out += static_cast<char>(c);
    else {
      std::u16string one(1, c);
      std::string narrow = DcNarrow(one);
      if (narrow.size() == 1 && DcWiden(narrow) == one) {
        out += narrow;
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
      }
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

DcText Decoded(std::string_view s) {
  DcText out;
  std::string run;
  auto flush = [&] {
    out += DcWiden(run);
    run.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      run += s[i];
      continue;
    }
    char e = s[i + 1];
    if (e == '\\' || e == 'n' || e == 'r') {
      run += e == '\\' ? '\\' : e == 'n' ? '\n' : '\r';
      ++i;
    } else if (e == 'u' && i + 5 < s.size()) {
      int v = 0;
      bool ok = true;
      for (size_t k = i + 2; k < i + 6; ++k) {
        int d = HexDigit(s[k]);
        ok = ok && d >= 0;
        v = v * 16 + (d < 0 ? 0 : d);
      }
      if (!ok) {
        run += s[i];
        continue;
      }
      flush();
      out += static_cast<char16_t>(v);
      i += 5;
    } else {
      run += s[i];
    }
  }
  flush();
  return out;
}

// One line of any length, without its line feed, from at most `left`
// bytes (the rest of the step: what the journal wrote, whatever the file
// holds beyond); false at the end.
bool LineRead(std::FILE* f, std::string& line, long& left) {
  line.clear();
  char buf[512];
  bool any = false;
  while (left > 0 && std::fgets(buf, static_cast<int>(std::min<long>(sizeof buf, left + 1)), f) != nullptr) {
    any = true;
    size_t n = std::strlen(buf);
    left -= static_cast<long>(n);
    if (n > 0 && buf[n - 1] == '\n') {
      line.append(buf, n - 1);
      return true;
    }
    line.append(buf, n);
  }
  return any;
}

template <typename T>
T NumberOf(std::string_view s) {
  T v{};
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  std::from_chars(s.data() + i, s.data() + s.size(), v);
  return v;
}

}  // namespace

void ToJournalDa::FileStepBegin() {
  long at = m_fileSteps.empty() ? 0 : m_fileSteps.back().end;
  std::clearerr(m_file);
  m_stepFailed = std::fseek(m_file, at, SEEK_SET) != 0;
  m_writeError = 0;
  m_stepBegin = at;
  m_offsets.clear();
  char buf[32];
  std::snprintf(buf, sizeof buf, "-BEG %8.8ld\n", static_cast<long>(m_step));
  Put(m_file, buf);
}

bool ToJournalDa::FileStepEnd() {
  char buf[48];
  std::snprintf(buf, sizeof buf, "-END %8.8ld\n%ld\n", static_cast<long>(m_step), static_cast<long>(m_offsets.size()));
  Put(m_file, buf);
  if (m_offsets.empty()) {
    // A step without records is dropped; the next one takes its number
    // and its place in the file.
    --m_step;
    std::fseek(m_file, m_stepBegin, SEEK_SET);
    return true;
  }
  for (long offset : m_offsets) {
    PutNumber(m_file, offset);
    Put(m_file, "\n");
  }
  // Every write of the step is checked: the stream keeps the error of any
  // that failed, and the flush hands the last ones to the file. A step the
  // file could not take whole is not kept; the next one takes its place.
  const bool written = std::fflush(m_file) == 0 && std::ferror(m_file) == 0 && !m_stepFailed;
  if (!written) {
    m_writeError = kDcStepWrite;
    m_offsets.clear();
    --m_step;  // as a step without records: the last step kept is the one undo takes
    return false;
  }
  FileStep step;
  step.number = m_step;
  step.begin = m_stepBegin;
  step.end = std::ftell(m_file);
  step.offsets = std::move(m_offsets);
  m_offsets.clear();
  m_fileSteps.push_back(std::move(step));
  return true;
}

void ToJournalDa::FileRecordWrite(const ToJournalRecordDa& record) {
  long at = std::ftell(m_file);
  if (at < 0) {
    m_stepFailed = true;
    return;
  }
  m_offsets.push_back(at);
  ++m_stepRecords;
  std::FILE* f = m_file;
  Put(f, Encoded(record.operation));
  Put(f, " ");
  PutNumber(f, static_cast<long>(record.params.size()));
  Put(f, "\n");
  int32_t number = 0;
  for (const ToJournalParamDa& p : record.params) {
    char head[64];
    std::snprintf(head, sizeof head, "  %ld.%ldx%ld: ", static_cast<long>(++number), static_cast<long>(p.length),
                  static_cast<long>(p.type));
    Put(f, head);
    int32_t n = p.length == 0 ? 1 : p.length;
    for (int32_t i = 0; i < n; ++i) {
      size_t k = static_cast<size_t>(i);
      switch (p.type) {
        case eTcByte: case eTcShort: case eTcLong: case eTcInt64: PutNumber(f, p.integers[k]); break;
        case eTcFloat: PutNumber(f, static_cast<float>(p.reals[k])); break;
        case eTcDouble: PutNumber(f, p.reals[k]); break;
        case eTcTime:
          PutNumber(f, p.times[k].SecondsGet());
          Put(f, ",");
          PutNumber(f, p.times[k].FractionGet());
          break;
        case eTcText: Put(f, Encoded(p.texts[k])); break;
        case eTcRef: {
          ToInstDa* x = p.instances[k];
          if (x == nullptr) {
            Put(f, "NULL");
          } else {
            Put(f, Encoded(x->EntityGet()->NameGet()));
            Put(f, ",");
            PutNumber(f, static_cast<long>(x->IdGet()));
            Put(f, ",");
            Put(f, Encoded(x->NameGet()));
          }
          break;
        }
        default: Put(f, "???"); break;
      }
      Put(f, "\n");
    }
  }
  std::fflush(f);
}

bool ToJournalDa::FileRecordRead(size_t k, ToJournalRecordDa& out) {
  if (m_file == nullptr || m_fileSteps.empty() || k >= m_fileSteps.back().offsets.size()) return false;
  if (std::fseek(m_file, m_fileSteps.back().offsets[k], SEEK_SET) != 0) return false;
  long left = m_fileSteps.back().end - m_fileSteps.back().offsets[k];
  std::string line;
  if (!LineRead(m_file, line, left)) return false;
  size_t blank = line.rfind(' ');
  out = ToJournalRecordDa();
  out.step = m_fileSteps.back().number;
  out.operation = Decoded(std::string_view(line).substr(0, blank == std::string::npos ? line.size() : blank));
  long count = blank == std::string::npos ? 0 : NumberOf<long>(std::string_view(line).substr(blank + 1));
  for (long item = 0; item < count; ++item) {
    if (!LineRead(m_file, line, left)) break;
    size_t dot = line.find('.');
    size_t x = dot == std::string::npos ? dot : line.find('x', dot);
    size_t colon = x == std::string::npos ? x : line.find(':', x);
    // A line without its markers is no parameter.
    if (colon == std::string::npos) continue;
    ToJournalParamDa p;
    p.length = NumberOf<int32_t>(std::string_view(line).substr(dot + 1, x - dot - 1));
    p.type = NumberOf<int32_t>(std::string_view(line).substr(x + 1, colon - x - 1));
    if (p.length < 0) continue;
    std::string element = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    int32_t n = p.length == 0 ? 1 : p.length;
    bool known = p.type >= eTcByte && p.type <= eTcRef;
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0 && !LineRead(m_file, element, left)) break;
      std::string_view e = element;
      switch (p.type) {
        case eTcByte: p.integers.push_back(static_cast<uint8_t>(NumberOf<int64_t>(e))); break;
        case eTcShort: p.integers.push_back(static_cast<int16_t>(NumberOf<int64_t>(e))); break;
        case eTcLong: p.integers.push_back(static_cast<int32_t>(NumberOf<int64_t>(e))); break;
        case eTcInt64: p.integers.push_back(NumberOf<int64_t>(e)); break;
        case eTcFloat: p.reals.push_back(NumberOf<float>(e)); break;
        case eTcDouble: p.reals.push_back(NumberOf<double>(e)); break;
        case eTcTime: {
          size_t comma = e.find(',');
          double seconds = NumberOf<double>(e.substr(0, comma));
          double fraction = comma == std::string_view::npos ? 0.0 : NumberOf<double>(e.substr(comma + 1));
          p.times.emplace_back(seconds, fraction);
          break;
        }
        case eTcText: p.texts.push_back(Decoded(e)); break;
        case eTcRef: {
          size_t comma = e.find(',');
          ToInstDa* inst = nullptr;
          if (comma != std::string_view::npos && m_owner != nullptr) {
            DcText entityName = Decoded(e.substr(0, comma));
            int32_t id = static_cast<int32_t>(NumberOf<long>(e.substr(comma + 1)));
            ToEntityDa* entity = entityName.empty() || entityName == u"NULL" ? nullptr : m_owner->EntityGet(entityName);
            if (entity != nullptr && id != 0) inst = entity->InstanceGetById(id);
          }
          p.instances.push_back(inst);
          break;
        }
        default: break;
      }
    }
    size_t got = p.integers.size() + p.reals.size() + p.times.size() + p.texts.size() + p.instances.size();
    if (p.length > 0) p.length = static_cast<int32_t>(got);
    if (known && got > 0) out.params.push_back(std::move(p));
  }
  return true;
}
