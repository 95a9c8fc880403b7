// The stand-in host's acquisition side behind hostmeas: one Acquisition
// owns a services record (TAcqServiDLL) with its interrupt function table,
// holds the task rates the driver asks for and records everything the
// driver hands to the host: errors, properties, units, scaling and the
// values of each cycle. Tests and the command-line host build the driver's
// lists around Services().
#pragma once

#include <host/hostmeas.h>

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#define HOSTSIM_API __attribute__((visibility("default")))

namespace hostsim {

struct MeasProperty {
  std::string name;  // UTF-8
  bool isText = false;
  std::string text;
  double number = 0;
};

// Where each property name sits in its list: a rewrite finds its entry
// without a search through the list.
using MeasPropertyIndex = std::unordered_map<std::string, size_t>;

struct HOSTSIM_API MeasChannel {
  std::string unit;                      // Windows-1252 as given, converted to UTF-8
  std::vector<MeasProperty> properties;  // in the order written (a rewrite replaces in place)
  MeasPropertyIndex propertyIndex;
  bool scaled = false;
  double factor = 0, offset = 0;
  LONG dataType = 0;
  std::vector<double> values;      // InputValueSet and InputValueScanSet, in order
  std::vector<double> intrValues;  // the interrupt-mode exchange (the interrupt value field)
  const MeasProperty* Property(const std::string& name) const;
};

struct MeasTask {
  double interval = 0.01;  // seconds per cycle
  LONG inputType = 0;
  std::vector<MeasProperty> groupProperties;
  MeasPropertyIndex groupPropertyIndex;
  std::map<LONG, MeasChannel> inputs;   // by channel number from 1
  std::map<LONG, MeasChannel> outputs;  // scaling of output channels
  std::vector<std::pair<WORD, WORD>> scanCalls;  // (channels, scans) of each InputValueScanSet
  int rateRequests = 0;
};

class HOSTSIM_API Acquisition {
 public:
  Acquisition();
  ~Acquisition();
  Acquisition(const Acquisition&) = delete;
  Acquisition& operator=(const Acquisition&) = delete;

  TAcqServiDLL* Services() { return &services_; }
  void SetTaskInterval(LONG task, double seconds) { tasks_[task].interval = seconds; }
  // Output values the host offers, consumed one per OutputValueGet of the
  // channel (none queued: no change).
  void PushOutput(LONG task, WORD channel, double value) { outputs_[{task, channel}].push_back(value); }
  // What the interrupt function table answers for overflow and empty.
  void SetIntrOverflow(bool overflow) { intrOverflow_ = overflow; }

  std::map<LONG, MeasTask>& Tasks() { return tasks_; }
  MeasTask& Task(LONG task) { return tasks_[task]; }
  const std::vector<LONG>& Errors() const { return errors_; }
  const std::vector<LONG>& Features() const { return features_; }
  int IntrEmptyCalls() const { return intrEmptyCalls_; }
  int IntrOverflowCalls() const { return intrOverflowCalls_; }
  int OutputValueGets() const { return outputGets_; }
  // (a, b) identifiers of each interrupt-mode output call, in order.
  const std::vector<std::pair<LONG, WORD>>& IntrOutputIds() const { return intrOutputIds_; }

  // The acquisition a services record belongs to (null: not one of ours).
  static Acquisition* Of(TAcqServiDLL* services);

  // --- the hostmeas functions ---
  void TaskRateGet(LONG task, double* interval);
  void DriverFeatureSet(LONG feature) { features_.push_back(feature); }
  void ErrorSet(LONG error) { errors_.push_back(error); }
  void GroupProperty(LONG task, const std::string& name, const std::string& value);
  void InputTypeSet(LONG task, LONG type) { tasks_[task].inputType = type; }
  bool ChannelAccess(LONG task, LONG channel, TChannelAccess* access);
  MeasChannel* Channel(const TChannelAccess* access);
  // Writes (or rewrites in place) a property of the channel.
  void ChannelPropertySet(const TChannelAccess* access, MeasProperty property);
  void NormScale(bool input, LONG task, LONG channel, double factor, double offset, LONG type);
  void ScanSet(LONG task, WORD channels, WORD scans, const double* values);
  void ValueSet(LONG task, WORD channel, double value, bool interrupt);
  bool OutputGet(LONG task, WORD channel, double* value);

 private:
  static void WINAPI IntrInputValueSet(WORD id, BYTE taskLow, BYTE taskHigh, WORD channel);
  static BYTE WINAPI IntrIsBufferOverflow(WORD id, TInputLst* list);
  static BYTE WINAPI IntrIsBufferEmpty(WORD id, TInputLst* list);
  static void WINAPI IntrOutputValueGet(WORD id, BYTE aLow, BYTE aHigh, WORD b, BYTE taskLow, BYTE taskHigh,
                                        WORD channel, BYTE* changed);
  static Acquisition* OfId(WORD id);

  TAcqServiDLL services_{};
  TIntrFunctionTable table_{};
  TIntrFunctionTable* tablePtr_ = &table_;
  std::map<LONG, MeasTask> tasks_;
  std::map<std::pair<LONG, WORD>, std::deque<double>> outputs_;
  std::vector<LONG> errors_;
  std::vector<LONG> features_;
  bool intrOverflow_ = false;
  int intrEmptyCalls_ = 0;
  int intrOverflowCalls_ = 0;
  int outputGets_ = 0;
  std::vector<std::pair<LONG, WORD>> intrOutputIds_;
};

}  // namespace hostsim
