// Value transfer of each cycle (block values, single values, outputs,
// interrupt mode), the stop and the tear-down of a run.
#include <windows.h>
#include <host/hostmeas.h>

#include "hbmdrv.h"

namespace hbm {

namespace {

// The first channel's block id stands for the whole list. With a count of zero the field is not
// read, and the empty id goes into the connector lookup.
std::string BlockIdOf(const char* field, size_t size, WORD count) {
  return count == 0 ? std::string() : FixedText(field, size);
}
std::string InputBlockId(const TInputLst* list) {
  return list->pChannels == nullptr ? std::string()
                                    : BlockIdOf(list->pChannels[0].szBlockId, sizeof list->pChannels[0].szBlockId,
                                                list->uChannelLstLength);
}
std::string OutputBlockId(const TOutputLst* list) {
  return list->pChannels == nullptr ? std::string()
                                    : BlockIdOf(list->pChannels[0].szBlockId, sizeof list->pChannels[0].szBlockId,
                                                list->uChannelLstLength);
}

void ConnectionLost() { ErrorMessage2("Verbindung unterbrochen. Messung wird beendet", "Verbindung unterbrochen. Messung wird beendet"); }

// The table hangs behind two pointers, and a null at any level gives a null result, which the
// callers check before they use an entry.
TIntrFunctionTable* IntrTable(TAcqServiDLL* services) {
  return services != nullptr && services->ppIntrTable != nullptr ? *services->ppIntrTable : nullptr;
}

// Reads the single value of the connector; false (after the message) when
// the connection is lost.
bool SingleValue(const Connector& c, double* value) {
  State& s = S();
  // Starts as a failure, so an absent device interface takes the same path as a bad status:
  // message, then false.
  LONG status = 1;
  if (s.spInterface) s.spInterface->GetSingleMeasurementValue(c.Deviceindex, c.Connectorindex, c.Signalindex, value, &status);
  if (status != 0) {
    ConnectionLost();
    return false;
  }
  return true;
}

// Hands over queued scans and asks the devices when no complete scan is left in the queue. The
// queue holds samples one after the other, each with width values in the device's signal order;
// before the hand-over they are rearranged into the order of the host's list.
void BlockValues(TInputLst* list) {
  State& s = S();
  int m = MeasurementOf(list);
  if (m < 0 || !s.spInterface) return;
  MeasurementSlot& slot = s.slots[m];
  const LONG n = list->uChannelLstLength;
  const LONG width = slot.registeredSignals;
  if (width <= 0 || n <= 0) return;
  // Counts complete scans: with width 2, seven queued values make three.
  size_t pending = slot.values.size() / static_cast<size_t>(width);
  LONG newSamples = 0;
  if (pending == 0) {
    // Up to 100 attempts without a pause, ended by the first one that brings usable samples. If
    // none does, the cycle ends without a call to the host.
    for (int attempt = 0; attempt < 100 && newSamples == 0; ++attempt) {
      LONG signals = width, status = 0;
      // A reference to the slot's own pointer. Resetting it to null after each destroy keeps the
      // slot from holding a freed array, which InputDeInit would otherwise destroy a second time.
      SAFEARRAY*& values = slot.pLMeasurementValues;
      SafeArrayDestroy(values);
      values = nullptr;
      s.spInterface->GetMeasurementValues(m, &values, &signals, &newSamples, &status);
      if (status != 0) {
        SafeArrayDestroy(values);
        values = nullptr;
        ConnectionLost();
        return;
      }
      if (newSamples <= 0 || values == nullptr) {
        newSamples = 0;
        continue;
      }
      // Start values of -1 turn a failed query into a size of 0, which the shape check rejects.
      // The calls return the highest index, hence the + 1: two signals give an upper bound of 1.
      LONG rowsUpper = -1, samplesUpper = -1;
      SafeArrayGetUBound(values, 1, &rowsUpper);
      SafeArrayGetUBound(values, 2, &samplesUpper);
      // The array may have room for more samples than were reported, but not for fewer, because
      // the copy below reads newSamples * width values straight from its data.
      if (signals != width || rowsUpper + 1 != width || samplesUpper + 1 < newSamples) {
        // Values of another shape than the signals registered: dropped.
        Debug(4, "HBM: %i signals delivered, %i registered", static_cast<int>(signals), static_cast<int>(width));
        newSamples = 0;
      } else {
        const double* data = static_cast<const double*>(values->pvData);
        size_t dropped = 0;
        // The first dimension of a SAFEARRAY varies fastest, so the plain index walks through the
        // signals of sample 0, then those of sample 1, which is the order the queue expects.
        for (size_t i = 0, total = static_cast<size_t>(newSamples) * width; i < total; ++i) {
          if (!slot.values.push(data[i])) ++dropped;
        }
        // Logged once per slot while the flag is set, since a full queue would otherwise write a
        // line at each fetch.
        if (dropped > 0 && !slot.overflowReported) {
          slot.overflowReported = true;
          LogLine(Format("HBM: value queue of measurement %i full, values dropped", m));
        }
      }
      SafeArrayDestroy(values);
      values = nullptr;
    }
  }
  if (pending + static_cast<size_t>(newSamples) == 0) return;
  // Counted anew from the queue and not from newSamples, because a full queue may have taken fewer
  // values than were delivered.
  size_t scans = slot.values.size() / static_cast<size_t>(width);
  // The rest stays queued for later cycles: three scans with a limit of 1 are spread over three
  // calls.
  if (scans > static_cast<size_t>(s.uMaxScanNumber)) scans = static_cast<size_t>(s.uMaxScanNumber);
  if (scans == 0) return;
  // List channels to which no signal is assigned keep NoValue().
  slot.scanBuffer.assign(static_cast<size_t>(n) * scans, NoValue());
  for (size_t i = 0; i < scans; ++i) {
    for (LONG j = 0; j < width; ++j) {
      // Popped before the position is checked, because a signal without a place in the list must
      // still leave the queue or the following values would shift by one.
      double v = slot.values.pop();
      LONG position = j < static_cast<LONG>(slot.signalCorrespondence.size()) ? slot.signalCorrespondence[j] : -1;
      // The buffer is filled scan by scan: with n = 2, position 1 of scan 1 lands at index 1 + 1 *
      // 2 = 3.
      if (position >= 0 && position < n) slot.scanBuffer[position + i * n] = v;
    }
  }
  slot.IsFirstSample = false;
  InputValueScanSet(list->pServices, list->lTask, static_cast<WORD>(n), static_cast<WORD>(scans), slot.scanBuffer.data());
}

}  // namespace

// Block lists go to BlockValues, single-value lists are read channel by channel, and other modes,
// interrupt lists among them, are left alone.
void InputValueGet(TInputLst* list) {
  if (list->lMode == eInputBlock) {
    BlockValues(list);
    return;
  }
  if (list->lMode != eInputSingle) return;
  std::string blockId = InputBlockId(list);
  for (LONG i = 0; i < list->uChannelLstLength; ++i) {
    const Connector* c = ConnectorOf(blockId, list->pChannels[i].lChannelNumber);
    if (c == nullptr) {
      Debug(9, "HBM: no channel with terminal %i", static_cast<int>(list->pChannels[i].lChannelNumber));
      // The channel gets no value in this cycle; the others keep their numbers, because the host
      // number comes from i and not from a count of hits.
      continue;
    }
    double value = 0;
    // Ends the cycle at the first lost connection, so the message appears once. Channels before
    // this one already have their new value.
    if (!SingleValue(*c, &value)) return;
    // The value travels in the services record, so it must be set before InputValueSet is called
    // for the channel.
    list->pServices->dValue = value;
    InputValueSet(list->pServices, list->lTask, static_cast<WORD>(i + 1));
  }
}

// Asks the host for each channel whether a new value exists and writes just those to the device.
// The two paths differ in the question alone: the interrupt table or the regular OutputValueGet.
void OutputValueSet(TOutputLst* list, bool interrupt) {
  State& s = S();
  std::string blockId = OutputBlockId(list);
  for (LONG i = 0; i < list->uChannelLstLength; ++i) {
    const TOutputChannel& ch = list->pChannels[i];
    const Connector* c = ConnectorOf(blockId, ch.lChannelNumber);
    if (c == nullptr) {
      Debug(9, "HBM: no channel with terminal %i", static_cast<int>(ch.lChannelNumber));
      continue;
    }
    LONG changed = 0;
    if (interrupt) {
      TIntrFunctionTable* table = IntrTable(list->pServices);
      if (table == nullptr || table->pOutputValueGet == nullptr) return;
      BYTE flag = static_cast<BYTE>(changed & 0xFF);
      // The interrupt entry takes the output id and the task as separate low and high bytes:
      // 0x1234 goes over as 0x34 and 0x12.
      table->pOutputValueGet(list->pServices->wIdentifier, static_cast<BYTE>(ch.lOutputId & 0xFF),
                             static_cast<BYTE>((ch.lOutputId >> 8) & 0xFF), ch.wOutputId2,
                             static_cast<BYTE>(list->lTask & 0xFF), static_cast<BYTE>((list->lTask >> 8) & 0xFF),
                             static_cast<WORD>(i + 1), &flag);
      changed = flag;
    } else {
      OutputValueGet(list->pServices, ch.lOutputId, ch.wOutputId2, list->lTask, static_cast<WORD>(i + 1), &changed);
    }
    // The value itself is read from the services record, where the host call above leaves it, so
    // it has to be used before the next channel is asked.
    if (changed != 0 && s.spInterface) {
      LONG result = 0;
      s.spInterface->SetSingleMeasurementValue(c->Deviceindex, c->Connectorindex, c->Signalindex,
                                               list->pServices->dValue, &result);
    }
  }
}

void IntrInputValueGet(TInputLst* list) {
  TIntrFunctionTable* table = IntrTable(list->pServices);
  if (table == nullptr || list->pChannels == nullptr || list->uChannelLstLength == 0) return;
  WORD id = list->pServices->wIdentifier;
  // The flag on the first channel latches an overflow for the whole list. From then on no values
  // are exchanged; the host is merely asked whether its buffer is empty.
  if (list->pChannels[0].bIntrOverflow != 0) {
    if (table->pIsBufferEmpty != nullptr) table->pIsBufferEmpty(id, list);
    return;
  }
  if (table->pIsBufferOverflow != nullptr && table->pIsBufferOverflow(id, list) != 0) {
    // Remembered here without a message; InputDeInit reads the flag and tells the user after the
    // run.
    list->pChannels[0].bIntrOverflow = 1;
    return;
  }
  std::string blockId = InputBlockId(list);
  for (LONG i = 0; i < list->uChannelLstLength; ++i) {
    const Connector* c = ConnectorOf(blockId, i);
    if (c == nullptr) {
      Debug(9, "HBM: no channel at position %i", static_cast<int>(i));
      continue;
    }
    double value = 0;
    if (!SingleValue(*c, &value)) return;
    // Interrupt values have their own field in the services record, and it must be filled before
    // the two hand-over calls below.
    list->pServices->dIntrValue = value;
    InputValueSet(list->pServices, list->lTask, static_cast<WORD>(i + 1));
    if (table->pInputValueSet != nullptr) {
      table->pInputValueSet(id, static_cast<BYTE>(list->lTask & 0xFF), static_cast<BYTE>((list->lTask >> 8) & 0xFF),
                            static_cast<WORD>(i + 1));
    }
  }
}

void MeasureStop(TTaskOperation* op) {
  State& s = S();
  // Written as a negated comparison so that a NaN interval is refused along with zero and negative
  // ones, before the division.
  if (!(op->dInterval > 0) || !s.spInterface) return;
  // Tasks are keyed by whole rate in Hz: 0.001 s gives 1000. Looking up with find avoids creating
  // an entry for an unknown rate.
  auto it = s.Tasks.find(static_cast<LONG>(1.0 / op->dInterval));
  if (it == s.Tasks.end()) return;
  // Several lists can share a rate, so the measurements registered under it are stopped together.
  for (int m : it->second) {
    ApiDebugLevel();
    s.spInterface->StopMeasurement(m);
  }
}

void InputDeInit(TInputLst* list) {
  State& s = S();
  double interval = 0;
  lpdTaskRateGet(list->pServices, list->lTask, &interval);
  // The same conversion as in MeasureStop, with rate 0 for a task without an interval.
  LONG rate = interval > 0 ? static_cast<LONG>(1.0 / interval) : 0;
  int m = MeasurementOf(list);
  if (s.DeletedTasks[rate] == 0) s.DeletedTasks[rate] = 1;
  // Clears what belongs to this list's set-up. The slot stays in use and its queue stays filled
  // until DeviceDeInit.
  if (m >= 0) {
    MeasurementSlot& slot = s.slots[m];
    slot.signalCorrespondence.clear();
    slot.connectorCorrespondence.clear();
    slot.blnGroupPropertiesWritten = false;
    SafeArrayDestroy(slot.pLMeasurementValues);
    slot.pLMeasurementValues = nullptr;
  }
  // The one place that shows the overflow, because the interrupt exchange just sets the flag. The
  // null and length checks come first, as the flag sits in the first channel.
  if (list->pChannels != nullptr && list->uChannelLstLength > 0 && list->pChannels[0].bIntrOverflow != 0) {
    MessageBoxA(nullptr, "A buffer overflow occurred during the measurement!\nDriver: Ostrane HBMVorlan",
                "Buffer Overflow!", MB_ICONERROR);
  }
}

void DeviceDeInit(TDeviceLst*) {
  State& s = S();
  if (s.blnDisconnect && s.spInterface) {
    // Device indexes start at 1, and the highest used one is included.
    for (LONG i = 1; i <= s.intHighestUsedDevice; ++i) {
      ApiDebugLevel();
      s.spInterface->DisConnectDevice(i);
    }
  }
  // Measurement numbers are handed out again from 0 in the next run; this has to go together with
  // the reset of the device API and the release of the slots below.
  s.intNextFreeMeasurement = 0;
  if (s.spInterface) {
    LONG result = 0;
    s.spInterface->Reset(&result);
  }
  s.Tasks.clear();
  for (MeasurementSlot& slot : s.slots) {
    slot.inUse = false;
    // Values left over here would otherwise be delivered as the first scans of the next run.
    slot.values.clear();
  }
}

}  // namespace hbm

using namespace hbm;

// Separate from the MeasFct dispatcher: the host calls this export directly for interrupt
// exchanges. A null list is ignored.
extern "C" DLLEXPORT void WINAPI HBMVorlanIntrInputValueGet(TInputLst* list) {
  if (list != nullptr) IntrInputValueGet(list);
}

// The true selects the interrupt table as the source of the values.
extern "C" DLLEXPORT void WINAPI HBMVorlanIntrOutputValueSet(TOutputLst* list) {
  if (list != nullptr) OutputValueSet(list, true);
}
