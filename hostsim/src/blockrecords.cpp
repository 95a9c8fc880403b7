// The block side of the host's files and scripts: named parameters through
// lRemoteControl, and the host's layout file with every block's record.
//
// Layout file: "VLAYOUT1", a uint32 block count, then per block the uint32
// type, a uint16 title length and the title, a uint32 record length and the
// record as the block wrote it through SaveParameters.
#include <hostsim/paramvalues.h>
#include <winplat/hostwindow.h>
#include <winplat/lfile.h>
#include <winplat/safewrite.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "diagramnode.h"

namespace hostsim {

namespace {

constexpr char kLayoutMagic[8] = {'V', 'L', 'A', 'Y', 'O', 'U', 'T', '1'};

class HostBlock {
 public:
  explicit HostBlock(SIZE_T size) : h_(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)) {}
  ~HostBlock() {
    if (h_) GlobalFree(h_);
  }
  HGLOBAL get() const { return h_; }
  template <class F>
  void With(F f) {
    if (void* p = GlobalLock(h_)) {
      f(p);
      GlobalUnlock(h_);
    }
  }

 private:
  HGLOBAL h_;
};

bool SameName(const char* a, const std::string& b) { return _stricmp(a, b.c_str()) == 0; }

}  // namespace

std::vector<TAcqParamDesc> Diagram::DescribeParameters(int node) {
  Node& n = *nodes_.at(static_cast<size_t>(node));
  std::vector<TAcqParamDesc> out;
  if (n.kind != NodeKind::Block || PluginOf(n).RemoteControl == nullptr) return out;
  HostBlock request(sizeof(TAcqRemoteRequest));
  PluginOf(n).RemoteControl(n.hostId, n.handle, nullptr, eACQPARAMCOUNT, request.get());
  DWORD count = 0;
  request.With([&](void* p) { count = static_cast<TAcqRemoteRequest*>(p)->nParams; });
  if (count == 0 || count > 4096) return out;
  HostBlock descs(count * sizeof(TAcqParamDesc));
  request.With([&](void* p) { static_cast<TAcqRemoteRequest*>(p)->hParamDescs = descs.get(); });
  PluginOf(n).RemoteControl(n.hostId, n.handle, nullptr, eACQPARAMDESCRIBE, request.get());
  out.resize(count);
  descs.With([&](void* p) { std::memcpy(out.data(), p, count * sizeof(TAcqParamDesc)); });
  for (auto& d : out) d.szName[sizeof d.szName - 1] = '\0';
  return out;
}

bool Diagram::RemoteValue(int node, const std::string& name, WORD code, void* value, std::string* error,
                          LONG_PTR* answer) {
  Node& n = *nodes_.at(static_cast<size_t>(node));
  if (PluginOf(n).RemoteControl == nullptr) {
    if (error) *error = "the plug-in has no named parameters";
    return false;
  }
  HostBlock request(sizeof(TAcqRemoteRequest));
  HostBlock record(sizeof(TAcqParamValue));
  if (!request.get() || !record.get()) {
    if (error) *error = "out of memory";
    return false;
  }
  record.With([&](void* p) {
    auto* v = static_cast<TAcqParamValue*>(p);
    std::strncpy(v->szName, name.c_str(), sizeof v->szName - 1);
    v->pValue = value;
  });
  const LONG_PTR result = PluginOf(n).RemoteControl(n.hostId, n.handle, record.get(), code, request.get());
  if (answer) *answer = result;
  // A parameter may change the block's pins.
  if (code == eACQPARAMSET) RefreshPorts(n);
  return true;
}

void Diagram::RefreshPorts(Node& n) {
  LONG_PTR ports = PluginOf(n).GetInfo(n.hostId, n.type, eACQINFOPORTS, n.handle, 0, 0);
  if (ports == 0 || ports == -1) return;
  n.ports = reinterpret_cast<const char*>(ports);
  ParsePorts(n);
}

bool Diagram::EditBlock(int node) {
  if (node < 0 || static_cast<size_t>(node) >= nodes_.size()) return false;
  Node& n = *nodes_[static_cast<size_t>(node)];
  if (n.kind != NodeKind::Block) return false;
  if (PluginOf(n).GetParameters(window_, n.type, n.handle, 0) != n.handle) return false;
  RefreshPorts(n);
  return true;
}

bool Diagram::SetParameter(int node, const std::string& name, const std::string& value, std::string* error,
                           bool* refused) {
  if (refused) *refused = false;
  for (const TAcqParamDesc& d : DescribeParameters(node)) {
    if (!SameName(d.szName, name)) continue;
    char* end = nullptr;
    // The value as the block should give it back once it took it.
    char set[kAcqParamTextSize] = {};
    switch (d.nType) {
      case eACQTYPEDOUBLE: {
        double v = _strtod_l(value.c_str(), &end, _get_c_numeric_locale());
        if (value.empty() || *end != '\0') break;
        std::memcpy(set, &v, sizeof v);
        if (!RemoteValue(node, name, eACQPARAMSET, &v, error)) return false;
        return TookValue(node, d, set, value, error, refused);
      }
      case eACQTYPEINT:
      case eACQTYPEBOOL: {
        long v = _strtol_l(value.c_str(), &end, 10, _get_c_numeric_locale());
        if (value.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) break;
        LONG l = static_cast<LONG>(v);
        std::memcpy(set, &l, sizeof l);
        if (!RemoteValue(node, name, eACQPARAMSET, &l, error)) return false;
        return TookValue(node, d, set, value, error, refused);
      }
      case eACQTYPETEXT: {
        std::strncpy(set, value.c_str(), sizeof set - 1);
        char text[kAcqParamTextSize];
        std::memcpy(text, set, sizeof text);
        LONG_PTR answer = 0;
        if (!RemoteValue(node, name, eACQPARAMSET, text, error, &answer)) return false;
        return TookValue(node, d, set, value, error, refused, answer == 0);
      }
      default:
        if (error) *error = "parameter " + name + " has the unknown type " + std::to_string(d.nType);
        return false;
    }
    if (error) *error = "\"" + value + "\" is not a value of parameter " + name + ", " + TakesText(*this, node, name);
    return false;
  }
  if (error) *error = "the block has no parameter " + name;
  return false;
}

// The value read back after a set: a block that kept another value refused
// the set. Doubles compare by value (not a number equals not a number),
// or at single precision; a text read back shortened counts as taken only
// when the set itself answered success (setAnswered).
bool Diagram::TookValue(int node, const TAcqParamDesc& d, const char* set, const std::string& value,
                        std::string* error, bool* refused, bool setAnswered) {
  std::string name(d.szName, strnlen(d.szName, sizeof d.szName));
  char got[kAcqParamTextSize] = {};
  if (!RemoteValue(node, name, eACQPARAMGET, got, error)) return false;
  bool same;
  if (d.nType == eACQTYPEDOUBLE) {
    double a, b;
    std::memcpy(&a, set, sizeof a);
    std::memcpy(&b, got, sizeof b);
    // A block that keeps the number in single precision took it as well
    // as it can hold it (0.001 reads back as 0.0010000000474974513).
    same = a == b || (std::isnan(a) && std::isnan(b)) ||
           (std::isfinite(b) && std::fabs(a) <= FLT_MAX && static_cast<float>(a) == static_cast<float>(b));
  } else if (d.nType == eACQTYPETEXT) {
    // A block may cut a text to its own field: a beginning of the text is
    // the text taken, when the set answered success. A block that refused
    // the text and kept its own value may keep a beginning of it too (the
    // channel list "0" of "0-32").
    const size_t n = strnlen(got, kAcqParamTextSize);
    same = std::strncmp(set, got, kAcqParamTextSize) == 0 ||
           (setAnswered && n > 0 && std::strncmp(set, got, n) == 0);
  } else {
    same = std::memcmp(set, got, sizeof(LONG)) == 0;
  }
  if (same) return true;
  std::string kept;
  GetParameter(node, name, &kept, nullptr);
  if (refused) *refused = true;
  if (error) {
    // The values it takes are tried after the refusal: the block keeps
    // its value through the trial.
    *error = "block " + nodes_.at(static_cast<size_t>(node))->name + " refuses " + name + "=" + value +
             " (it keeps " + kept + "; it takes " + DescribeParamValues(*this, node, d).accepted + ")";
  }
  return false;
}

bool Diagram::GetParameter(int node, const std::string& name, std::string* value, std::string* error) {
  for (const TAcqParamDesc& d : DescribeParameters(node)) {
    if (!SameName(d.szName, name)) continue;
    char buffer[kAcqParamTextSize] = {};
    if (!RemoteValue(node, name, eACQPARAMGET, buffer, error)) return false;
    char text[64];
    if (d.nType == eACQTYPEDOUBLE) {
      double v;
      std::memcpy(&v, buffer, sizeof v);
      _snprintf_l(text, sizeof text, "%.17g", _get_c_numeric_locale(), v);
      *value = text;
    } else if (d.nType == eACQTYPETEXT) {
      *value = std::string(buffer, strnlen(buffer, sizeof buffer));
    } else {
      LONG l;
      std::memcpy(&l, buffer, sizeof l);
      *value = std::to_string(l);
    }
    return true;
  }
  if (error) *error = "the block has no parameter " + name;
  return false;
}

// ---------------------------------------------------------------------------
// Layout file

bool Diagram::SaveLayout(const std::string& path, std::string* error) {
  // The file names no plug-in: a load restores every block from the
  // diagram's own, so a block of another one is not written at all.
  for (const auto& n : nodes_) {
    if (n->kind == NodeKind::Block && n->plugin != nullptr) {
      if (error) {
        *error = "cannot save " + path + ": block " + n->name +
                 " is of a further plug-in, and a layout holds blocks of the diagram's own plug-in only";
      }
      return false;
    }
  }
  // The layout replaces the file whole or not at all; the blocks write
  // their records through an HFILE over the safe write's handle.
  SafeWriteFile file(path, SafeWritePath::kHost);
  HFILE f = file.IsOpen() ? LFileOfHandle(file.Handle()) : HFILE_ERROR;
  if (f == HFILE_ERROR) {
    if (error) *error = "cannot write " + path + ": " + SafeWriteReason();
    return false;
  }
  // The words of the first write of the host's own framing the file
  // refused (a full disk); the blocks' writes are checked by the commit.
  std::string refused;
  auto put = [&](const void* bytes, UINT size) {
    if (_lwrite(f, static_cast<LPCSTR>(bytes), size) != size && refused.empty()) refused = SafeWriteReason();
  };
  DWORD count = 0;
  for (auto& n : nodes_) count += n->kind == NodeKind::Block ? 1 : 0;
  put(kLayoutMagic, sizeof kLayoutMagic);
  put(&count, 4);
  bool ok = true;
  for (auto& n : nodes_) {
    if (n->kind != NodeKind::Block) continue;
    DWORD type = static_cast<DWORD>(n->type);
    std::string title = n->title.substr(0, 0xFFFF);
    WORD titleLength = static_cast<WORD>(title.size());
    put(&type, 4);
    put(&titleLength, 2);
    put(title.data(), titleLength);
    LONG lengthAt = _llseek(f, 0, FILE_CURRENT);
    DWORD length = 0;
    put(&length, 4);
    PluginOf(*n).SaveParameters(n->hostId, n->type, n->handle, f);
    LONG end = _llseek(f, 0, FILE_CURRENT);
    if (!refused.empty() || lengthAt < 0 || end < lengthAt + 4) {
      ok = false;
      break;
    }
    length = static_cast<DWORD>(end - lengthAt - 4);
    _llseek(f, lengthAt, FILE_BEGIN);
    put(&length, 4);
    _llseek(f, end, FILE_BEGIN);
  }
  _lclose(f);
  if (ok && refused.empty() && file.Commit()) return true;
  // A block that moved the file before its record's start has no reason
  // of the system.
  const std::string why = !refused.empty() ? refused : ok ? std::string(SafeWriteReason()) : std::string();
  if (error) *error = "cannot write " + path + (why.empty() ? "" : ": " + why);
  return false;
}

bool Diagram::LoadLayout(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  HFILE f = _lopen(path.c_str(), OF_READ);
  if (f == HFILE_ERROR) return fail("cannot open");
  LONG size = _llseek(f, 0, FILE_END);
  _llseek(f, 0, FILE_BEGIN);
  auto read = [&](void* p, UINT n) { return _lread(f, p, n) == n; };
  char magic[8];
  DWORD count = 0;
  if (!read(magic, 8) || std::memcmp(magic, kLayoutMagic, 8) != 0 || !read(&count, 4)) {
    _lclose(f);
    return fail("not a layout file");
  }
  for (DWORD i = 0; i < count; ++i) {
    DWORD type = 0, length = 0;
    WORD titleLength = 0;
    if (!read(&type, 4) || !read(&titleLength, 2)) {
      _lclose(f);
      return fail("block " + std::to_string(i + 1) + " of " + std::to_string(count) + " breaks off");
    }
    LONG at = _llseek(f, 0, FILE_CURRENT);
    if (titleLength > size - at) {
      _lclose(f);
      return fail("block " + std::to_string(i + 1) + ": title longer than the file");
    }
    std::string title(titleLength, '\0');
    if (!read(title.data(), titleLength) || !read(&length, 4)) {
      _lclose(f);
      return fail("block " + std::to_string(i + 1) + " breaks off");
    }
    LONG start = _llseek(f, 0, FILE_CURRENT);
    if (length > static_cast<DWORD>(size - start)) {
      _lclose(f);
      return fail("block " + std::to_string(i + 1) + ": record of " + std::to_string(length) + " bytes, " +
                  std::to_string(size - start) + " left");
    }
    LONG end = start + static_cast<LONG>(length);
    // The block sees its own record only, and the next one starts where the
    // host framed it, whatever the block read.
    auto n = std::make_unique<Node>();
    n->kind = NodeKind::Block;
    n->name = title.empty() ? "block" + std::to_string(nodes_.size() + 1) : title;
    n->title = title;
    n->type = static_cast<LONG>(type);
    n->hostId = winplat::CreateHostWindow(nullptr, title);
    winplat::SetLFileReadLimit(f, end);
    n->handle = plugin_.RestoreParameters(n->hostId, n->type, 0, f);
    winplat::SetLFileReadLimit(f, -1);
    _llseek(f, end, FILE_BEGIN);
    if (n->handle == 0) {
      winplat::DestroyHostWindow(n->hostId);
      continue;
    }
    LONG_PTR ports = plugin_.GetInfo(n->hostId, n->type, eACQINFOPORTS, n->handle, 0, 0);
    if (ports != 0 && ports != -1) n->ports = reinterpret_cast<const char*>(ports);
    ParsePorts(*n);
    n->frame = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
    n->index = static_cast<int>(nodes_.size());
    nodes_.push_back(std::move(n));
  }
  _lclose(f);
  return true;
}

}  // namespace hostsim
