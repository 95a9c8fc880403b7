// The host window of the acquisition module: every ACQM_ message a block
// plug-in sends, answered from the diagram and the host's settings; and the
// loading of a block plug-in.
#include <hostsim/diagram.h>
#include <hostsim/textfile.h>
#include <winplat/hooks.h>
#include <winplat/hostwindow.h>

#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstring>

#include "diagramnode.h"

namespace hostsim {

namespace {

// The host's unit texts by code.
const char* UnitText(WPARAM code) {
  // A code without a case, such as 7, gets the empty string rather than null, so the caller can
  // use the answer as text at once.
  switch (code) {
    case 0: return "";
    case 1: return "s";
    case 2: return "ms";
    case 3: return "Hz";
    case 4: return "kHz";
    case 5: return "V";
    case 6: return "dB";
    case 8: return "Anzahl";
    case 12: return "V\xb2";
    case 39: return "Logik";
    default: return "";
  }
}

// The host's number formatting: one double, in the "C" number locale, at
// most 63 characters and the terminator.
int HostPrintf(char* buffer, const char* format, double value) {
  // The buffer's size is not passed in: the formatting below may write up to 64 bytes, so the
  // caller must provide that many.
  if (buffer == nullptr || format == nullptr) return 0;
  // Only one conversion of a double is honoured; anything else is printed as %g.
  const char* pct = std::strchr(format, '%');
  // The letter tests look at the whole rest of the format, literal text included. "%.3f V" passes
  // and prints 1.5 as "1.500 V"; "%.3f sec" holds an s and a c and falls back to %g, as does a
  // format with a second percent sign.
  bool oneDouble = pct != nullptr && std::strchr(pct + 1, '%') == nullptr &&
                   std::strpbrk(pct + 1, "eEfgG") != nullptr && std::strpbrk(pct + 1, "sdnpxXuoci") == nullptr;
  return oneDouble ? _snprintf_l(buffer, 64, format, _get_c_numeric_locale(), value)
                   : _snprintf_l(buffer, 64, "%g", _get_c_numeric_locale(), value);
}

// The format is ignored: a leading number is read and text after it is left alone, so "12 V" gives
// 12.
int HostScanf(const char* text, const char* /*format*/, double* value) {
  if (text == nullptr || value == nullptr) return 0;
  char* end = nullptr;
  double v = _strtod_l(text, &end, _get_c_numeric_locale());
  // strtod leaves end at the start when it converts nothing; the caller's value then stays as it
  // was.
  if (end == text) return 0;
  *value = v;
  return 1;
}

template <class T>
T Bind(HMODULE m, const char* name, std::string* missing) {
  FARPROC p = GetProcAddress(m, name);
  // Only the first missing name is kept, so Load reports the earliest export in its binding order
  // and the later ones add nothing.
  if (p == nullptr && missing->empty()) *missing = name;
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(p));
}

}  // namespace

std::unique_ptr<BlockPlugin> BlockPlugin::Load(const std::string& path, std::string* error) {
  HMODULE m = LoadLibraryW(winplat::Utf8ToUtf16(path).c_str());
  if (m == nullptr) {
    if (error) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  // From here the object owns the module: the early return for a missing export unloads the
  // library through the destructor.
  std::unique_ptr<BlockPlugin> p(new BlockPlugin());
  p->module_ = m;
  std::string missing;
  p->SetInit = Bind<TAcqSetInit>(m, "SetInit", &missing);
  p->GetInfo = Bind<TAcqGetInfo>(m, "GetInfo", &missing);
  p->Command = Bind<TAcqCommand>(m, "Command", &missing);
  p->GetParameters = Bind<TAcqGetParameters>(m, "GetParameters", &missing);
  p->SaveParameters = Bind<TAcqSaveParameters>(m, "SaveParameters", &missing);
  p->RestoreParameters = Bind<TAcqRestoreParameters>(m, "RestoreParameters", &missing);
  p->GetGlobalPars = Bind<TAcqGetGlobalPars>(m, "GetGlobalPars", &missing);
  p->SetGlobalPars = Bind<TAcqSetGlobalPars>(m, "SetGlobalPars", &missing);
  p->InitSim = Bind<TAcqRunControl>(m, "InitSim", &missing);
  p->Starten = Bind<TAcqRunControl>(m, "Starten", &missing);
  p->Pause = Bind<TAcqPause>(m, "Pause", &missing);
  p->Simulation = Bind<TAcqSimulation>(m, "Simulation", &missing);
  p->Stoppen = Bind<TAcqRunControl>(m, "Stoppen", &missing);
  p->DestroyBlock = Bind<TAcqDestroyBlock>(m, "DestroyBlock", &missing);
  // Named parameters are optional: a driver without them has no lRemoteControl.
  std::string optional;
  // A missing lRemoteControl is noted in a string of its own that is not checked. The pointer
  // stays null, and callers must test it before a call.
  p->RemoteControl = Bind<TAcqRemoteControl>(m, "lRemoteControl", &optional);
  if (!missing.empty()) {
    if (error) *error = path + " is not a block plug-in: no export " + missing;
    return nullptr;
  }
  return p;
}

BlockPlugin::~BlockPlugin() {
  if (module_ != nullptr) FreeLibrary(module_);
}

// A kept packet's bytes are poisoned for the address sanitizer: a block
// that still writes a packet it gave back is caught as before the reuse.
PacketPool::~PacketPool() {
  for (auto& [bytes, packets] : kept_) {
    for (HGLOBAL h : packets) {
      // The poison has to come off before the memory goes back to the allocator, which may hand
      // the same bytes to unrelated code.
      ASAN_UNPOISON_MEMORY_REGION(GlobalLock(h), bytes);
      GlobalUnlock(h);
      GlobalFree(h);
    }
  }
}

// Only an exact size matches: a kept packet of 800 bytes does not serve a request for 400. Null
// tells the caller to allocate a new one.
HGLOBAL PacketPool::Take(SIZE_T bytes) {
  auto at = kept_.find(bytes);
  if (at == kept_.end() || at->second.empty()) return nullptr;
  HGLOBAL h = at->second.back();
  at->second.pop_back();
  bytes_ -= bytes;
  void* data = GlobalLock(h);
  // Unpoisoning must come before the memset, which the sanitizer would otherwise report. The
  // zeroing gives a reused packet the same content as a fresh GMEM_ZEROINIT one.
  ASAN_UNPOISON_MEMORY_REGION(data, bytes);
  std::memset(data, 0, bytes);
  GlobalUnlock(h);
  return h;
}

bool PacketPool::Keep(HGLOBAL packet) {
  const SIZE_T bytes = GlobalSize(packet);
  // False leaves the packet with the caller, who must free it. A locked packet is refused because
  // someone may still hold a pointer into it; the limit is compared by subtraction so that a large
  // size cannot overflow a sum.
  if (winplat::GlobalLockCount(packet) > 0 || bytes > kMaxBytes - bytes_) return false;
  kept_[bytes].push_back(packet);
  bytes_ += bytes;
  ASAN_POISON_MEMORY_REGION(GlobalLock(packet), bytes);
  GlobalUnlock(packet);
  return true;
}

HGLOBAL Diagram::NewPacket(WPARAM /*kind*/, LPARAM values) {
  // Every value kind is given four bytes a value.
  constexpr LPARAM kMaxValues = kAcqMostPacketValues;
  if (values < 0 || values > kMaxValues) return nullptr;
  // A negative setting turns this off. With 3, requests fail once three packets have been handed
  // out, and keep failing, because a failed request does not raise allocated_. Reused packets
  // count as well.
  if (settings_.failAllocationAt >= 0 && allocated_ >= settings_.failAllocationAt) return nullptr;
  const SIZE_T bytes = AcqPacketBytes(static_cast<SIZE_T>(values));
  HGLOBAL h = pool_.Take(bytes);
  if (h == nullptr) h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (h == nullptr) return nullptr;
  live_.insert(h);
  ++allocated_;
  return h;
}

void Diagram::FreeHostPacket(HGLOBAL packet) {
  if (packet == nullptr) return;
  // The erase is both the check and the removal, so a packet given back twice is reported the
  // second time and neither pooled nor freed again.
  if (live_.erase(packet) == 0) {
    if (violations_) violations_->push_back("a packet was given back that the host does not hold");
    return;
  }
  if (settings_.checkLocks && winplat::GlobalLockCount(packet) > 0 && violations_)
    violations_->push_back("a packet was given back while still locked");
  // A packet still locked is refused by the pool and freed here, whether or not checkLocks had it
  // reported.
  if (!pool_.Keep(packet)) GlobalFree(packet);
  ++freed_;
}

LRESULT Diagram::Answer(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case ACQM_BLOCKCOUNT: {
      LRESULT n = 0;
      for (const auto& node : nodes_) n += node->kind == NodeKind::Block ? 1 : 0;
      return n;
    }
    case ACQM_LINKCOUNT:
      return static_cast<LRESULT>(links_.size());
    case ACQM_RATEGET:
      // The answer is the address of the setting itself, not a copy, so the block sees later
      // changes through the same pointer.
      return reinterpret_cast<LRESULT>(&settings_.rate);
    case ACQM_PACKETSIZEGET:
      // Zero only asks; another value becomes the new packet size before it is returned.
      if (wParam != 0) settings_.packetSize = static_cast<LONG>(wParam);
      return settings_.packetSize;
    case ACQM_LOGICHIGHGET:
      return reinterpret_cast<LRESULT>(&settings_.logicHigh);
    case ACQM_LOGICLOWGET:
      return reinterpret_cast<LRESULT>(&settings_.logicLow);
    case ACQM_LOGICTHRESHOLDGET:
      return reinterpret_cast<LRESULT>(&settings_.logicThreshold);
    case ACQM_PINCONNECTION: {
      Node* n = ByHostId(wParam);
      return n ? PinConnection(*n, lParam) : -1;
    }
    case ACQM_PACKETALLOC:
      return reinterpret_cast<LRESULT>(NewPacket(wParam, lParam));
    case ACQM_PACKETFREE:
      FreeHostPacket(reinterpret_cast<HGLOBAL>(wParam));
      return 0;
    case ACQM_UOMTEXT:
      return reinterpret_cast<LRESULT>(UnitText(wParam));
    case ACQM_NUMBERTOTEXT: {
      const double* v = reinterpret_cast<const double*>(lParam);
      if (v == nullptr) return reinterpret_cast<LRESULT>("");
      char buffer[64];
      // The format code is the number of decimals; 0 the shortest form.
      if (wParam == 0 || wParam > 15)
        _snprintf_l(buffer, sizeof buffer, "%g", _get_c_numeric_locale(), *v);
      else
        _snprintf_l(buffer, sizeof buffer, "%.*f", _get_c_numeric_locale(), static_cast<int>(wParam), *v);
      // The local buffer ends with this call, so the text moves to textAnswer_. The pointer holds
      // only until the next number or pin name request overwrites it.
      textAnswer_ = buffer;
      return reinterpret_cast<LRESULT>(textAnswer_.c_str());
    }
    case ACQM_FILESELECT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (buffer == nullptr || settings_.fileSelectAnswer.empty()) return 0;
      CopyBounded(settings_.fileSelectAnswer, buffer, MAX_PATH);
      return 1;
    }
    case ACQM_HEADERCOPY: {
      HGLOBAL source = reinterpret_cast<HGLOBAL>(wParam);
      void* destination = reinterpret_cast<void*>(lParam);
      // Packets resting in the pool are not in live_, so a copy from one already given back is
      // refused before its poisoned bytes are read.
      if (destination == nullptr || live_.count(source) == 0) {
        if (violations_) violations_->push_back("a header copy from a packet the host does not hold");
        return 0;
      }
      const void* from = GlobalLock(source);
      if (from != nullptr) {
        std::memcpy(destination, from, sizeof(TAcqPacketHeader));
        GlobalUnlock(source);
      }
      return 0;
    }
    case ACQM_PRINTFGET:
      return reinterpret_cast<LRESULT>(&HostPrintf);
    case ACQM_SCANFGET:
      return reinterpret_cast<LRESULT>(&HostScanf);
    case ACQM_STAMPGET:
      // Counting up before answering gives successive requests different stamps.
      return static_cast<LRESULT>(++stamp_);
    case ACQM_HELP:
      ++helpRequests_;
      return 0;
    case ACQM_DAPIOSECTIONS:
      ++ioSections_;
      return 0;
    case ACQM_INPUTCOUNT:
    case ACQM_OUTPUTCOUNT: {
      Node* n = ByHostId(wParam);
      if (n == nullptr) return 0;
      return static_cast<LRESULT>(message == ACQM_INPUTCOUNT ? n->inputNames.size() : n->outputNames.size());
    }
    case ACQM_PINNAME: {
      Node* n = ByHostId(wParam);
      // Clearing first makes an unknown block or pin answer with an empty text instead of the
      // previous one.
      textAnswer_.clear();
      if (n != nullptr) {
        // Inputs count from 1000 and outputs from 1100: with two inputs, 1001 names the second and
        // 1002 none. Inputs are tested first, so a block with more than 100 of them would claim
        // 1100.
        if (lParam >= 1000 && lParam < 1000 + static_cast<LPARAM>(n->inputNames.size()))
          textAnswer_ = n->inputNames[static_cast<size_t>(lParam - 1000)];
        else if (lParam >= 1100 && lParam < 1100 + static_cast<LPARAM>(n->outputNames.size()))
          textAnswer_ = n->outputNames[static_cast<size_t>(lParam - 1100)];
      }
      return reinterpret_cast<LRESULT>(textAnswer_.c_str());
    }
    case ACQM_BLOCKTYPE: {
      Node* n = ByHostId(wParam);
      return n ? n->type : 0;
    }
    case ACQM_PROFILEPATH: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (buffer != nullptr) CopyBounded(settings_.profilePath, buffer, MAX_PATH);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace hostsim
