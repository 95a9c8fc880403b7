// The named-parameter protocol: the host asks for the parameter count, the
// descriptors, a value, or sets one; x86-64 hosts also ask for the commands
// and run one. Every record is the host's movable memory, locked only while
// the block works on it, and never written beyond its size.
#include <blockfw/paramproto.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// The name of a record field of n bytes, whether or not it is terminated.
std::string FieldName(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

// Copies a text into a field of n bytes: cut to n - 1 bytes, terminated,
// the rest zero.
void PutName(char* field, size_t n, const std::string& text) {
  std::memset(field, 0, n);
  std::memcpy(field, text.data(), text.size() < n ? text.size() : n - 1);
}

class Locked {
 public:
  explicit Locked(HGLOBAL h) : m_h(h), m_p(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
  ~Locked() {
    if (m_p) GlobalUnlock(m_h);
  }
  BYTE* get() const { return m_p; }
  SIZE_T size() const { return m_p ? GlobalSize(m_h) : 0; }

 private:
  HGLOBAL m_h;
  BYTE* m_p;
};

void DescribeParams(const TOParamList& list, TAcqRemoteRequest* request) {
  Locked descs(request->hParamDescs);
  if (!descs.get()) return;
  size_t room = descs.size() / sizeof(TAcqParamDesc);
  const auto& items = list.Items();
  for (size_t i = 0; i < items.size() && i < room; ++i) {
    TAcqParamDesc d;
    PutName(d.szName, sizeof d.szName, items[i].name);
    d.nType = items[i].type;
    d.dwReserved19 = 0;
    d.dwReserved23 = 0;
    std::memcpy(descs.get() + i * sizeof d, &d, sizeof d);
  }
}

void GetValue(const TOParam& p, void* value) {
  switch (p.type) {
    case eACQTYPEDOUBLE: {
      double d = p.getDouble();
      std::memcpy(value, &d, sizeof d);
      break;
    }
    case eACQTYPETEXT: {
      std::string text = p.getText();
      PutName(static_cast<char*>(value), kAcqParamTextSize, text);
      break;
    }
    default: {
      LONG l = p.getLong();
      std::memcpy(value, &l, sizeof l);
      break;
    }
  }
}

void SetValue(const TOParam& p, const void* value) {
  switch (p.type) {
    case eACQTYPEDOUBLE: {
      double d;
      std::memcpy(&d, value, sizeof d);
      p.setDouble(d);
      break;
    }
    case eACQTYPETEXT:
      p.setText(FieldName(static_cast<const char*>(value), kAcqParamTextSize));
      break;
    default: {
      LONG l;
      std::memcpy(&l, value, sizeof l);
      p.setLong(l);
      break;
    }
  }
}

void ValueAccess(const TOParamList& list, HGLOBAL hValue, bool set) {
  Locked record(hValue);
  if (!record.get() || record.size() < sizeof(TAcqParamValue)) return;
  TAcqParamValue v;
  std::memcpy(&v, record.get(), sizeof v);
  if (v.pValue == nullptr) return;
  std::string name = FieldName(v.szName, sizeof v.szName);
  const TOParam* p = list.Find(name.c_str());
  if (p == nullptr) return;
  if (set)
    SetValue(*p, v.pValue);
  else
    GetValue(*p, v.pValue);
}

void DescribeCommands(const TOCommandList& list, TAcqRemoteRequest* request) {
  Locked descs(request->hCommandDescs);
  if (!descs.get()) return;
  SIZE_T at = 0, size = descs.size();
  for (const TOCommand& c : list.Items()) {
    SIZE_T need = sizeof(TAcqCommandDesc) + c.params.size() * sizeof(TAcqCommandParamDesc);
    if (at + need > size) return;
    TAcqCommandDesc d;
    PutName(d.szName, sizeof d.szName, c.name);
    d.nParams = static_cast<WORD>(c.params.size());
    std::memcpy(descs.get() + at, &d, sizeof d);
    at += sizeof d;
    for (const auto& [name, type] : c.params) {
      TAcqCommandParamDesc pd;
      PutName(pd.szName, sizeof pd.szName, name);
      pd.nType = type;
      std::memcpy(descs.get() + at, &pd, sizeof pd);
      at += sizeof pd;
    }
  }
}

void RunCommand(const TOCommandList& list, HGLOBAL hCall) {
  Locked record(hCall);
  if (!record.get() || record.size() < sizeof(TAcqCommandCall)) return;
  TAcqCommandCall call;
  std::memcpy(&call, record.get(), sizeof call);
  std::string name = FieldName(call.szName, sizeof call.szName);
  SIZE_T room = (record.size() - sizeof call) / sizeof(TAcqCommandArg);
  size_t given = call.nParams < room ? call.nParams : room;
  for (const TOCommand& c : list.Items()) {
    if (_stricmp(c.name.c_str(), name.c_str()) != 0) continue;
    std::vector<TOCommandArgValue> args(c.params.size());
    for (size_t k = 0; k < given; ++k) {
      TAcqCommandArg a;
      std::memcpy(&a, record.get() + sizeof call + k * sizeof a, sizeof a);
      std::string argName = FieldName(a.szName, sizeof a.szName);
      for (size_t i = 0; i < c.params.size(); ++i) {
        if (_stricmp(c.params[i].first.c_str(), argName.c_str()) == 0) args[i] = {c.params[i].second, a.pValue};
      }
    }
    for (size_t i = 0; i < args.size(); ++i) args[i].type = c.params[i].second;
    if (c.run) c.run(args);
    return;
  }
}

}  // namespace

LONG AnswerRemoteRequest(const TOParamList& params, const TOCommandList& commands, HGLOBAL hRequest,
                         HGLOBAL hValue, WORD code) {
  Locked request(hRequest);
  if (!request.get() || request.size() < sizeof(TAcqRemoteRequest)) return 0;
  TAcqRemoteRequest r;
  std::memcpy(&r, request.get(), sizeof r);
  switch (code) {
    case eACQPARAMCOUNT:
      r.nParams = static_cast<DWORD>(params.Items().size());
      break;
    case eACQPARAMCLEAR:
      r.nCommands = static_cast<DWORD>(commands.Items().size());
      break;
    case eACQPARAMDESCRIBE:
      DescribeParams(params, &r);
      break;
    case eACQCMDDESCRIBE:
      DescribeCommands(commands, &r);
      break;
    case eACQPARAMGET:
      ValueAccess(params, hValue, false);
      break;
    case eACQPARAMSET:
      ValueAccess(params, hValue, true);
      break;
    case eACQCMDRUN:
      RunCommand(commands, hValue);
      break;
    default:
      break;
  }
  std::memcpy(request.get(), &r, sizeof r);
  return 0;
}
