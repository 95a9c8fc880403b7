// Loading the channels of a TEAC recording: one time channel per time group
// that holds a selected series and one channel per selected series, every
// sample or, with reduction, one value per block of samples.
#pragma once

#include <windows.h>

#include <vector>

#include "teacheader.h"

// Error numbers of the channel load (messages of the module).
enum TeacLoadError : LONG {
  eTeacErrShortData = 1,   // the data end before the header's samples do
  eTeacErrEmptyData = 2,   // the data file is empty
  eTeacErrOpenData = 5,    // the data file cannot be opened
  eTeacErrNoChannel = 6,   // a channel cannot be created
  eTeacErrNoHeader = 8,    // no header file beside the data file, and none in it
};

// Reduction types: the value of a block of samples.
enum TeacReduceType : LONG {
  eTeacRedFirst = 0,   // its first sample
  eTeacRedMean = 1,
  eTeacRedMax = 2,
  eTeacRedMin = 3,
  eTeacRedMaxTime = 4,  // the maximum of one series and the time of its first occurrence
  eTeacRedMinTime = 5,
};

// The data file, read through one buffer.
class TeacDataStream {
 public:
  TeacDataStream();
  ~TeacDataStream();
  TeacDataStream(const TeacDataStream&) = delete;
  TeacDataStream& operator=(const TeacDataStream&) = delete;

  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  LONGLONG Size() const;
  void Seek(LONGLONG position);
  LONGLONG Tell() const { return m_base + static_cast<LONGLONG>(m_cur); }
  // Copies up to n bytes from the current position; the number copied.
  size_t Read(void* target, size_t n);

 private:
  bool Refill();

  HANDLE m_file;
  std::vector<BYTE> m_buffer;
  LONGLONG m_base = 0;     // file position of m_buffer[0]
  size_t m_length = 0;     // valid bytes in the buffer
  size_t m_cur = 0;        // read position in the buffer
  LONGLONG m_filePos = 0;  // where the file pointer stands
};

// The reduction record and the reader of the sample data.
struct TeacReduce {
  TeacDataStream* pData = nullptr;
  const TeacHeader* pHeader = nullptr;
  bool bReadError = false;
  bool bEndOfData = false;
  bool bReduce = false;
  LONG lType = eTeacRedFirst;
  LONG lMode = 0;  // the dialog's derived quantity: 0 end, 1 number, 2 length
  LONG lStart = 0;
  LONG lEnd = 1;
  LONG lNumber = 2;
  LONG lLength = 1;
  LONG lReference = 0;
  LONG lCurSeries = 0;
  LONG lCurSample = 0;
  LONG lError = 0;

  // Byte positions in the data file.
  LONGLONG ChannelStart(LONG series) const;
  LONGLONG FrameSize() const;
  LONGLONG SamplePosition(LONG series, LONG sample) const;
  void SeekSample(LONG series, LONG sample);
  // One value of the series' type; sets lError 1 when cut short and the
  // end-of-data flag when no byte is left.
  double ReadValue(LONG series);
  // Sequential storage: the next sample of a series (another series than
  // the last one starts at its sample 0).
  double ReadChannelValue(LONG series);
  // Interleaved storage: one frame, each series' values one after the
  // other (a multi-rate series holds rate / minimum rate values).
  bool ReadFrame(double* values, LONGLONG frameSize = -1);  // frameSize: FrameSize(), when the caller has it
  // Up to count whole frames into values, one after the other; the number
  // read. Stops before a frame cut short (and at once for frames too large
  // to take several at a time), so that ReadFrame then reads it.
  LONG ReadFrames(double* values, LONG count, LONGLONG frameSize = -1);
  // Values of a series in one frame.
  LONG FrameValues(LONG series) const;
};

// Type 0, mode 0, start 0, end and number from the first series' sample
// count, length 1, reference 0; reduction on or off stays.
void ResetTeacReduce(TeacReduce* reduce);

// The number of reduced values: with n = end - start + 1 (the end limited
// to the first series' last sample), n / length when n < length x number,
// else number; 0 when n is below 1.
LONG ReducedCount(const TeacReduce& reduce);

// Creates and fills the channels. *lastChannel is the last channel created
// (0 before the first). False with reduce->lError 1 or 6; the channels made
// so far stay.
bool LoadTeacChannels(TeacReduce* reduce, const TeacHeader* header, LONG* lastChannel);
