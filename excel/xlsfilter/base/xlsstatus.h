// The status of the last command: the number in "EXCELStat" and its text
// in "EXCELStatText", written together by one reporter per side.
#pragma once

#include <afxwin.h>

#include <string>

namespace xls {

enum TcStatus : LONG {
  eStatOK = 0,
  eStatGlobal = 100,
  eStatFileUnusable = 101,
  eStatConfigMissing = 102,
  eStatConfigFaulty = 103,
  eStatFileConfig = 104,
  eStatFileEmpty = 106,
  eStatNoContent = 107,
  eStatDateComb = 108,
  eStatStaticChannels = 109,
  eStatConfigWriteProtected = 110,
  eStatConfigNotSaved = 111,
  eStatCancelled = 117,
};

// The two numbers of status 109 as the import engine records them: the
// number of channel receivers and the greatest planned channel length.
void StaticChannelNumbersSet(LONG receivers, LONG length);

// A failed import with its reason in words: the status, and the reason
// that follows the status's text in "EXCELStatText".
struct ToImportFailure {
  LONG status;
  std::string reason;
};

class ToImportError {
 public:
  virtual ~ToImportError() = default;
  void StatusReset() { StatusSet(eStatOK); }
  void StatusSet(LONG code);
  // The status with its reason after its text (cut to the variable's
  // 254 characters).
  void StatusSet(LONG code, const std::string& reason);
  void StatusTextUpdate();
  LONG StatusGet() const;
  void StatusTextGet(std::u16string* text) const;

 protected:
  virtual bool ExportSide() const { return false; }
};

class ToExportError : public ToImportError {
 protected:
  bool ExportSide() const override { return true; }
};

// The text of a status on one side (Windows-1252).
std::string StatusText(LONG code, bool exportSide);

// The question of the text receivers when a text file cannot be created:
// OK (1) continues the import without the channel, anything else stops.
class ToAskDlg : public CDialog {
 public:
  explicit ToAskDlg(CWnd* parent = nullptr);
  void FileNameSet(const std::string& path) { m_path = path; }
  BOOL OnInitDialog() override;

 private:
  std::string m_path;
};

}  // namespace xls
