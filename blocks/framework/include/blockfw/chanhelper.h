// Access to the host's data store for blocks that read or write channels:
// a run of consecutive channels addressed relative to a channel base (the
// first channel of the run), with the host records kept as fixed buffers.
#pragma once

#include <host/hostdata.h>

#include <string>

class TOChannelHelper {
 public:
  TOChannelHelper();

  // Creates count channels of values rows each; false when the host refuses
  // (the run stays as it was).
  bool CreateChannels(LONG count, LONG values, LONG typeWord);
  // Header of channel base + index: name, comment and unit cut to 16, 72 and
  // 16 characters; false for an index outside the run.
  bool WriteHeader(LONG index, const std::string& name, const std::string& comment, const std::string& unit);
  // Sets the value count of channel base + index, its data type and
  // descriptor; false for an index outside the run.
  bool SetLength(LONG index, LONG values);
  // The value count (second word) and the capacity (first word) of channel
  // base + index.
  LONG ValueCount(LONG index);
  LONG ValueCountFirstWord(LONG index);
  // Adds the value to the statistics record and writes it to row of
  // channel base + index; false for an index outside the run.
  bool AppendValue(LONG index, LONG row, double value);
  // The statistics record from the channel's information block: minimum
  // and maximum, the monotony state (block offset 178) at 20 and the gap
  // state (block offset 174) at 24.
  void ReadStatistics(LONG index);
  // Texts of the data-set header image (line 1 or 2; comment line 0..99),
  // at most 72 characters; false for another line.
  bool SetDataSetText(LONG line, const std::string& text);
  bool SetCommentLine(LONG n, const std::string& text);

  long long Base() const { return m_llBase; }
  void SetBase(long long base) { m_llBase = base; }
  LONG RunCount() const { return m_nRunChannels; }
  LONG RunValues() const { return m_nRunValues; }

  // The host records, used directly by the blocks.
  TValueCount m_valueCount{};
  TChnInfoBlock m_work{};
  TStatistics m_statistics{};
  TRangePair m_range{};
  TChnHeader m_header{};
  LONG m_nFlagWord = 0;
  double m_dNoValue = 0.0;
  TChnDescriptor m_descriptor{};
  TChnDataType m_dataType{};
  TDataSetHeader m_dataSet{};

 private:
  bool InRun(LONG index) const { return index >= 0 && index < m_nRunChannels; }
  LONG Channel(LONG index) const { return static_cast<LONG>(m_llBase + index); }

  long long m_llBase = 1;
  LONG m_nRunValues = 0;
  WORD m_wLanguage = 0;
  LONG m_nRunChannels = 0;
};

// The channels the blocks of a package created during the current run,
// [first, end); both 0 when none was created.
struct TORunChannels {
  LONG first = 0;
  LONG end = 0;
  void Clear() { first = end = 0; }
  void Widen(LONG from, LONG to);
  // After the run: reports information message 1 and has the host work out
  // the characteristic values of every channel of the range.
  void Finish() const;
};
TORunChannels& RunChannels();
