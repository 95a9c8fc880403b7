// The stand-in host's acquisition side (hostsim/meas.h).
#include <hostsim/meas.h>
#include <winplat/hooks.h>

#include <mutex>

namespace hostsim {

namespace {

// Records what a plug-in delivers while measuring and feeds it queued output values. Each
// Acquisition enters its service record in a registry under this lock, so that callbacks which
// carry only a record pointer or an identifier can find the object again. The interrupt functions
// in the table go through OfId and then use the same ValueSet and OutputGet as the direct path.
// The lock covers the registry and the identifier counter, not the task data, and a pointer found
// in the registry is valid only while its Acquisition lives.
std::mutex g_lock;
std::map<TAcqServiDLL*, Acquisition*>& Registry() {
  static std::map<TAcqServiDLL*, Acquisition*> registry;
  return registry;
}
WORD g_nextId = 1;

// Keeps one entry for each name. A repeated name replaces the value at its old position, so the
// list stays in the order of first setting. The index stores positions, so removing an entry from
// the list would make later ones wrong.
void Put(std::vector<MeasProperty>& list, MeasPropertyIndex& index, MeasProperty p) {
  auto [at, added] = index.try_emplace(p.name, list.size());
  if (added) {
    list.push_back(std::move(p));
  } else {
    list[at->second] = std::move(p);
  }
}

}  // namespace

const MeasProperty* MeasChannel::Property(const std::string& name) const {
  auto at = propertyIndex.find(name);
  return at == propertyIndex.end() ? nullptr : &properties[at->second];
}

Acquisition::Acquisition() {
  table_.pInputValueSet = IntrInputValueSet;
  table_.pIsBufferOverflow = IntrIsBufferOverflow;
  table_.pIsBufferEmpty = IntrIsBufferEmpty;
  table_.pOutputValueGet = IntrOutputValueGet;
  // The record points to a member of this object, so the table is reachable only as long as the
  // object lives at this address.
  services_.ppIntrTable = &tablePtr_;
  std::lock_guard<std::mutex> g(g_lock);
  services_.wIdentifier = g_nextId++;
  // After 65535 the counter wraps to 0 and is set to 1 again, so 0 is never given out as an
  // identifier.
  if (g_nextId == 0) g_nextId = 1;
  Registry()[&services_] = this;
}

Acquisition::~Acquisition() {
  std::lock_guard<std::mutex> g(g_lock);
  Registry().erase(&services_);
}

Acquisition* Acquisition::Of(TAcqServiDLL* services) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = Registry().find(services);
  return it == Registry().end() ? nullptr : it->second;
}

Acquisition* Acquisition::OfId(WORD id) {
  std::lock_guard<std::mutex> g(g_lock);
  for (auto& [services, acq] : Registry()) {
    if (services->wIdentifier == id) return acq;
  }
  return nullptr;
}

void Acquisition::TaskRateGet(LONG task, double* interval) {
  MeasTask& t = tasks_[task];
  ++t.rateRequests;
  if (interval != nullptr) *interval = t.interval;
}

void Acquisition::GroupProperty(LONG task, const std::string& name, const std::string& value) {
  MeasTask& t = tasks_[task];
  Put(t.groupProperties, t.groupPropertyIndex, {name, true, value, 0});
}

// Fills the caller's record with plain numbers instead of a pointer; Channel looks the channel up
// again from them. Channels count from 1.
bool Acquisition::ChannelAccess(LONG task, LONG channel, TChannelAccess* access) {
  if (access == nullptr || channel < 1) return false;
  access->lTask = task;
  access->lChannel = channel;
  access->lValid = 1;
  // Naming the element creates it, so a channel that was asked for exists even if no value or
  // property follows.
  tasks_[task].inputs[channel];
  return true;
}

MeasChannel* Acquisition::Channel(const TChannelAccess* access) {
  if (access == nullptr || access->lValid != 1) return nullptr;
  return &tasks_[access->lTask].inputs[access->lChannel];
}

void Acquisition::ChannelPropertySet(const TChannelAccess* access, MeasProperty property) {
  // An access record that is null or not marked valid makes the call do nothing.
  if (MeasChannel* c = Channel(access)) Put(c->properties, c->propertyIndex, std::move(property));
}

void Acquisition::NormScale(bool input, LONG task, LONG channel, double factor, double offset, LONG type) {
  MeasChannel& c = input ? tasks_[task].inputs[channel] : tasks_[task].outputs[channel];
  c.scaled = true;
  c.factor = factor;
  c.offset = offset;
  c.dataType = type;
}

void Acquisition::ScanSet(LONG task, WORD channels, WORD scans, const double* values) {
  MeasTask& t = tasks_[task];
  // The call is noted even when no values come with it.
  t.scanCalls.push_back({channels, scans});
  if (values == nullptr) return;
  for (WORD s = 0; s < scans; ++s) {
    // Values lie scan by scan: with 3 channels, scan 1 and c 2 read values[5], which goes to
    // channel 3. The cast keeps the product from overflowing int when both counts are large.
    for (WORD c = 0; c < channels; ++c) t.inputs[c + 1].values.push_back(values[static_cast<size_t>(s) * channels + c]);
  }
}

void Acquisition::ValueSet(LONG task, WORD channel, double value, bool interrupt) {
  MeasChannel& c = tasks_[task].inputs[channel];
  (interrupt ? c.intrValues : c.values).push_back(value);
}

bool Acquisition::OutputGet(LONG task, WORD channel, double* value) {
  // Requests are counted even when no value is waiting. In that case the caller's value stays
  // untouched.
  ++outputGets_;
  auto it = outputs_.find({task, channel});
  if (it == outputs_.end() || it->second.empty()) return false;
  *value = it->second.front();
  it->second.pop_front();
  return true;
}

void WINAPI Acquisition::IntrInputValueSet(WORD id, BYTE taskLow, BYTE taskHigh, WORD channel) {
  // The value is not an argument: the caller must put it into dIntrValue first. The task number
  // comes in two bytes, so 0x34 and 0x12 give 0x1234.
  Acquisition* a = OfId(id);
  if (a != nullptr) a->ValueSet(taskLow | (taskHigh << 8), channel, a->services_.dIntrValue, true);
}

BYTE WINAPI Acquisition::IntrIsBufferOverflow(WORD id, TInputLst*) {
  Acquisition* a = OfId(id);
  if (a == nullptr) return 0;
  ++a->intrOverflowCalls_;
  return a->intrOverflow_ ? 1 : 0;
}

BYTE WINAPI Acquisition::IntrIsBufferEmpty(WORD id, TInputLst*) {
  Acquisition* a = OfId(id);
  if (a == nullptr) return 0;
  ++a->intrEmptyCalls_;
  // For a known identifier the buffer counts as empty at every call; only the number of calls is
  // recorded.
  return 1;
}

void WINAPI Acquisition::IntrOutputValueGet(WORD id, BYTE aLow, BYTE aHigh, WORD b, BYTE taskLow, BYTE taskHigh,
                                            WORD channel, BYTE* changed) {
  Acquisition* a = OfId(id);
  if (a == nullptr || changed == nullptr) return;
  a->intrOutputIds_.push_back({aLow | (aHigh << 8), b});
  double v = 0;
  bool got = a->OutputGet(taskLow | (taskHigh << 8), channel, &v);
  // dValue changes only when a value was waiting; otherwise the previous one remains and the
  // changed flag is 0.
  if (got) a->services_.dValue = v;
  *changed = got ? 1 : 0;
}

}  // namespace hostsim
