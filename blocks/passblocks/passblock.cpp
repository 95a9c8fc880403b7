// The pass-through block: it passes each packet on (optionally scaled, or
// as a copy in a new packet), or gives it back when it is switched off.
#include "passblock.h"

#include <blockfw/record.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The block handles one packet per Process call: it decides what to do while the input is locked
// and moves or frees the packet only after the lock has ended. Its settings are reached through
// the saved record, the named parameters and the PkScale command. All three set the gain through
// SetGain, so it stays finite. LoadRecord must read the fields in the order in which SaveRecord
// writes them.
constexpr LONG kMaxMarks = 64;
constexpr size_t kLabelSize = 32;

class TOBlockPass : public TOBlock {
 public:
  TOBlockPass() { m_nType = kPassType; }

  void PortInfo(char* buffer) override {
    std::strcpy(buffer, "E,;A,");
    SetPortCounts(1, 1);
  }
  void EditParameters() override {}

  LONG SaveRecord(HFILE file) override {
    TORecordWriter w(file);
    // The length leaves out its own word: version 4, gain 8, two flags 8, label 32 and mark count
    // 4 make 56, and two marks bring it to 64.
    w.Head(static_cast<DWORD>(56 + 4 * m_marks.size()));
    w.Field(m_dGain);
    w.Field(m_nActive);
    w.Field(m_nCopy);
    w.Bytes(m_szLabel, kLabelSize);
    w.Field(static_cast<LONG>(m_marks.size()));
    for (LONG m : m_marks) w.Field(m);
    return 1;
  }

  // Each field is read into a local first and taken over only when the read and its check succeed,
  // so a short or damaged record leaves the remaining members as they were. The answer is 1 even
  // then.
  LONG LoadRecord(HFILE file) override {
    TORecordReader r(file);
    r.Head();
    double gain = m_dGain;
    LONG active = m_nActive, copy = m_nCopy, count = 0;
    char label[kLabelSize];
    std::memcpy(label, m_szLabel, kLabelSize);
    if (r.Field(gain)) SetGain(gain);
    if (r.Field(active) && (active == 0 || active == 1)) m_nActive = active;
    if (r.Field(copy) && (copy == 0 || copy == 1)) m_nCopy = copy;
    if (r.Bytes(label, kLabelSize)) {
      // The record may hold 32 bytes without a terminator, and PkLabel later reads the label as a
      // C string.
      label[kLabelSize - 1] = '\0';
      std::memcpy(m_szLabel, label, kLabelSize);
    }
    // The count is believed only as far as the record holds its marks.
    if (r.Field(count) && count >= 0 && count <= kMaxMarks && r.Fits(count, 4)) {
      std::vector<LONG> marks(static_cast<size_t>(count));
      bool whole = true;
      // The && stops reading at the first failure, and the old marks stay unless every new one was
      // read.
      for (LONG& m : marks) whole = whole && r.Field(m);
      if (whole) m_marks = marks;
    }
    return 1;
  }

  LONG InitRun() override { return 1; }
  LONG_PTR Start() override { return 1; }

  // Waits is the one outcome that leaves the packet in the input. The others pass it on or free
  // it, and they differ in the code returned to the host.
  LONG Process(TAcqSimFrame* frame) override {
    enum class Next { PassOn, Copied, Waits, GiveBack, Refuse } next;
    {
      TOPacketLock p(frame->ahInput[0]);
      if (!p.Valid()) {
        next = Next::Refuse;  // a packet that cannot be read or does not fit goes back
      } else if (m_nActive == 0) {
        next = Next::GiveBack;
      } else if (m_nCopy != 0) {
        // CopyOn reads the source through this pointer, so it has to run while the lock is held.
        next = CopyOn(frame, p.Get()) ? Next::Copied : Next::Waits;
      } else {
        // Scaling changes the packet in place. A gain of 1 skips the loop and leaves the values
        // untouched.
        if (m_dGain != 1.0) {
          for (LONG k = 0; k < p->header.nValues; ++k) p->afValues[k] = static_cast<float>(p->afValues[k] * m_dGain);
        }
        next = Next::PassOn;
      }
    }  // the input is unlocked before it moves or goes back
    switch (next) {
      case Next::PassOn:
        PassOn(frame, 0, 0);
        return ACQR_OK;
      case Next::Copied:
        FreeInput(frame, 0);
        return ACQR_OK;
      case Next::Waits:
        return ACQR_NODATA;
      case Next::GiveBack:
        FreeInput(frame, 0);
        return 0;
      case Next::Refuse:
        break;
    }
    FreeInput(frame, 0);
    return ACQR_ERROR;
  }

  void DescribeParams(TOParamList& list) override {
    list.AddDouble("PkGain", [this] { return m_dGain; }, [this](double v) { return SetGain(v); });
    // The comma expression makes the setter answer true after storing, even when the stored value
    // is 0.
    list.AddBool("PkActive", [this] { return m_nActive; },
                 [this](LONG v) { return (v == 0 || v == 1) && (m_nActive = v, true); });
    list.AddBool("PkCopy", [this] { return m_nCopy; }, [this](LONG v) { return (v == 0 || v == 1) && (m_nCopy = v, true); });
    list.AddText("PkLabel", [this] { return std::string(m_szLabel); },
                 [this](const std::string& v) {
                   // Clearing first removes the tail of a longer old label. At most 31 bytes are
                   // copied, so the last byte stays zero as the terminator.
                   std::memset(m_szLabel, 0, kLabelSize);
                   std::memcpy(m_szLabel, v.data(), v.size() < kLabelSize ? v.size() : kLabelSize - 1);
                   return true;
                 });
    // Setting the count refills all marks, also those loaded from a record: 3 gives 100, 101, 102.
    list.AddLong("PkMarks", [this] { return static_cast<LONG>(m_marks.size()); },
                 [this](LONG n) {
                   if (n < 0 || n > kMaxMarks) return false;
                   m_marks.resize(static_cast<size_t>(n));
                   for (LONG i = 0; i < n; ++i) m_marks[static_cast<size_t>(i)] = 100 + i;
                   return true;
                 });
  }

  void DescribeCommands(TOCommandList& list) override {
    TOCommand scale;
    scale.name = "PkScale";
    scale.params = {{"Factor", eACQTYPEDOUBLE}};
    scale.run = [this](const std::vector<TOCommandArgValue>& args) {
      if (args[0].value == nullptr) return;
      double f;
      std::memcpy(&f, args[0].value, sizeof f);
      // A product that overflows to infinity is refused by SetGain, and the gain stays as it was.
      SetGain(m_dGain * f);
    };
    list.Add(scale);
  }

 private:
  bool SetGain(double v) {
    if (!std::isfinite(v)) return false;
    m_dGain = v;
    return true;
  }

  // A new packet with the input's header and values; the input goes back.
  // Without a new packet the input waits for the next cycle.
  bool CopyOn(TAcqSimFrame* frame, const TAcqPacket* source) {
    HGLOBAL out = AllocPacket(source->header.nValues);
    if (out == nullptr) return false;
    auto* p = static_cast<TAcqPacket*>(GlobalLock(out));
    // The new packet is not in the frame yet, so it must be freed here or it would be lost.
    if (p == nullptr) {
      FreePacket(out);
      return false;
    }
    CopyHeader(frame->ahInput[0], p);
    for (LONG k = 0; k < source->header.nValues; ++k) p->afValues[k] = static_cast<float>(source->afValues[k] * m_dGain);
    GlobalUnlock(out);
    // The output is set only once the packet is filled and unlocked, so a failed copy leaves the
    // frame unchanged.
    frame->ahOutput[0] = out;
    return true;
  }

  double m_dGain = 1.0;
  LONG m_nActive = 1;
  LONG m_nCopy = 0;
  char m_szLabel[kLabelSize] = {};
  std::vector<LONG> m_marks;
};

}  // namespace

TOBlock* NewPassBlock() { return new TOBlockPass(); }
