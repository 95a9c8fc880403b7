// One EDAS unit: its configuration, session and the task scheduler that the
// blocks of a diagram call in every cycle; the list of configured units.
#include <strings.h>

#include <functional>

#include "edas.h"

namespace edas {

void TEdas::AssignConfig(const TEdas& other) {
  sgName = other.sgName;
  sgEdasIPNummer = other.sgEdasIPNummer;
  sgClientIPNummer = other.sgClientIPNummer;
  SysInfo = other.SysInfo;
  nPaketSizeAIHS = other.nPaketSizeAIHS;
  nPaketSizeAI = other.nPaketSizeAI;
  nPaketSizeAO = other.nPaketSizeAO;
}

void TEdas::Initialize() {
  uAccessed = 0;
  TaskResult = kWorking;
  TaskInProgress = kTaskNone;
  uAIAccessors = uAOAccessors = uDIAccessors = uDOAccessors = uHSAIAccessors = 0;
  for (SHORT i = 0; i < 16; ++i) aAIList[i] = TAIListItem{i, 1, 4, 0, -1};
  for (SHORT i = 0; i < 2; ++i) aAOList[i] = TAOListItem{i, 4};
  nDIOCount = 0;
}

void TEdas::Connect() {
  lhSession = 0;
  std::string client = sgClientIPNummer.Get(), unit = sgEdasIPNummer.Get();
  NpciRepeat("nSessionBegin",
             [&] { return Npci().nSessionBegin(0, client.c_str(), unit.c_str(), 0, 0, &lhSession); });
  if (lhSession == -1) {
    EdasErrorShow("Internal Error (TEDAS.CONNECT): Invalid Session Handle");
  } else if (lhSession == 0) {
    EdasErrorShow(EdasText(32));
  }
}

void TEdas::DisConnect() {
  LONG session = lhSession;
  NpciRepeat("nSessionEnd", [&] { return Npci().nSessionEnd(session); });
}

WORD TEdas::uAccessors(SHORT task) const {
  switch (task) {
    case kTaskAI: return uAIAccessors;
    case kTaskAO: return uAOAccessors;
    case kTaskDI: return uDIAccessors;
    case kTaskDO: return uDOAccessors;
    case kTaskHSAI: return uHSAIAccessors;
    case kTaskNone: return 0;
    default:
      EdasErrorShow("Internal Error (uAccessors): Unknown Task Type");
      return 0;
  }
}

SHORT TEdas::NextTask(SHORT task) const {
  if (task < kTaskAI || task > kTaskNone) {
    EdasErrorShow("Internal Error (NextTask): Unknown Task Type");
    return task;
  }
  // A unit without any block of a scheduled kind keeps no task.
  if (uAIAccessors + uAOAccessors + uDIAccessors + uDOAccessors + uHSAIAccessors == 0) return kTaskNone;
  SHORT t = task;
  do {
    t = t == kTaskNone ? static_cast<SHORT>(kTaskHSAI) : static_cast<SHORT>(t % 5 + 1);
  } while (uAccessors(t) == 0);
  return t;
}

// The next task; the output blocks fill the buffer first, every other kind
// starts with its operation.
void TEdas::NextTaskAfter(SHORT task) {
  TaskInProgress = NextTask(task);
  TaskResult = TaskInProgress == kTaskAO ? kReady : kWorking;
  uAccessed = 0;
}

SHORT TEdas::TaskRequest(SHORT requested, LONG port) {
  const TNpci& n = Npci();
  SHORT& T = TaskInProgress;
  SHORT& R = TaskResult;
  WORD& A = uAccessed;
  if (requested != T) {
    if (T == kTaskNone) {
      T = NextTask(kTaskNone);
      if (T == kTaskAO) {
        R = kReady;
        A = 0;
      } else {
        R = kWorking;
      }
    }
    return kAnswerNotNow;
  }
  switch (T) {
    case kTaskAI:
      if (R == kWorking) {
        LONG r = NpciCall(n.nAIRead(lhSession, 100, nPaketSizeAI, DatenPuffer), "nAIRead");
        if (r == kNpciBusy) return kAnswerNothing;
        if (r > 0) {
          // The buffer holds the last read's values: no packet of them; the
          // failure is in the run's error list.
          NextTaskAfter(kTaskAI);
          return kAnswerNothing;
        }
        // The served block counts itself once it has built its packet.
        R = kReady;
        A = 0;
        return kAnswerServe;
      }
      if (A < uAIAccessors) return kAnswerServe;
      NextTaskAfter(kTaskAI);
      return kAnswerNothing;
    case kTaskAO:
      if (R == kReady) {
        if (A < uAOAccessors) {
          ++A;
          return kAnswerServe;
        }
        R = kWorking;
        return kAnswerNothing;
      }
      if (NpciCall(n.nAOWrite(lhSession, 100, DatenPuffer), "nAOWrite") == kNpciBusy) return kAnswerNothing;
      NextTaskAfter(kTaskAO);
      return kAnswerNothing;
    case kTaskDI:
    case kTaskDO: {
      bool input = T == kTaskDI;
      LONG& current = input ? nDIPort : nDOPort;
      if (port != current) return kAnswerNothing;
      if (R == kWorking) {
        LONG r = input ? NpciCall(n.nDIORead(lhSession, static_cast<WORD>(current), &uDIDaten), "nDIORead")
                       : NpciCall(n.nDIOWrite(lhSession, static_cast<WORD>(current), &uDODaten), "nDIOWrite");
        if (r == kNpciBusy) return kAnswerNothing;
        R = kReady;
        if (input && r > 0) {
          // The word holds the last read's value: no packet of it (the
          // failure is in the run's error list); the port's block counts
          // as served.
          ++A;
          return kAnswerNotNow;
        }
        return kAnswerServe;
      }
      if (A < (input ? uDIAccessors : uDOAccessors)) {
        current = current == 0 ? 1 : 0;
        R = kWorking;
        return kAnswerNotNow;
      }
      NextTaskAfter(T);
      return kAnswerNothing;
    }
    case kTaskHSAI:
      return HsaiRequest();
    default:
      EdasErrorShow("Internal Error (TaskRequest): Unknown Task Type");
      return kAnswerNothing;
  }
}

SHORT TEdas::HsaiRequest() {
  const TNpci& n = Npci();
  SHORT& R = TaskResult;
  bool continuous = nHsaiSchuesse == 2;
  switch (R) {
    case kWorking:
      if (NpciCall(n.nAIHSStatus(lhSession, &PufferInfo, &uStatus), "nAIHSStatus") == kNpciBusy) return kAnswerNotNow;
      if (continuous) {
        if (PufferInfo.TriggerCluster < lOffset) {
          lOffset = -nPaketSizeAIHS;
          ++lOffsetResCount;
        }
        if (lOffset + nPaketSizeAIHS <= PufferInfo.TriggerCluster) {
          R = kFetching;
          return kAnswerNotNow;
        }
        NextTaskAfter(kTaskHSAI);
        return kAnswerNotNow;
      }
      if (nHsaiSchuesse == 0 || nHsaiSchuesse == 1) {
        if (lOffset + nPaketSizeAIHS <= PufferInfo.CurrentCluster) {
          R = kFetching;
          return kAnswerNotNow;
        }
        if (PufferInfo.CurrentCluster == PufferInfo.Count && nHsaiSchuesse == 1) {
          // The ring is full: the unit starts the next shot.
          lOffset = 0;
          LONG total = lSamplesGesamt;
          WORD cluster = static_cast<WORD>(nClusterSize);
          NpciRepeat("nAIHDEnable", [&] { return n.nAIHSEnable(lhSession, 1, total, 0, cluster, 0); });
        }
        NextTaskAfter(kTaskHSAI);
        return kAnswerNotNow;
      }
      return kAnswerNothing;
    case kFetching: {
      LONG r = NpciCall(n.nAIHSRead(lhSession, continuous ? 0 : lOffset, nPaketSizeAIHS, static_cast<WORD>(nClusterSize),
                                    1, 0, DatenPuffer, &PufferInfo, &uStatus, &lXCount),
                        "nAIHSRead");
      if (r == kNpciBusy) return kAnswerBusy;
      if (r > 0) {
        // No packet of old values; the offset stays, so the next pass
        // fetches the same scans again.
        NextTaskAfter(kTaskHSAI);
        return kAnswerNothing;
      }
      ++lPakGesCount;
      R = kReady;
      uAccessed = 1;
      return kAnswerServe;
    }
    case kReady:
      if (uAccessed < uHSAIAccessors) {
        ++uAccessed;
        return kAnswerServe;
      }
      NextTaskAfter(kTaskHSAI);
      return kAnswerNothing;
    default:
      return kAnswerNothing;
  }
}

void TEdas::HerunterFahren() {
  const TNpci& n = Npci();
  LONG s = lhSession;
  WORD cluster = static_cast<WORD>(nClusterSize);
  struct TStep {
    bool wanted;
    const char* name;
    std::function<LONG()> call;
  };
  auto hsRead = [&] {
    return n.nAIHSRead(s, nHsaiSchuesse == 2 ? 0 : lOffset, nPaketSizeAIHS, cluster, 1, 0, DatenPuffer, &PufferInfo,
                       &uStatus, &lXCount);
  };
  const TStep steps[] = {
      {uHSAIAccessors > 0, "nAIHSStatus", [&] { return n.nAIHSStatus(s, &PufferInfo, &uStatus); }},
      {uHSAIAccessors > 0, "nAIHSRead", hsRead},
      {uHSAIAccessors > 0, "nAIHDEnable", [&] { return n.nAIHSEnable(s, 1, lSamplesGesamt, 0, cluster, 0); }},
      {uAOAccessors > 0, "nAOWrite", [&] { return n.nAOWrite(s, 100, DatenPuffer); }},
      {uDIAccessors > 0, "nDIORead", [&] { return n.nDIORead(s, static_cast<WORD>(nDIPort), &uDIDaten); }},
      {uDOAccessors > 0, "nDIOWrite", [&] { return n.nDIOWrite(s, static_cast<WORD>(nDOPort), &uDODaten); }},
      {uAIAccessors > 0, "nAIRead", [&] { return n.nAIRead(s, 100, nPaketSizeAI, DatenPuffer); }},
  };
  for (const TStep& step : steps) {
    if (!step.wanted) continue;
    if (step.call() == kNpciBusy) {
      // The unit is busy: this step is finished through the wrapper and
      // the pass ends here.
      NpciRepeat(step.name, step.call);
      return;
    }
  }
}

// --- TEdasList ---

int TEdasList::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (strcasecmp(m_entries[i].first.c_str(), name.c_str()) == 0) return i;
  }
  return -1;
}

TEdas* TEdasList::Find(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : Unit(i);
}

int TEdasList::Add(const std::string& name, std::unique_ptr<TEdas> unit) {
  m_entries.emplace_back(name, std::move(unit));
  return Count() - 1;
}

void TEdasList::Delete(int i) {
  if (i >= 0 && i < Count()) m_entries.erase(m_entries.begin() + i);
}

void TEdasList::Assign(const TEdasList& source) {
  for (int i = 0; i < source.Count(); ++i) {
    auto unit = std::make_unique<TEdas>();
    unit->Initialize();
    unit->AssignConfig(*source.Unit(i));
    if (BlankStrip(unit->sgName.Get()).empty()) unit->sgName.Set(source.Name(i).substr(0, 15));
    std::string name = unit->sgName.Get();
    Add(name, std::move(unit));
  }
}

// --- probe behind the Ping button ---

bool EdasProbe(HWND owner, const std::string& edasIp, const std::string& clientIp) {
  const TNpci& n = Npci();
  NpciRepeat("nInitSW", [&] { return n.nInitSW(0, 2048, 0); }, false);
  LONG session = 0;
  NpciRepeat("nSessionBegin", [&] { return n.nSessionBegin(0, clientIp.c_str(), edasIp.c_str(), 0, 0, &session); },
             false);
  TSysInfo info{};
  char scratch[256] = {};
  NpciRepeat("nSYSInquire", [&] { return n.nSYSInquire(session, &info, scratch); }, false);
  bool found = false;
  if (info.uDeviceCode == 0xED10) {
    EdasErrorShowOwned(owner, EdasText(150) + " " + EdasText(151));
  } else if (info.uDeviceCode == 0xED20) {
    EdasErrorShowOwned(owner, EdasText(31));
    found = true;
  } else {
    EdasErrorShowOwned(owner, EdasText(32));
  }
  NpciRepeat("nSessionEnd", [&] { return n.nSessionEnd(session); }, false);
  NpciRepeat("nSWDeinit", [&] { return n.nSWDeinit(); }, false);
  return found;
}

}  // namespace edas
