// The import of a dBase III table: one host channel per D, F, L or N field
// with one value per data record; C fields can give the data set's title,
// author and comment lines, as the three field-selection variables choose.
#include "dbfload.h"
#include "dbftable.h"

#include <host/hostdata.h>
#include <host/hostplug.h>
#include <kelframe/helpers.h>

#include <cstring>
#include <new>
#include <vector>

TDbfVarSlots g_aDbfVarSlots[kDbfNumVariables];
bool g_fDbfInsideLoad = false;
const kelframe::MessageSession* g_pDbfMessages = nullptr;

namespace {

// Gate of the loads: a load runs at first use and after every confirmed
// options dialog; after a cancelled one, loads do nothing until a dialog is
// confirmed again.
bool g_fDialogConfirmed = false;
bool g_fLoadAllowed = true;

constexpr int kTitleChars = 72;    // of a 73-byte data-set text, terminator included
constexpr int kCommentChars = 72;
constexpr int kMaxCommentLines = 100;

// State of one load.
struct ToDbfLoad {
  ToMemMappedFileRead reader;
  ToDbfLayout layout;
  TChnHeader chnHeader{};
  TDataSetHeader dataSetHeader{};
  std::vector<LONG> aChannels;  // per numeric field, in field order
  LONG lLastChannel = 0;
  LONG lCapacity = 0;
  LONG lRows = 0;  // data records accepted
  double dNoValue = 0.0;
  int nTitleField = -1;
  int nAuthorField = -1;
  bool fTitleWritten = false;
  bool fAuthorWritten = false;
  bool fCommentsWanted = false;
  ToDbfCommentPlan commentPlan;
  int nCommentLines = 0;
};

void InitDataSetHeader(ToDbfLoad& load) {
  TDataSetHeader& h = load.dataSetHeader;
  std::memset(&h, 0, sizeof(h));
  h.lSize = kDataSetHeaderSize;
  KelStrCopy(h.szTitle, "---");
  KelStrCopy(h.szAuthor, "---");
  KelStrCopy(h.szDateFormat, "#dd.mm.yyyy hh:nn:ss");
  h.dGapValue = 9.9e34;
  h.lReserved7655 = 0;
  DataSetHeaderSet(&h);
}

int CreateDbfChannels(ToDbfLoad& load) {
  const auto& fields = load.layout.aFields;
  load.aChannels.reserve(load.layout.nNumericFields);
  for (size_t i = 0; i < fields.size(); ++i) {
    const ToDbfField& f = fields[i];
    if (!DbfIsNumericType(f.cType)) continue;
    TChnHeader& h = load.chnHeader;
    KelStrCopy(h.szName, f.szName);
    QbxSprintf(h.szComment, sizeof(h.szComment), "DBF-Feldnumber: %d", static_cast<int>(i + 1));
    KelStrCopy(h.szUnit, "");
    h.lDateFlag = f.cType == 'D' ? 1 : 0;
    const LONG channel = lChnCreate(f.szName, load.lCapacity, 1, load.lLastChannel);
    if (channel < 1) return eDbfChannelCreate;
    load.lLastChannel = channel;
    load.aChannels.push_back(channel);
    ChnHeaderSet(channel, &h);
  }
  return load.aChannels.empty() ? eDbfNoNumericField : eDbfOk;
}

void WriteHeaderText(ToDbfLoad& load, int field, const BYTE* record, bool author) {
  const ToDbfField& f = load.layout.aFields[field];
  TDataSetHeader& h = load.dataSetHeader;
  h.lSize = kDataSetHeaderSize;
  DataSetHeaderGet(&h);
  h.lSize = kDataSetHeaderSize;
  DbfFieldText(record + f.dwOffset, f.nLength, author ? h.szAuthor : h.szTitle, kTitleChars);
  DataSetHeaderSet(&h);
}

void WriteComments(ToDbfLoad& load, const BYTE* record) {
  for (int field : load.commentPlan.aFields) {
    if (load.nCommentLines >= kMaxCommentLines) break;
    const ToDbfField& f = load.layout.aFields[field];
    char text[kCommentChars + 1];
    DbfFieldText(record + f.dwOffset, f.nLength, text, kCommentChars);
    DataSetTextSet(load.nCommentLines++, text, kDataSetTextLen);
  }
  switch (load.commentPlan.eOutcome) {
    case ToDbfCommentPlan::eRunsThrough:
      break;
    case ToDbfCommentPlan::eClearVariable:
      g_aDbfVarSlots[eDbfVarComment].szValue[0] = '\0';
      load.fCommentsWanted = false;
      break;
    case ToDbfCommentPlan::eStopComments:
      load.fCommentsWanted = false;
      break;
  }
}

// A numeric field as the record loop reads it.
struct ToNumericField {
  DWORD dwOffset;
  BYTE nLength;
  char cType;
  LONG lChannel;
};

[[gnu::always_inline]] inline double FieldValue(const ToNumericField& f, const BYTE* text, double noValue) {
  switch (f.cType) {
    case 'N':
    case 'F': {
      double v = 0.0;
      return DbfParseNumber(text, f.nLength, &v) ? v : noValue;
    }
    case 'L': {
      const int b = f.nLength > 0 ? DbfLogicalValue(static_cast<char>(text[0])) : -1;
      return b < 0 ? noValue : static_cast<double>(b);
    }
    default: {  // 'D'
      char buffer[kDbfTextBuffer];
      std::memcpy(buffer, text, f.nLength);
      buffer[f.nLength] = '\0';
      double v = noValue;
      DateTimeParse("yyyymmdd", buffer, &v);
      return v;
    }
  }
}

// Stores one record's numeric fields in their channels at the row, with
// their statistics. A small function of its own, so that the record loop's
// state stays in registers across the host calls.
[[gnu::noinline]] void PutRecord(const ToNumericField* fields, size_t count, const BYTE* record, LONG row,
                                 TStatistics* stats, double noValue) {
  for (size_t k = 0; k < count; ++k) {
    const ToNumericField& f = fields[k];
    const double v = FieldValue(f, record + f.dwOffset, noValue);
    ChnValueSet(f.lChannel, row, v);
    StatisticsAdd(v, &stats[k]);
  }
}

// Returns 0, or 2 when the records end before the announced count and
// before an end-of-data byte.
int ReadDbfRecords(ToDbfLoad& load) {
  KelProgressStart();
  std::vector<ToNumericField> numeric;
  numeric.reserve(load.aChannels.size());
  for (const ToDbfField& f : load.layout.aFields) {
    if (DbfIsNumericType(f.cType))
      numeric.push_back({f.dwOffset, f.nLength, f.cType, load.aChannels[numeric.size()]});
  }
  std::vector<TStatistics> stats(numeric.size());
  for (TStatistics& s : stats) {
    s.lSize = kStatisticsSize;
    StatisticsInit(&s);
  }
  LONG row = 1;
  LONG lastPercent = -1;
  const ULONGLONG count = load.layout.dwRecordCount;
  ULONGLONG nextProgressSlot = 1;
  for (ULONGLONG slot = 1; slot <= count; ++slot) {
    const BYTE* record = nullptr;
    const TDbfSlot kind = DbfNextSlot(load.reader, load.layout, &record);
    if (kind == TDbfSlot::Truncated) {
      KelProgressEnd();
      return eDbfReadError;
    }
    if (kind == TDbfSlot::EndOfData) break;
    if (kind == TDbfSlot::Data && row <= load.lCapacity) {
      PutRecord(numeric.data(), numeric.size(), record, row, stats.data(), load.dNoValue);
      if (load.nTitleField >= 0 && !load.fTitleWritten) {
        WriteHeaderText(load, load.nTitleField, record, false);
        load.fTitleWritten = true;
      }
      if (load.nAuthorField >= 0 && !load.fAuthorWritten) {
        WriteHeaderText(load, load.nAuthorField, record, true);
        load.fAuthorWritten = true;
      }
      if (load.fCommentsWanted) WriteComments(load, record);
      ++row;
    }
    // The percentage is passed when it changes; the slot at which it next
    // changes is worked out once per percent.
    if (slot >= nextProgressSlot) {
      const LONG percent = static_cast<LONG>(slot * 100 / count);
      if (percent != lastPercent) {
        KelProgressSet(percent);
        lastPercent = percent;
      }
      nextProgressSlot = ((static_cast<ULONGLONG>(percent) + 1) * count + 99) / 100;
    }
  }
  load.lRows = row - 1;
  for (size_t k = 0; k < load.aChannels.size(); ++k) {
    TValueCount vc{load.lRows, load.lRows};
    ChnPropertyAccess(load.aChannels[k], eChnPropValueCountSet, sizeof(vc), &vc);
    LONG one = 1;
    PropertySet(ePropChnImported, load.aChannels[k], 0, &one);
    ChnStatisticsSet(load.aChannels[k], &stats[k]);
  }
  // A field selection of no known form is emptied.
  for (int var : {eDbfVarName, eDbfVarOwnerName})
    if (!DbfSelectionFormOk(g_aDbfVarSlots[var].szValue)) g_aDbfVarSlots[var].szValue[0] = '\0';
  KelProgressEnd();
  return eDbfOk;
}

// The file's last modification time, local, as the data set's date and time.
void SetDataSetFileTime(ToDbfLoad& load, const char* fullName) {
  HANDLE file = CreateFileA(fullName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FILETIME written{}, local{};
  SYSTEMTIME t{};
  const bool ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
                  FileTimeToSystemTime(&local, &t);
  CloseHandle(file);
  if (!ok) return;
  TDataSetHeader& h = load.dataSetHeader;
  h.lSize = kDataSetHeaderSize;
  DataSetHeaderGet(&h);
  h.lSize = kDataSetHeaderSize;
  QbxSprintf(h.szDate, sizeof(h.szDate), "%02u.%02u.%04u", unsigned{t.wDay}, unsigned{t.wMonth},
             unsigned{t.wYear});
  QbxSprintf(h.szTime, sizeof(h.szTime), "%02u:%02u:%02u", unsigned{t.wHour}, unsigned{t.wMinute},
             unsigned{t.wSecond});
  DataSetHeaderSet(&h);
}

int RunLoad(ToDbfLoad& load, const kelframe::MessageSession& messages, const char* fullName) {
  if (!load.reader.Open(fullName)) return eDbfReadError;
  if (load.reader.AtEnd()) return eDbfEmptyFile;
  int error = DbfReadHeader(load.reader, load.layout);
  if (error != eDbfOk) return error;
  if (load.layout.nNumericFields >= kDbfMaxNumericFields) {
    messages.Error(eDbfTooManyFields, nullptr);
    return eDbfReadError;
  }
  load.lCapacity = DbfRecordCapacity(load.layout, load.reader.Size());
  load.lLastChannel = 0;
  error = CreateDbfChannels(load);
  if (error != eDbfOk) return error;
  load.nTitleField = DbfFindSelectedField(g_aDbfVarSlots[eDbfVarName].szValue, load.layout);
  load.nAuthorField = DbfFindSelectedField(g_aDbfVarSlots[eDbfVarOwnerName].szValue, load.layout);
  if (load.fCommentsWanted) load.commentPlan = DbfPlanComments(g_aDbfVarSlots[eDbfVarComment].szValue, load.layout);
  return ReadDbfRecords(load);
}

// The message with the file's name; a name longer than a host path is
// left out of it.
void ReportError(const kelframe::MessageSession& messages, int error, const char* fullName) {
  messages.Error(static_cast<WORD>(error), std::strlen(fullName) < MAX_PATH - 1 ? fullName : "");
}

}  // namespace

void LoadDbfFile(const char* fullName) {
  if (!g_fDialogConfirmed && !g_fLoadAllowed) return;
  if (fullName == nullptr) fullName = "";
  g_fDbfInsideLoad = true;
  g_fLoadAllowed = true;

  ToDbfLoad* load = new (std::nothrow) ToDbfLoad;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The data-set header is reset first, so that a load that ends early
  // never leaves the previous title standing.
  if (load != nullptr) InitDataSetHeader(*load);
  kelframe::MessageSession messages(kDbfMessageModule, kDbfMessageGroup);
  if (!messages.IsOpen()) {
    MessageBoxA(nullptr, "Initialization Error dBASE.DLL.", "dBASE", MB_OK | MB_ICONSTOP);
    SetCursor(previous);
    delete load;
    g_fDbfInsideLoad = false;
    return;
  }
  g_pDbfMessages = &messages;
  int error = eDbfNoMemory;
  if (load != nullptr) {
    load->chnHeader.lSize = kChnHeaderSize;
    NoValueGet(&load->dNoValue);
    char* comment = g_aDbfVarSlots[eDbfVarComment].szValue;
    char selection[kDbfSlotSize];
    KelStrCopy(selection, comment);
    TrimSpaces(selection);
    load->fCommentsWanted = selection[0] != '\0';
    if (!load->fCommentsWanted) comment[0] = '\0';
    try {
      error = RunLoad(*load, messages, fullName);
    } catch (const std::bad_alloc&) {
      error = eDbfNoMemory;
    }
    if (error == eDbfOk) SetDataSetFileTime(*load, fullName);
  }
  SetCursor(previous);
  if (error != eDbfOk) ReportError(messages, error, fullName);
  messages.Close();
  g_pDbfMessages = nullptr;
  delete load;  // closes the file, releases the field table
  g_fDbfInsideLoad = false;
}

LONG FileLoadDialog() {
  const LONG result = ShowLoadOptionsDialog();
  g_fDialogConfirmed = result == IDOK;
  g_fLoadAllowed = false;
  return result == IDOK ? 0 : 1;
}
