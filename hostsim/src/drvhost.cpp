// The host side of the single-entry driver interface: records, tables and
// the services the drivers call.
#include <hostsim/drvhost.h>
#include <hostsim/host.h>
#include <winplat/hooks.h>

#include "drvhost_internal.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

namespace {

// The services are plain functions without a context argument, so they find their host through
// this pointer. The constructor and Call set it; the destructor clears it if it still names the
// dying host.
DriverHost* g_host = nullptr;
constexpr DWORD kCookie = 0x5A5A;
constexpr size_t kSlotsPerGroup = 64;

using drv::Get;
using drv::Put;
using drv::PutPtr;

// Reads the pointer unchecked, so a service may run only while a host exists.
DriverHost& H() { return *g_host; }

// Interrupt handlers of the drivers, called from the bus's board threads.
std::atomic<drv::Handler> g_irqHandlers[16];
// The bus's handler takes no argument that tells which interrupt fired, so the number is baked
// into one function per interrupt. The driver's handler is looked up when the interrupt arrives;
// null means it was removed meanwhile and nothing is called.
template <int N>
void Trampoline() {
  if (drv::Handler h = g_irqHandlers[N].load(std::memory_order_acquire)) h();
}
// Expands 0 to 15 into a table in which entry N is the trampoline for interrupt N, so InstallIrq
// can index it directly.
template <int... N>
constexpr std::array<devsim::InterruptHandler, 16> MakeTrampolines(std::integer_sequence<int, N...>) {
  return {&Trampoline<N>...};
}
constexpr auto kTrampolines = MakeTrampolines(std::make_integer_sequence<int, 16>{});

void InstallIrq(DWORD irq, drv::Handler h) {
  if (irq >= 16) return;
  // Stored before the bus is told, so an interrupt that arrives at once already finds its handler.
  // On removal the same order makes a trampoline that is still hooked up do nothing. The release
  // store pairs with the acquire load in Trampoline.
  g_irqHandlers[irq].store(h, std::memory_order_release);
  H().Bus().SetHandler(static_cast<int>(irq), h != nullptr ? kTrampolines[irq] : nullptr);
}

// The driver passes the address of its buffer pointer; a null at either level skips the copy. No
// length is checked, so the buffer must hold 255 bytes: a text of 300 bytes is cut to 254 and the
// zero goes to index 254.
void CopyText(char** target, const std::string& text) {
  if (target == nullptr || *target == nullptr) return;
  size_t n = std::min<size_t>(text.size(), 254);
  std::memcpy(*target, text.data(), n);
  (*target)[n] = 0;
}

}  // namespace

// The services, one stdcall function per slot.
struct DriverHostServices {
  // Appends without looking for an earlier entry, so a channel scaled twice appears twice in
  // inScales, in call order.
  static void WINAPI Scale(DWORD, DWORD g, DWORD s, DWORD p, double f, double o, LONG k) {
    H().inScales.push_back({int(g), int(s), int(p), f, o, k});
  }
  static void WINAPI OutScale(DWORD, DWORD g, DWORD s, DWORD p, double f, double o, LONG k) {
    H().outScales.push_back({int(g), int(s), int(p), f, o, k});
  }
  static void WINAPI Interval(DWORD, DWORD g, double v) { H().intervals.emplace_back(int(g), v); }
  static void WINAPI ChannelName(DWORD, DWORD g, DWORD s, DWORD p, char** t, DWORD) {
    CopyText(t, "K" + std::to_string(g) + "." + std::to_string(s) + "." + std::to_string(p));
  }
  static void WINAPI UnitName(DWORD, DWORD g, char** t, DWORD) { CopyText(t, "Gruppe " + std::to_string(g)); }
  static void WINAPI RecordedChannel(DWORD, DWORD g, DWORD, DWORD p, double* second, double* first, BYTE*,
                                     char** t, DWORD) {
    CopyText(t, "V");
    // There is no break, so the latest scale reported for this group and position wins; the sub
    // number is not compared. Without a match both outputs keep what the driver put there. Note
    // that the factor goes to first, although second comes earlier in the parameters.
    for (const auto& sc : H().inScales) {
      if (sc.group == int(g) && sc.position == int(p)) {
        *first = sc.factor;
        *second = sc.offset;
      }
    }
  }
  static double WINAPI SampleInterval(DWORD, DWORD) { return H().sampleInterval; }
  static LONG WINAPI DmaValues(DWORD, DWORD) { return H().dmaValues; }
  static BOOL WINAPI RateText(DWORD, DWORD) { return H().rateText || H().refuse40; }
  static BOOL WINAPI Refuse44(DWORD, DWORD) { return H().refuse44; }
  static BOOL WINAPI RecordAccept(DWORD, BYTE*, DWORD, DWORD, const char*) { return TRUE; }
  static BOOL WINAPI Room(DWORD, LONG) { return H().roomForRecording; }
  static void WINAPI RunFeatures(DWORD, DWORD, DWORD, DWORD, BYTE*, LONG* b, LONG* c, BYTE*, WORD* e) {
    *b = 0;
    *c = 1;
    *e = 0;
  }
  static void WINAPI OpenFlags(DWORD, DWORD, DWORD, DWORD) {}
  static void WINAPI SlotPosition(DWORD, DWORD slot, DWORD pos) { H().slotPositions.emplace_back(slot, WORD(pos)); }
  // Sorts the group's channel entries in place with the driver's own comparison. That function
  // takes 104-byte records, so the entries are widened into zero-padded copies, sorted, and
  // written back at their packed size. The sort is stable: entries that compare equal keep their
  // order.
  static void WINAPI Sort(DWORD, BYTE* group, DWORD, DWORD count, drv::SortCompare less) {
    ++H().sorts;
    BYTE* entries = drv::Ptr<BYTE>(group, drv::kGroupChannels);
    std::vector<drv::Bytes104> copies(count);
    for (DWORD i = 0; i < count; ++i) {
      std::memset(copies[i].b, 0, 104);
      std::memcpy(copies[i].b, entries + i * drv::kChannelSize, drv::kChannelSize);
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [less](const drv::Bytes104& a, const drv::Bytes104& b) { return drv::Yes(less(a, b)); });
    for (DWORD i = 0; i < count; ++i) std::memcpy(entries + i * drv::kChannelSize, copies[i].b, drv::kChannelSize);
  }
  // Adds one channel for each entry of the first group whose mode is 3, and returns the number of
  // the first channel added. The result is 0 if no group has that mode or the group is empty.
  static void WINAPI ChannelEdit(DWORD, DWORD, BYTE* edit, WORD* first) {
    Put<LONG>(edit, 0, 7);
    DriverHost::Group* g = nullptr;
    LONG number = 0;
    for (size_t i = 0; (g = GroupOfIndex(i)) != nullptr; ++i) {
      if (Get<LONG>(g->Record(), drv::kGroupMode) != 3) continue;
      for (int j = 1; j <= g->Count(); ++j) {
        LONG n = AddChannel("Rohkanal " + std::to_string(j), "V", {});
        if (number == 0) number = n;
      }
      break;
    }
    *first = static_cast<WORD>(number);
  }
  static DriverHost::Group* GroupOfIndex(size_t i) { return H().GroupPtr(i); }
  static void WINAPI RecordFile(DWORD, BYTE*, DWORD, DWORD, char** t, DWORD, DWORD) { CopyText(t, winplat::Utf8ToAnsi(H().recordFile)); }
  static BOOL WINAPI SetupMayGo(DWORD, BYTE*) { return TRUE; }
  // Walks the groups through a cursor kept between calls. Asking for 1/0 restarts it; other
  // numbers are not looked up. With groups 1/0 and 2/0, the first call copies group 1 and returns
  // 2/0, the second copies group 2 and returns 0/0, which marks the end. A further call leaves the
  // image untouched.
  static void WINAPI NextGroup(DWORD, BYTE* g, BYTE* s, BYTE* image, BYTE*, drv::Bytes18) {
    static size_t cursor = 0;
    if (*g == 1 && *s == 0) cursor = 0;
    DriverHost::Group* grp = GroupOfIndex(cursor);
    if (grp != nullptr) {
      std::memcpy(image, grp->Record(), drv::kGroupSize);
      ++cursor;
    }
    DriverHost::Group* next = GroupOfIndex(cursor);
    *g = next != nullptr ? next->record[0] : 0;
    *s = next != nullptr ? next->record[1] : 0;
  }
  // The value is not a parameter: the driver leaves it in the call record before calling, so it
  // has to be taken out here, before the next one replaces it.
  static void WINAPI ValueReady(DWORD, DWORD g, DWORD s, DWORD p) {
    H().values.push_back({int(g), int(s), int(p), Get<LONG>(H().CallRecord(), drv::kCallValue)});
  }
  // Plays the outputs list round and round, with j counting from 1: with three outputs, j = 4
  // gives the first again. The value travels back in the call record and the flag through the
  // pointer. An empty list leaves both as they were.
  static void WINAPI NextOutput(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD j, BYTE* flag) {
    auto& o = H().outputs;
    if (o.empty()) return;
    const auto& v = o[(j - 1) % o.size()];
    *flag = v.first ? 1 : 0;
    Put<LONG>(H().CallRecord(), drv::kCallValue, v.second);
  }
  // Same rotation as NextOutput, but the value goes to the cycle field of the call record and is
  // stored as 16 bits.
  static void WINAPI CycleOutput(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD j, BYTE* flag) {
    auto& o = H().outputs;
    if (o.empty()) return;
    const auto& v = o[(j - 1) % o.size()];
    *flag = v.first ? 1 : 0;
    Put<WORD>(H().CallRecord(), drv::kCallCycleValue, v.second);
  }
  static void WINAPI RecordEnded(DWORD, DWORD g) { H().recordEnded.push_back(int(g)); }
  // Polling is also what makes simulated time pass: a driver loop that asks here moves the bus
  // clock by stopPollAdvance per call. The longest gap between polls is measured in real time
  // instead, from the second poll on. With stopAfterPolls = 5 the fifth poll is the first to
  // answer yes; 0 means no stop.
  static BOOL WINAPI StopAsked(DWORD) {
    DriverHost& h = H();
    auto now = std::chrono::steady_clock::now();
    if (h.stopPolls > 0) {
      h.maxStopPollGap = std::max(h.maxStopPollGap, std::chrono::duration<double>(now - h.lastStopPoll).count());
    }
    h.lastStopPoll = now;
    ++h.stopPolls;
    h.Bus().Clock().Advance(h.stopPollAdvance);
    return h.stopAfterPolls > 0 && h.stopPolls >= h.stopAfterPolls;
  }
  // Advances the simulated clock rather than sleeping here; 250 ms become 0.25 s.
  static void WINAPI Wait(DWORD, DWORD ms) { H().Bus().Clock().Advance(ms / 1000.0); }
  static void WINAPI SetupBegins(DWORD) {}
  static void WINAPI CycleValue(DWORD, DWORD g, DWORD s, DWORD p) {
    DriverHost& h = H();
    // Counted even when logging is off, so long runs can be checked without storing their values.
    ++h.cycleValueCalls;
    if (h.logCycleValues) h.cycleValues.push_back({int(g), int(s), int(p), Get<WORD>(h.CallRecord(), drv::kCallCycleValue)});
  }
  static BOOL WINAPI CycleEnd(DWORD, BYTE*) { return H().cycleEnds; }
  static void WINAPI CycleEnded(DWORD, BYTE*) { ++H().cycleEndedCalls; }
  static void WINAPI IrqInstall(DWORD, DWORD irq, drv::Handler h, DWORD*, DWORD*) { InstallIrq(irq, h); }
  static void WINAPI IrqRemove(DWORD irq, void*, void*) { InstallIrq(irq, nullptr); }
  // Gives the driver a zeroed block and stores its address in a 32-bit cell, which requires 32-bit
  // pointers. A refusal leaves the cell alone. Blocks of kSharedBlockSize are counted, so
  // BlockFree must be given the same length for the count to balance.
  static BOOL WINAPI BlockAlloc(void** field, LONG length) {
    if (!H().allocShared || length <= 0) return FALSE;
    *static_cast<DWORD*>(static_cast<void*>(field)) =
        static_cast<DWORD>(reinterpret_cast<uintptr_t>(std::calloc(1, static_cast<size_t>(length))));
    if (length == drv::kSharedBlockSize) ++H().sharedBlocks;
    return TRUE;
  }
  static BOOL WINAPI BlockFree(void** field, LONG length) {
    DWORD* cell = static_cast<DWORD*>(static_cast<void*>(field));
    std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(*cell)));
    *cell = 0;
    if (length == drv::kSharedBlockSize) --H().sharedBlocks;
    return TRUE;
  }
  static void WINAPI BoardSetup(DWORD, drv::Bytes18, DWORD) {}
  static void WINAPI Recorded(DWORD, drv::Bytes28 head, DWORD, drv::Bytes20 d) {
    DriverHost::Recorded r;
    std::memcpy(r.description.data(), d.b, 20);
    r.group = head.b[0];
    H().recorded.push_back(r);
  }

  // Host functions of the information record.
  static void WINAPI OpenPorts(void*, DWORD base, DWORD n) { H().openedPorts.emplace_back(uint16_t(base), int(n)); }
  static LONG WINAPI FreeMemory(void*) { return H().freeMemory; }
  // Index 7 yields the data directory, other indexes an empty text. No length is passed, so the
  // driver's buffer must have room for the whole path and its final zero.
  static void WINAPI Text(void*, WCHAR* out, LONG index) {
    std::u16string t;
    if (index == 7) {
      t = winplat::Utf8ToUtf16(H().dataDirectory);
    }
    std::copy(t.begin(), t.end(), out);
    out[t.size()] = 0;
  }
  // A dot is put between name and extension but nothing between directory and name, so the
  // directory must bring its own trailing separator.
  static void WINAPI FileName(void*, BYTE* result, BYTE* dir, BYTE* name, BYTE* ext) {
    drv::PutShort(result, 0, drv::GetShort(dir, 0) + drv::GetShort(name, 0) + "." + drv::GetShort(ext, 0));
  }
  static void WINAPI WaitMs(void*, DWORD ms) { H().Bus().Clock().Advance(ms / 1000.0); }
  static void WINAPI Lock(void*, void* address, DWORD length) { H().locked.emplace_back(address, length); }

  static void WINAPI DmaIrqInstall(DWORD, DWORD irq, drv::Handler h) { InstallIrq(irq, h); }
  // The argument is not used: every interrupt that has a handler is cleared, including those set
  // through IrqInstall.
  static void WINAPI DmaIrqRemove(DWORD) {
    for (DWORD i = 0; i < 16; ++i) {
      if (g_irqHandlers[i].load() != nullptr) InstallIrq(i, nullptr);
    }
  }
};

DriverHost* DriverHost::Current() { return g_host; }

// A library or entry that cannot be found does not throw: loadError_ keeps the reason, the records
// are still built, and Call then does nothing. The buffers get their size here because their
// addresses are stored in one another below; resizing one later would leave stale pointers.
DriverHost::DriverHost(devsim::IsaBus* bus, const std::string& library, const char* entry, int boards)
    : bus_(bus), call_(drv::kCallSize), info_(drv::kHostInfoSize), list_(drv::kBoardListSize),
      boards_(drv::kBoardSize * static_cast<size_t>(boards)), services_(drv::kServiceTableSize), run_(64) {
  g_host = this;
  module_ = LoadLibraryW(winplat::Utf8ToUtf16(library).c_str());
  if (module_ == nullptr) {
    loadError_ = "cannot load " + library;
  } else {
    entry_ = reinterpret_cast<drv::Entry>(reinterpret_cast<void*>(GetProcAddress(module_, entry)));
    if (entry_ == nullptr) loadError_ = std::string("no entry ") + entry + " in " + library;
  }
  using S = DriverHostServices;
  // The cast drops the function's type, so the compiler cannot compare a service with what the
  // driver expects. Since the services are stdcall and clear their own arguments, a changed
  // parameter list would upset the driver's stack.
  auto svc = [this](size_t slot, auto fn) { PutPtr(services_.data(), slot, reinterpret_cast<const void*>(fn)); };
  svc(drv::sInScale, &S::Scale);
  svc(drv::sOutScale, &S::OutScale);
  svc(drv::sGroupInterval, &S::Interval);
  svc(drv::sChannelName, &S::ChannelName);
  svc(drv::sUnitName, &S::UnitName);
  svc(drv::sRecordedChannel, &S::RecordedChannel);
  svc(drv::sSampleInterval, &S::SampleInterval);
  svc(drv::sDmaValues, &S::DmaValues);
  svc(drv::sRateText, &S::RateText);
  svc(drv::sRefuse44, &S::Refuse44);
  svc(drv::sRecordAccept, &S::RecordAccept);
  svc(drv::sRoom, &S::Room);
  svc(drv::sRunFeatures, &S::RunFeatures);
  svc(drv::sOpenFlags, &S::OpenFlags);
  svc(drv::sSlotPosition, &S::SlotPosition);
  svc(drv::sSort, &S::Sort);
  svc(drv::sChannelEdit, &S::ChannelEdit);
  svc(drv::sRecorded, &S::Recorded);
  svc(drv::sRecordFile, &S::RecordFile);
  svc(drv::sSetupMayGo, &S::SetupMayGo);
  svc(drv::sNextGroup, &S::NextGroup);
  svc(drv::sValueReady, &S::ValueReady);
  svc(drv::sNextOutput, &S::NextOutput);
  svc(drv::sRecordEnded, &S::RecordEnded);
  svc(drv::sStopAsked, &S::StopAsked);
  svc(drv::sWait, &S::Wait);
  svc(drv::sSetupBegins, &S::SetupBegins);
  svc(drv::sCycleValue, &S::CycleValue);
  svc(drv::sCycleEnd, &S::CycleEnd);
  svc(drv::sCycleEnded, &S::CycleEnded);
  svc(drv::sCycleOutput, &S::CycleOutput);
  svc(drv::sDmaAlloc, &dmahost::DmaAlloc);
  svc(drv::sDmaFree, &dmahost::DmaFree);
  svc(drv::sDmaPrepare, &dmahost::DmaPrepare);
  svc(drv::sDmaUnprepare, &dmahost::DmaUnprepare);
  svc(drv::sDmaProgram, &dmahost::DmaProgram);
  svc(drv::sIrqInstall, &S::IrqInstall);
  svc(drv::sIrqRemove, &S::IrqRemove);
  svc(drv::sDmaStop, &dmahost::DmaStop);
  svc(drv::sDmaNextScan, &dmahost::DmaNextScan);
  svc(drv::sSharedPrepare, &dmahost::SharedPrepare);
  svc(drv::sBlockAlloc, &S::BlockAlloc);
  svc(drv::sBlockFree, &S::BlockFree);
  svc(drv::sRecOpen, &dmahost::RecOpen);
  svc(drv::sRecStart, &dmahost::RecStart);
  svc(drv::sRecRunning, &dmahost::RecRunning);
  svc(drv::sRecEnd, &dmahost::RecEnd);
  svc(drv::sDmaIrqInstall, &S::DmaIrqInstall);
  svc(drv::sDmaIrqRemove, &S::DmaIrqRemove);
  svc(drv::sDmaSwitch, &dmahost::DmaSwitch);
  svc(drv::sRecBytes, &dmahost::RecBytes);
  svc(drv::sBoardSetup, &S::BoardSetup);

  auto fn = [this](size_t field, auto f) { PutPtr(info_.data(), field, reinterpret_cast<const void*>(f)); };
  fn(drv::kInfoFileName, &S::FileName);
  fn(drv::kInfoWait, &S::WaitMs);
  fn(drv::kInfoFreeMemory, &S::FreeMemory);
  fn(drv::kInfoText, &S::Text);
  fn(drv::kInfoLock, &S::Lock);
  fn(drv::kInfoOpenPorts, &S::OpenPorts);
  // The record holds the addresses of these members, not their values, so a change made after
  // construction is visible to the driver.
  PutPtr(info_.data(), drv::kInfoSilent, &silent);
  PutPtr(info_.data(), drv::kInfoRecordWanted, &recordWanted);
  PutPtr(info_.data(), drv::kInfoRefuse, &refuseGroup);
  // Static because the record keeps its address after the constructor returns; reset separately
  // because the initializer runs just once, while a later host must start with 0.
  static BYTE abortFlag = 0;
  abortFlag = 0;
  PutPtr(info_.data(), drv::kInfoAbort, &abortFlag);
  static BYTE recordByte = 3;
  PutPtr(info_.data(), drv::kInfoRecordByte, &recordByte);

  // Links the records into the chain the driver follows: a group record leads to the board list
  // and the call record, and the call record to the services and the host information.
  PutPtr(call_.data(), drv::kCallServices, services_.data());
  PutPtr(call_.data(), drv::kCallHostInfo, info_.data());
  Put<WORD>(call_.data(), drv::kCallCookie, kCookie);
  Put<LONG>(call_.data(), drv::kCallLanguage, 1);
  Put<WORD>(list_.data(), drv::kListCount, static_cast<WORD>(boards));
  PutPtr(list_.data(), drv::kListBoards, boards_.data());
  PutPtr(list_.data(), drv::kListCall, call_.data());
  for (int n = 1; n <= boards; ++n) SetBoardName(n, "Karte " + std::to_string(n));
}

DriverHost::~DriverHost() {
  // Handlers go first, since their code lies in the module released below. InstallIrq reaches the
  // bus through g_host, which is therefore cleared last.
  for (DWORD i = 0; i < 16; ++i) {
    if (g_irqHandlers[i].load() != nullptr) InstallIrq(i, nullptr);
  }
  if (dma.file != nullptr) CloseHandle(dma.file);
  if (module_ != nullptr) FreeLibrary(module_);
  if (g_host == this) g_host = nullptr;
}

// Groups are held by pointer, so the returned reference and the record addresses stay valid as
// more groups are added. The entries are sized once from count, and the tables are rebuilt because
// their size depends on the number of groups.
DriverHost::Group& DriverHost::AddGroup(int number, int sub, LONG mode, int count, size_t entrySize) {
  auto g = std::make_unique<Group>();
  g->record.assign(drv::kGroupSize, 0);
  g->entrySize = entrySize;
  g->entries.assign(entrySize * static_cast<size_t>(count), 0);
  g->record[drv::kGroupNumber] = static_cast<BYTE>(number);
  g->record[drv::kGroupSub] = static_cast<BYTE>(sub);
  PutPtr(g->record.data(), drv::kGroupList, list_.data());
  Put<WORD>(g->record.data(), drv::kGroupCount, static_cast<WORD>(count));
  Put<LONG>(g->record.data(), drv::kGroupMode, mode);
  PutPtr(g->record.data(), drv::kGroupChannels, g->entries.data());
  // Output groups carry their call record at +23, input groups at +25.
  PutPtr(g->record.data(), entrySize == drv::kOutChannelSize ? drv::kGroupOutCall : drv::kGroupCall, call_.data());
  // Sizes must match the strides in BuildTables: 64 slots, a ring of 256 bytes for each, and 18 *
  // 8 = 144 value bytes per slot.
  g->slots.assign(drv::kHostChannelSlotSize * kSlotsPerGroup, 0);
  g->rings.assign(kSlotsPerGroup, std::vector<BYTE>(4 * 64, 0));
  g->values.assign(18 * 8 * kSlotsPerGroup, 0);
  groups_.push_back(std::move(g));
  BuildTables();
  return *groups_.back();
}

void DriverHost::SetTrigger(Group& g, LONG matchValue, BYTE kind, int16_t refuse, WORD pretrigger,
                            const std::string& name) {
  // One buffer holds the 89-byte record and, behind it, the 32 bytes of data its pointer at offset
  // 85 refers to. BuildTables copies just the first 89 bytes, so the copy still points into this
  // buffer, which must live on.
  g.trigger.assign(89 + 32, 0);
  drv::PutShort(g.trigger.data(), 0, name, 20);
  BYTE* data = g.trigger.data() + 89;
  PutPtr(g.trigger.data(), 85, data);
  Put<LONG>(data, 12, matchValue);
  Put<WORD>(data, 16, pretrigger);
  data[20] = kind;
  Put<int16_t>(data, 27, refuse);
  BuildTables();
}

// The configuration tables the MEC1000 driver reads, rebuilt whenever a
// group is added.
void DriverHost::BuildTables() {
  size_t n = groups_.size();
  // At least one entry is allotted, so the addresses stored at the end are usable even without
  // groups.
  cfg_.assign(drv::kHostBoardCfgSize * std::max<size_t>(n, 1), 0);
  blockRec_.assign(32, 0);
  Put<int16_t>(blockRec_.data(), 22, 1);
  recs51_.assign(51 * kSlotsPerGroup * std::max<size_t>(n, 1), 0);
  recs37_.assign(37 * kSlotsPerGroup * std::max<size_t>(n, 1), 0);
  triggerIndex_.assign(256, 0);
  triggerRecs_.assign(89 * std::max<size_t>(n, 1), 0);
  static std::vector<std::vector<BYTE>> subUnits;
  subUnits.assign(n, std::vector<BYTE>(16, 0));
  for (size_t i = 0; i < n; ++i) {
    Group& g = *groups_[i];
    int number = g.record[0];
    // Entries are placed by group number, counted from 1. If group 3 is added while there are two
    // groups in total, it is skipped now and gets its entry once a third group triggers the next
    // rebuild.
    if (number < 1 || static_cast<size_t>(number) > n) continue;
    BYTE* cfg = cfg_.data() + (number - 1) * drv::kHostBoardCfgSize;
    Put<WORD>(cfg, 40, 1);
    Put<LONG>(cfg, 72, samplesPerChannel);
    Put<double>(cfg, 92, sampleInterval);
    PutPtr(cfg, 124, blockRec_.data());
    PutPtr(cfg, 128, subUnits[i].data());
    Put<WORD>(subUnits[i].data(), 0, static_cast<WORD>(kSlotsPerGroup));
    PutPtr(subUnits[i].data(), 8, g.slots.data());
    for (size_t j = 0; j < kSlotsPerGroup; ++j) {
      BYTE* slot = g.slots.data() + j * drv::kHostChannelSlotSize;
      // A running number from 1 across all groups: slot j = 2 of the second group gets 1 * 64 + 2
      // + 1 = 67. The 51-byte and 37-byte records are both found with it, minus one.
      WORD index = static_cast<WORD>(i * kSlotsPerGroup + j + 1);
      Put<WORD>(slot, 0, 64);
      PutPtr(slot, 20, g.rings[j].data());
      Put<WORD>(slot, 32, index);
      BYTE* r51 = recs51_.data() + (index - 1) * 51;
      Put<LONG>(r51, 22, 8270);
      Put<LONG>(r51, 26, index);
      PutPtr(recs37_.data() + (index - 1) * 37, 33, g.values.data() + j * 18 * 8);
    }
    // The index is looked up by group number and gives the record's position counted from 1, so 0
    // means that the group has no trigger.
    if (!g.trigger.empty()) {
      std::memcpy(triggerRecs_.data() + i * 89, g.trigger.data(), 89);
      triggerIndex_[number - 1] = static_cast<BYTE>(i + 1);
    }
  }
  tables119_.assign(320, 0);
  tables123_.assign(64, 0);
  PutPtr(tables119_.data(), 262, recs51_.data());
  PutPtr(tables119_.data(), 306, triggerRecs_.data());
  PutPtr(tables123_.data(), 24, recs37_.data());
  // Stored afresh on each rebuild, because assigning a larger size can move a table and leave the
  // old address dangling.
  PutPtr(info_.data(), drv::kInfoBoardCfg, cfg_.data());
  Put<LONG>(info_.data(), drv::kInfoBoardCount, static_cast<LONG>(n));
  PutPtr(info_.data(), drv::kInfoTriggerIndex, triggerIndex_.data());
  PutPtr(info_.data(), drv::kInfoTables119, tables119_.data());
  PutPtr(info_.data(), drv::kInfoTables123, tables123_.data());
}

void DriverHost::Call(DWORD code, void* record) {
  // Makes this host current before the driver runs, so that services called from inside the entry
  // reach it even if another host was created since.
  g_host = this;
  if (entry_ != nullptr) entry_(code, record);
}

}  // namespace hostsim
