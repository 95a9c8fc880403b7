// nCode/nSoft import: reads a data file into host channels by its kind
// (series, histogram, paired data). The plug-in has no message module and no
// progress display: its diagnostics go to the debugger output, and what
// the user must know (a short file, a file of the other byte order, a
// channel the host cannot create) also to an error message box.
#include "ncodeimport.h"

#include <host/hostdata.h>
#include <host/hostplug.h>
#include <host/hostrecords.h>
#include <kelframe/helpers.h>

#include <cstdint>
#include <string>

#include "ncodeformat.h"

namespace {

constexpr char kCommentPrefix[] = "nCode:";
constexpr char kMessageTitle[] = "nSoft-File-Filter";

// A failure the user must know of: on the debugger output, and in an error
// message box; a host that runs silently shows no box and is told that the
// load failed. Windows-1252 text.
void UserError(const std::string& text) {
  DebugMessage("%s\n", text.c_str());
  if (fKelSilentModeGet())
    DataLoadAbort();
  else
    MessageBoxA(nullptr, text.c_str(), kMessageTitle, MB_OK | MB_ICONERROR);
}

void NoChannelReport() {
  DebugMessage("Kanal kann nicht angelegt werden !");
  UserError("Der Kanal kann nicht angelegt werden (zu wenig Speicher oder zu viele Kan\xe4le).");
}

// Room for a channel name from the 24-character field.
constexpr size_t kNameSize = kNcodeNameLen + 1;

// The file is read in whole 512-byte blocks, several at a time.
constexpr size_t kReadBlocks = 32;

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

void ValueCountSet(LONG lChannel, LONG lCapacity, LONG lCount) {
  TValueCount count{lCapacity, lCount};
  ChnPropertyAccess(lChannel, eChnPropValueCountSet, sizeof count, &count);
}

// The data-type block of a channel of doubles: {29, 1, 8, 1}, rest zero.
void DataTypeSet(LONG lChannel) {
  TChnDataType type{};
  type.lSize = sizeof type;
  type.lKind = 1;
  type.lReserved8 = 8;
  type.lReserved12 = 1;
  ChnPropertyAccess(lChannel, eChnPropDataTypeSet, sizeof type, &type);
}

// Has the host work out the channel's characteristic values.
void CharacteristicsUpdate(LONG lChannel) {
  TChnInfoBlock info{};
  ChnPropertyAccess(lChannel, eChnPropInfoCompute, sizeof info, &info);
}

// Header with the reserved fields cleared; the unit is written when
// writeEmptyUnit is set or the unit is not empty.
void ChannelHeaderWrite(LONG lChannel, const char* szUnit, bool writeEmptyUnit) {
  TChnHeader header{};
  header.lSize = kChnHeaderSize;
  ChnHeaderGet(lChannel, &header);
  header.lSize = kChnHeaderSize;
  header.lDateFlag = 0;
  header.lReserved115 = 0;
  header.lReserved119 = 0;
  header.lReserved123 = 0;
  if (writeEmptyUnit || szUnit[0] != '\0') KelStrCopy(header.szUnit, szUnit);
  ChnHeaderSet(lChannel, &header);
}

void CommentSet(LONG lChannel, const char* szComment) {
  PropertySet(ePropChnComment, lChannel, 0, szComment);
}

// Reads up to lTotal float values from the current file position and hands
// each with its 0-based index to sink; stops at the end of the file.
// Returns the number of values read.
template <typename Sink>
LONG ReadNcodeValues(HANDLE hFile, LONG lTotal, Sink&& sink) {
  BYTE buffer[kReadBlocks * kNcodeBlockSize];
  LONG done = 0;
  size_t carry = 0;  // bytes of a value split between two reads
  while (done < lTotal) {
    uint64_t wanted = static_cast<uint64_t>(lTotal - done) * kNcodeValueSize - carry;
    DWORD toRead = static_cast<DWORD>(wanted < sizeof buffer - carry ? wanted : sizeof buffer - carry);
    DWORD got = 0;
    if (!ReadFile(hFile, buffer + carry, toRead, &got, nullptr) || got == 0) break;
    size_t have = carry + got;
    size_t count = have / kNcodeValueSize;
    for (size_t i = 0; i < count; ++i) sink(done + static_cast<LONG>(i), NcodeFloatAt(buffer, i * kNcodeValueSize));
    done += static_cast<LONG>(count);
    carry = have - count * kNcodeValueSize;
    if (carry != 0) std::memmove(buffer, buffer + count * kNcodeValueSize, carry);
  }
  return done;
}

// Values of a row-by-row read that fell to column k of columns.
LONG ValuesOfColumn(LONG lRead, LONG lColumns, LONG k) {
  return lRead / lColumns + (k < lRead % lColumns ? 1 : 0);
}

// The closing blocks of a channel of file values.
void FileChannelFinish(LONG lChannel, LONG lCapacity, LONG lCount, const char* szUnit, const char* szComment) {
  ValueCountSet(lChannel, lCapacity, lCount);
  DataTypeSet(lChannel);
  CharacteristicsUpdate(lChannel);
  SetNcodeChannelHeader(lChannel, szUnit, szComment);
}

// A file that ends before the values its header announces: the values kept
// (none when the file cannot fill one row of its channels).
void ShortDataReport(const char* szFile, LONGLONG lRead, LONGLONG lExpected, bool kept = true) {
  if (lRead >= lExpected) return;
  UserError("Die Datei " + ShortDataText(szFile, lRead, lExpected) + " endet vor den im Header angek\xfcndigten Daten; " +
            (kept ? "die vorhandenen Werte sind \xfc" "bernommen." : "es wurde kein Kanal angelegt."));
}

void ReadSeries(HANDLE hFile, const char* szFile, const TNcodeHeader& h, const TNcodeShape& shape, LONG lRows,
                const char* szComment) {
  DebugMessage("Sample-Rate: %f, X-Basis: %f, X-Inkrement: %f, Anzahl Punkte: %ld\n", h.fSampleRate, h.fXStart,
               h.fXIncrement, static_cast<long>(shape.lNumValues));
  char xName[kNameSize];
  char yName[kNameSize];
  NcodeChannelName(h.szXName, "time", xName, sizeof xName);
  NcodeChannelName(h.szYName, "ncode_data", yName, sizeof yName);
  const char* xUnit = h.nXUnitFlag == kNcodeUnitSet ? h.szXUnit : "s";
  const char* yUnit = h.nYUnitFlag == kNcodeUnitSet ? h.szYUnit : "";

  if (!WriteNcodeChannel(xName, szComment, xUnit, lRows, h.fXStart, h.fXIncrement)) return;

  LONG y = lChnCreate(yName, lRows, 1, 1);
  if (y < 1) {
    NoChannelReport();
    return;
  }
  ChannelHeaderWrite(y, yUnit, true);
  CommentSet(y, szComment);
  ValueCountSet(y, lRows, lRows);
  DataTypeSet(y);
  LONG read = ReadNcodeValues(hFile, lRows, [y](LONG i, float v) { ChnValueSet(y, i + 1, v); });
  if (read < lRows) ValueCountSet(y, lRows, read);
  ShortDataReport(szFile, read, shape.lRows);
  CharacteristicsUpdate(y);
}

void ReadHistogram(HANDLE hFile, const char* szFile, const TNcodeHeader& h, const TNcodeShape& shape, LONG lRows,
                   const char* szComment) {
  DebugMessage("Inverse bin size: %f, X-Basis: %f, X-Bin-Size: %f, Anzahl Punkte: %ld\n", h.fSampleRate, h.fXStart,
               h.fXIncrement, static_cast<long>(shape.lNumValues));
  DebugMessage("NoOfBins: %f,Y-Basis: %f, Y-Increment: %f\n", h.fNumBins, h.fYStart, h.fYIncrement);
  const LONG bins = shape.lNumBins;
  char xName[kNameSize];
  char yName[kNameSize];
  NcodeChannelName(h.szXName, "X-Values", xName, sizeof xName);
  NcodeChannelName(h.szYName, "Y-Values", yName, sizeof yName);
  const char* xUnit = h.nXUnitFlag == kNcodeUnitSet ? h.szXUnit : " ";
  const char* yUnit = h.nYUnitFlag == kNcodeUnitSet ? h.szYUnit : xUnit;
  // The Z unit is the Z channels' own; without one they keep the host's.
  const char* zUnit = h.nZUnitFlag == kNcodeUnitSet ? h.szZUnit : "";

  if (!WriteNcodeChannel(xName, szComment, xUnit, lRows, h.fXStart, h.fXIncrement)) return;
  if (!WriteNcodeChannel(yName, szComment, yUnit, bins, h.fYStart, h.fYIncrement)) return;

  LONG z = lChnCreate("Z_Channel", lRows, bins, 1);
  if (z < 1) {
    NoChannelReport();
    return;
  }
  LONG row = 1;
  LONG column = 0;
  LONG read = ReadNcodeValues(hFile, lRows * bins, [&](LONG, float v) {
    ChnValueSet(z + column, row, v);
    if (++column == bins) {
      column = 0;
      ++row;
    }
  });
  ShortDataReport(szFile, read, 1LL * shape.lRows * bins);
  for (LONG k = 0; k < bins; ++k) FileChannelFinish(z + k, lRows, ValuesOfColumn(read, bins, k), zUnit, szComment);
}

void ReadPaired(HANDLE hFile, const char* szFile, const TNcodeHeader& h, const TNcodeShape& shape, LONG lRows,
                const char* szComment) {
  char firstName[kNameSize];
  char secondName[kNameSize];
  NcodeChannelName(h.szXName, "Paired_Data", firstName, sizeof firstName);
  NcodeChannelName(h.szYName, "Paired_Data2", secondName, sizeof secondName);
  const char* firstUnit = h.nXUnitFlag == kNcodeUnitSet ? h.szXUnit : "";
  const char* secondUnit = h.nYUnitFlag == kNcodeUnitSet ? h.szYUnit : "";

  LONG channels[2];
  channels[0] = lChnCreate(firstName, lRows, 1, 1);
  if (channels[0] < 1) {
    NoChannelReport();
    return;
  }
  channels[1] = lChnCreate(secondName, lRows, 1, 1);
  if (channels[1] < 1) {
    NoChannelReport();
    return;
  }
  LONG read = ReadNcodeValues(hFile, lRows * 2,
                              [&channels](LONG i, float v) { ChnValueSet(channels[i & 1], i / 2 + 1, v); });
  ShortDataReport(szFile, read, 2LL * shape.lRows);
  FileChannelFinish(channels[0], lRows, ValuesOfColumn(read, 2, 0), firstUnit, szComment);
  FileChannelFinish(channels[1], lRows, ValuesOfColumn(read, 2, 1), secondUnit, szComment);
}

}  // namespace

int ReadNcodeHeader(HANDLE hFile, BYTE* pBuffer) {
  DWORD got = 0;
  if (hFile == INVALID_HANDLE_VALUE || !ReadFile(hFile, pBuffer, kNcodeHeaderSize, &got, nullptr) ||
      got != kNcodeHeaderSize) {
    DebugMessage("Fehler beim Lesen des File-Headers\n!");
    return 1;
  }
  return 0;
}

bool WriteNcodeChannel(const char* szName, const char* szComment, const char* szUnit, LONG lCount, double dStart,
                       double dIncrement) {
  LONG channel = lChnCreate(szName, lCount, 1, 1);
  if (channel < 1) {
    NoChannelReport();
    return false;
  }
  ChannelHeaderWrite(channel, szUnit, true);
  CommentSet(channel, szComment);
  ValueCountSet(channel, lCount, lCount);
  DataTypeSet(channel);
  double value = dStart;
  for (LONG row = 1; row <= lCount; ++row) {
    ChnValueSet(channel, row, value);
    value += dIncrement;
  }
  CharacteristicsUpdate(channel);
  return true;
}

void SetNcodeChannelHeader(LONG lChannel, const char* szUnit, const char* szComment) {
  ChannelHeaderWrite(lChannel, szUnit, false);
  CommentSet(lChannel, szComment);
}

void ReadNcodeFile(const char* szFullName) {
  const TNcodeExtension* extension = FindNcodeExtension(szFullName);
  if (extension == nullptr) {
    DebugMessage("Unbekannte File-Extension !\n");
    return;
  }
  FileHandle file(CreateFileA(szFullName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  BYTE raw[kNcodeHeaderSize];
  if (ReadNcodeHeader(file.get(), raw) != 0) {
    DebugMessage("Fehler beim Lesen des Headers !\n");
    return;
  }
  TNcodeHeader header;
  DecodeNcodeHeader(raw, &header);

  if (NcodeOtherByteOrder(header)) {
    DebugMessage("Version: %d (andere Byte-Reihenfolge)\n", header.nVersion);
    UserError(std::string("Die Datei ") + szFullName +
              " ist in der anderen Byte-Reihenfolge (Big-Endian) geschrieben; der Filter liest nur Dateien in "
              "Little-Endian-Reihenfolge.");
    return;
  }
  DebugMessage("Version: %d\n", header.nVersion);
  if (header.nVersion != kNcodeCurrentVersion) DebugMessage("Version < 5 ! \n");
  DebugMessage("Datentypflagge: %d\n", header.nDataType);
  DebugMessage("Betriebssystem: %d\n", header.nOpSystem);
  if (header.nYUnitFlag == kNcodeUnitSet) DebugMessage("Y-Units:%s\n", header.szYUnit);
  if (header.nXUnitFlag == kNcodeUnitSet) DebugMessage("X-Units:%s\n", header.szXUnit);
  if (header.nZUnitFlag == kNcodeUnitSet) DebugMessage("Z-Units:%s\n", header.szZUnit);

  TNcodeShape shape;
  switch (NcodeShapeGet(header, extension->nKind, &shape)) {
    case eNcodeSHAPEOK:
      break;
    case eNcodeBADVALUECOUNT:
      DebugMessage("Fehlerhafte Anzahl Werte im File-Header !\n");
      return;
    case eNcodeBADBINCOUNT:
      DebugMessage("Fehlerhafte Anzahl Bins im File-Header !\n");
      return;
  }

  // A header may announce more values than the file holds: the channels
  // get the rows that are there, so that a damaged count neither builds
  // huge channels nor computed axes longer than the data.
  LARGE_INTEGER size{};
  uint64_t fileSize = GetFileSizeEx(file.get(), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
  LONG rows = NcodeRowsInFile(shape, fileSize);
  if (rows < 1) {
    ShortDataReport(szFullName, static_cast<LONGLONG>(NcodeValuesInFile(fileSize)),
                    1LL * shape.lRows * shape.lColumns, false);
    return;
  }

  char comment[sizeof kCommentPrefix + 255];
  QbxSprintf(comment, sizeof comment, "%s%s", kCommentPrefix, szFullName);

  switch (extension->nKind) {
    case eNcodeSERIES:
      ReadSeries(file.get(), szFullName, header, shape, rows, comment);
      break;
    case eNcodeHISTOGRAM:
      ReadHistogram(file.get(), szFullName, header, shape, rows, comment);
      break;
    case eNcodePAIRED:
      ReadPaired(file.get(), szFullName, header, shape, rows, comment);
      break;
  }
}
