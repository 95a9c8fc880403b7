// The channel distributor block (type 5003): chosen channels of a packet
// copied into a new packet, the packet itself passed on unchanged; the
// choice a fixed list or the values of a control packet.
#include "distributor.h"

#include <cstring>

#include "flowblocks.h"

namespace flow {

std::string ListText(const std::vector<DWORD>& list) {
  std::string text;
  for (size_t i = 0; i < list.size();) {
    size_t j = i;
    const long long step = i + 1 < list.size() ? static_cast<long long>(list[i + 1]) - list[i] : 0;
    if (step == 1 || step == -1) {
      while (j + 1 < list.size() && static_cast<long long>(list[j + 1]) - list[j] == step) ++j;
    }
    if (!text.empty()) text += ",";
    if (j - i >= 2) {
      text += std::to_string(list[i]) + "-" + std::to_string(list[j]);
      i = j + 1;
    } else {
      text += std::to_string(list[i]);
      i += 1;
    }
  }
  return text;
}

bool ParseListText(const std::string& input, std::vector<DWORD>* list, size_t* errorAt, std::string* examined) {
  std::string t = input + ",";
  list->clear();
  if (t.size() < 2) return true;
  std::string clean;
  for (char c : t) {
    if (c == ' ') continue;
    clean += c == '.' ? ',' : c;
  }
  *examined = clean;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The characters first: digits, commas and at most one dash an item.
  if (clean.empty() || !isDigit(clean[0]) || clean[0] == '0') return *errorAt = 0, false;
  int dashes = 0;
  for (size_t i = 1; i < clean.size(); ++i) {
    const char c = clean[i], before = clean[i - 1];
    if (!isDigit(c) && c != ',' && c != '-') return *errorAt = i, false;
    if ((before == ',' || before == '-') && !isDigit(c)) return *errorAt = i, false;
    if (c == '-' && ++dashes > 1) return *errorAt = i, false;
    if (c == ',') dashes = 0;
  }
  // Then the items; numbers and lists are bounded.
  size_t at = 0;
  while (at < clean.size()) {
    const size_t comma = clean.find(',', at);
    const std::string item = clean.substr(at, comma - at);
    const size_t dash = item.find('-');
    auto number = [&](const std::string& digits, size_t offset, DWORD* out) {
      unsigned long long v = 0;
      for (char c : digits) {
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > kLargestChannel) return *errorAt = at + offset, false;
      }
      *out = static_cast<DWORD>(v);
      return true;
    };
    DWORD a = 0, b = 0;
    if (!number(item.substr(0, dash), 0, &a)) return false;
    b = a;
    if (dash != std::string::npos && !number(item.substr(dash + 1), dash + 1, &b)) return false;
    const long long step = b >= a ? 1 : -1;
    for (long long v = a;; v += step) {
      if (list->size() >= kMostListEntries) return *errorAt = at, false;
      list->push_back(static_cast<DWORD>(v));
      if (v == b) break;
    }
    at = comma + 1;
  }
  return true;
}

namespace {

class TOBlockChannelExtract : public TOBlock {
 public:
  TOBlockChannelExtract() { m_nType = 5003; }
  void PortInfo(char* buffer) override {
    if (m_nFixed) {
      std::strcpy(buffer, "E,;E,A,");
      SetPortCounts(1, 2);
    } else {
      std::strcpy(buffer, "E,S,;E,A,");
      SetPortCounts(2, 2);
    }
  }
  void EditParameters() override {
    std::vector<DWORD> list = m_list;
    DWORD fixed = m_nFixed;
    if (RunDistributorDialog(list, fixed)) {
      m_list = list;
      m_nFixed = fixed;
    }
  }
  LONG SaveRecord(HFILE file) override {
    TORecordWriter w(file);
    w.Head(80);
    w.Field(static_cast<DWORD>(m_list.size()));
    for (DWORD c : m_list) w.Field(c);
    w.Field(m_nFixed);
    const BYTE reserved[32] = {};
    w.Bytes(reserved, sizeof reserved);
    return 1;
  }
  LONG LoadRecord(HFILE file) override {
    TORecordReader r(file);
    r.Head();
    DWORD k = 0;
    // The count is believed only as far as the record holds the numbers
    // (a list from a control packet may be longer than a typed one).
    if (!r.Field(k) || k > 0x7FFFFFFF || !r.Fits(static_cast<LONG>(k), 4)) return 1;
    std::vector<DWORD> list(k);
    for (DWORD& c : list) {
      if (!r.Field(c)) return 1;
    }
    m_list = list;
    DWORD fixed = 1;
    if (r.Field(fixed) && (fixed == 0 || fixed == 1)) m_nFixed = fixed;
    return 1;
  }
  LONG InitRun() override { return 0; }
  LONG Stop() override { return 1; }

  LONG Process(TAcqSimFrame* frame) override {
    TAcqPacket* p = frame->ahInput[0] ? static_cast<TAcqPacket*>(GlobalLock(frame->ahInput[0])) : nullptr;
    if (p == nullptr) return ACQR_OK;
    const TAcqPacketHeader& h = p->header;
    if (h.nChannels < 1 || h.nValues < 0 || AcqPacketBytes(static_cast<SIZE_T>(h.nValues)) > GlobalSize(frame->ahInput[0])) {
      GlobalUnlock(frame->ahInput[0]);
      FreeInput(frame, 0);
      if (!m_nFixed && frame->ahInput[1] != nullptr) FreeInput(frame, 1);
      return ACQR_ERROR;
    }
    const LONG s = h.nValues / h.nChannels, c = h.nChannels;
    if (m_nFixed) {
      for (size_t i = m_list.size(); i-- > 0;) {
        if (m_list[i] == 0 || m_list[i] > static_cast<DWORD>(c)) m_list.erase(m_list.begin() + static_cast<long>(i));
      }
    } else if (frame->ahInput[1] != nullptr) {
      TOPacketLock control(frame->ahInput[1]);
      if (control.Valid()) {
        m_list.clear();
        // Every value of the packet above 0 and up to the channel count,
        // truncated (a value below 1 truncates to no channel); the list is
        // as long as the packet is.
        const LONG count = control.Count();
        m_list.reserve(static_cast<size_t>(count));
        for (LONG i = 0; i < count; ++i) {
          const float v = control->afValues[i];
          if (v >= 1 && v <= static_cast<float>(c)) m_list.push_back(static_cast<DWORD>(v));
        }
      }
    }
    if (!m_nFixed && frame->ahInput[1] != nullptr) FreeInput(frame, 1);
    const LONG k = static_cast<LONG>(m_list.size());
    // Entries times values in 64 bits: a product beyond what a packet holds
    // gets no packet.
    const long long total = static_cast<long long>(k) * s;
    if (k > 0) {
      HGLOBAL handle = nullptr;
      if (TAcqPacket* out = NewLockedPacket(total, &handle)) {
        CopyHeader(frame->ahInput[0], out);
        out->header.nValues = static_cast<LONG>(total);
        out->header.nChannels = k;
        for (LONG j = 0; j < k; ++j) {
          const size_t from = m_list[static_cast<size_t>(j)] - 1;
          for (size_t i = 0; i < static_cast<size_t>(s); ++i) {
            out->afValues[static_cast<size_t>(j) + i * static_cast<size_t>(k)] = p->afValues[from + i * static_cast<size_t>(c)];
          }
        }
        GlobalUnlock(handle);
        frame->ahOutput[1] = handle;
      }
    }
    GlobalUnlock(frame->ahInput[0]);
    if (frame->anOutputState[0] < 0) {
      FreeInput(frame, 0);
    } else {
      PassOn(frame, 0, 0);
    }
    return 0;
  }

 private:
  std::vector<DWORD> m_list;
  DWORD m_nFixed = 1;
};

}  // namespace

TOBlock* NewDistributor() { return new TOBlockChannelExtract(); }

}  // namespace flow
