// The two paths of the TEAC file driver: the load options (header, then
// the channel selection dialog, whose choices go into the variables) and
// the load (header, the variables applied, the channels, the data-set
// attributes).
#include <windows.h>

#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <host/hostrecords.h>
#include <kelframe/helpers.h>
#include <kelframe/msgsession.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "teacdlg.h"
#include "teacheader.h"
#include "teacimport.h"
#include "teacload.h"

namespace {

constexpr char kModuleName[] = "teacimport";

// One load or load-options run: the message module, the header and the
// data file, released on every exit.
class TeacOperation {
 public:
  TeacOperation() { reduce.pHeader = &header; reduce.pData = &data; }
  ~TeacOperation() {
    ResetTeacHeader(&header);
    CloseHeaderStream();
    data.Close();
  }
  TeacOperation(const TeacOperation&) = delete;
  TeacOperation& operator=(const TeacOperation&) = delete;

  bool OpenModule() {
    silent = fKelSilentModeGet() != 0;
    return messages.IsOpen();
  }

  // The message with the recording's name (withName), or with name when
  // one is given.
  void Report(LONG number, bool withName, const std::string* name = nullptr) {
    if (name != nullptr) withName = true;
    const std::string& shown = name != nullptr ? *name : shortName;
    messages.Error(static_cast<WORD>(number), withName ? shown.c_str() : nullptr);
  }

  // Header, data file and reduction record; false after the failure was
  // reported. headerExtension: ".hdr" or ".HDR" (the file is found
  // whatever the case of its name).
  bool CommonOpening(const char* fullName, const char* headerExtension) {
    const std::string full = fullName;
    const size_t slash = full.find_last_of("\\/:");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = full.rfind('.');
    const bool hasExt = dot != std::string::npos && dot >= nameStart;
    shortName = full.substr(nameStart, hasExt ? dot - nameStart : std::string::npos);
    const std::string base = hasExt ? full.substr(0, dot) : full;
    const std::string headerName = base + headerExtension;
    // The header file itself chosen: the recording is the data file beside
    // it, never the header text read as samples.
    std::string dataName = fullName;
    if (hasExt && _stricmp(full.c_str() + dot, ".hdr") == 0) dataName = base + ".DAT";

    header.pStream = _fsopen(headerName.c_str(), "rb", _SH_DENYNO);
    const bool headerFile = header.pStream != nullptr;
    if (header.pStream == nullptr) {
      error = eTeacErrNoData;
      header.pStream = _fsopen(fullName, "rb", _SH_DENYNO);
      header.bEmbedded = true;
    }
    if (header.pStream == nullptr || std::fseek(header.pStream, 0, SEEK_END) != 0 || std::ftell(header.pStream) <= 0) {
      Report(eTeacErrNoData, false);
      return false;
    }
    KelStrCopy(header.szDataSet, shortName.substr(0, kTeacShortTextSize - 1).c_str());
    if (!ParseDadispHeader(&header, &error)) {
      // The ASCII file type has shown its own notice.
      if (error == 0) return false;
      if (!headerFile && header.bNoHeaderLine) {
        // Neither a header file beside the data nor a header in them: the
        // header file is what is missing.
        const std::string missing = NamePart(headerName);
        Report(eTeacErrNoHeader, true, &missing);
      } else if (error == eTeacErrUnexpected && !header.sErrorLine.empty()) {
        const std::string where = shortName + " (" + header.sErrorLine + ")";
        Report(error, true, &where);
      } else {
        Report(error, true);
      }
      return false;
    }
    CloseHeaderStream();
    if (!data.Open(dataName.c_str())) {
      // The file that is missing, with its extension: the recording's name
      // alone would not say which of its two files it is.
      const std::string dataFile = NamePart(dataName);
      Report(eTeacErrOpenData, true, &dataFile);
      return false;
    }
    if (data.Size() <= header.lDataOffset) {
      Report(eTeacErrEmptyData, true);
      return false;
    }
    ResetTeacReduce(&reduce);
    return true;
  }

  // A file's name with its extension, without its folder.
  static std::string NamePart(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
  }

  void CloseHeaderStream() {
    if (header.pStream != nullptr) std::fclose(header.pStream);
    header.pStream = nullptr;
  }

  bool silent = false;
  kelframe::MessageSession messages{kModuleName, kTeacMessageGroup};
  LONG error = 0;
  std::string shortName;
  TeacHeader header;
  TeacReduce reduce;
  TeacDataStream data;
};

LONG& Var(int variable, int element = 0) { return g_aTeacVars[variable].alValue[element]; }

}  // namespace

LONG TeacOptionsDialog(const char* szFullName) {
  TeacOperation op;
  if (!op.OpenModule()) {
    if (!op.silent) MessageBoxA(hMsgrMainWindowGet(), "Initialization Error teacimport.DLL.", "Error", MB_OK | MB_ICONSTOP);
    return 2;
  }
  if (!op.CommonOpening(szFullName, ".hdr")) return 1;
  // Without a user there is nothing to choose: the variables stand.
  if (op.silent) return 0;
  CUserDialog dialog(op.messages.Language(), op.messages.Handle());
  if (dialog.Run(&op.reduce, &op.header) != 1) return 1;
  Var(eTeacNumChannels) = op.header.lNumSeries;
  for (LONG k = 0; k < op.header.lNumSeries && k < kTeacVarElements; ++k)
    Var(eTeacChannels, k) = op.header.channels[static_cast<size_t>(k)].bSelected ? 1 : 0;
  Var(eTeacReduceFlag) = op.reduce.bReduce ? 1 : 0;
  Var(eTeacReduceType) = op.reduce.lType;
  Var(eTeacRedStart) = op.reduce.lStart;
  Var(eTeacRedEnd) = op.reduce.lEnd;
  Var(eTeacRedNumber) = op.reduce.lNumber;
  Var(eTeacRedLength) = op.reduce.lLength;
  return 0;
}

void LoadTeacFile(const char* szFullName) {
  TDataSetHeader dataSet{};
  dataSet.lSize = kDataSetHeaderSize;
  DataSetHeaderGet(&dataSet);
  dataSet.lSize = kDataSetHeaderSize;

  TeacOperation op;
  if (!op.OpenModule()) {
    if (!op.silent) MessageBoxA(hMsgrMainWindowGet(), "Initialization Error DADISP.DLL.", "Error", MB_OK | MB_ICONSTOP);
    return;
  }
  if (!op.CommonOpening(szFullName, ".HDR")) return;

  // The variables: the selection of the first series they cover, and the
  // reduction.
  const LONG covered = std::min<LONG>({op.header.lNumSeries, Var(eTeacNumChannels), kTeacVarElements});
  for (LONG k = 0; k < covered; ++k) op.header.channels[static_cast<size_t>(k)].bSelected = Var(eTeacChannels, k) != 0;
  op.reduce.bReduce = Var(eTeacReduceFlag) != 0;
  if (op.reduce.bReduce) {
    op.reduce.lType = Var(eTeacReduceType);
    op.reduce.lStart = Var(eTeacRedStart);
    op.reduce.lEnd = Var(eTeacRedEnd);
    op.reduce.lNumber = Var(eTeacRedNumber);
    op.reduce.lLength = Var(eTeacRedLength);
  }

  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LONG lastChannel = 0;
  if (!LoadTeacChannels(&op.reduce, &op.header, &lastChannel)) {
    op.Report(op.reduce.lError, true);
    return;
  }

  KelStrCopy(dataSet.szTitle, op.header.szDataSet);
  KelStrCopy(dataSet.szAuthor, "Qbx");
  KelStrCopy(dataSet.szDate, op.header.szDate);
  KelStrCopy(dataSet.szTime, op.header.szTime);
  DataSetHeaderSet(&dataSet);
  DataSetCommentSet(0, "DATASET", 31);
  DataSetTextSet(0, op.header.szDataSet, kDataSetTextLen);
  DataSetCommentSet(1, "VERSION", 31);
  DataSetTextSet(1, op.header.szVersion, kDataSetTextLen);
  DataSetCommentSet(2, "DATA_TYPE", 31);
  DataSetTextSet(2, op.header.szDataType, kDataSetTextLen);
}
