// Reduced loading: each column of a table condensed interval by interval
// into up to four output channels (maximum, minimum, first value, mean).
#pragma once

#include <windows.h>

#include <host/hostrecords.h>

#include <string>
#include <vector>

// Selection bits per column.
enum TReducBits : LONG {
  eReducFirst = 1 << 0,
  eReducMinimum = 1 << 1,
  eReducMaximum = 1 << 2,
  eReducMean = 1 << 3,
};

// States and configuration marks of a reducer.
enum TReducState : LONG {
  eReducReady = 1,
  eReducNew = 2,
  eReducNothing = 3,
  eReducFailed = 4,
  eReducFull = 6,
  eReducPastEnd = 7,
};
enum TReducConfigured : LONG { eReducConfigured = 0, eReducNotConfigured = 1, eReducNoOutput = 2 };

constexpr int kReducOutputs = 4;

// True when a equals the gap marker b: the same floating-point class, and
// identical, or the larger magnitude at most 1e-300, or the difference at
// most the larger magnitude times 2.220446e-16.
bool ReducIsEqual(double a, double b);

class TReduziertesLaden {
 public:
  TReduziertesLaden() = default;

  // 0 ready for configuration; 1 nothing to do (start after the end or after
  // the last data row).
  LONG SetUp(const std::string& path, LONG column, LONG dataRows, LONG begin, LONG end, LONG width, LONG reference);
  // 0 ready; 1 no output selected, or the channels or statistics could not
  // be had.
  LONG Configure(bool maximum, bool minimum, bool first, bool mean);
  // 0 taken, 1 not ready, 2 the outputs are full.
  LONG Add(double value);
  // 1 when not configured.
  LONG Finish();

  double CurrentValue() const { return m_current; }
  double Maximum() const { return m_maximum; }
  double Minimum() const { return m_minimum; }
  double Mean() const { return m_valid > 0 ? m_sum / m_valid : m_sum; }
  double FirstValue() const { return m_first; }
  LONG State() const { return m_state; }
  LONG Configured() const { return m_configured; }
  LONG FirstChannel() const { return m_firstChannel; }
  LONG Outputs() const { return m_outputs; }
  LONG IntervalCount() const { return m_intervals; }
  LONG OutputsWritten() const { return m_written; }
  // Sets every output's name (at most 15 characters).
  void SetName(const char* name);
  // Sets the int32 at 111 of every output header; 1 (nothing set) for a
  // value other than 0 and 1.
  LONG SetDateFlag(LONG flag);

 private:
  void Output(int k, double value);

  LONG m_column = 0;
  bool m_flags[kReducOutputs] = {};  // maximum, minimum, first value, mean
  LONG m_outputs = 0;
  bool m_full = false;
  LONG m_width = 1;
  LONG m_dataRows = 0;
  LONG m_begin = 0;
  LONG m_end = 0;
  LONG m_intervals = 0;
  LONG m_reference = 0;
  LONG m_firstChannel = 0;
  LONG m_rows = 0;
  LONG m_inInterval = 0;
  LONG m_valid = 0;
  LONG m_written = 0;
  LONG m_limit = 0;
  double m_current = 0;
  double m_maximum = 0;
  double m_minimum = 0;
  double m_sum = 0;
  double m_first = 0;
  TValueCount m_count{};
  std::vector<TStatistics> m_stats;
  std::vector<TChnHeader> m_headers;
  std::string m_path;
  std::string m_fileName;
  LONG m_state = eReducNew;
  LONG m_configured = eReducNotConfigured;
};

// The operations of an import: one reducer per column.
void ReducSetUpAll(const std::string& path, LONG columns, LONG dataRows, LONG start, LONG end, LONG width);
// Column from 1.
void ReducConfigure(LONG column, bool maximum, bool minimum, bool first, bool mean);
void ReducSelect(LONG column);
LONG ReducAdd(double value);
void ReducFinishAll();
void ReducFinishSelected();
// The reducers of the running import (empty outside one).
std::vector<TReduziertesLaden>& ReducReducers();

// The channel selection of the reduced-loading dialog: one bit set per
// column, kept for the plug-in's lifetime. Resized to a column count (new
// entries clear) by the dialog and by the import.
std::vector<LONG>& ReducSelection();
void ReducSelectionResize(LONG columns);
