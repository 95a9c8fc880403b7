// The status reporters and the text-file question.
#include "xlsstatus.h"

#include "xlsstrings.h"
#include "xlstext.h"
#include "xlsvars.h"

#include <afxcmn.h>

#include <cstdio>

namespace xls {

namespace {

// The channel count and length for the text of status 109. They are shared by all reporters and
// keep their values until StaticChannelNumbersSet is called again.
LONG g_receivers = 0;
LONG g_length = 0;

struct StatusEntry {
  LONG code;
  const char* import;
  const char* exportText;  // null: the unknown-code text; "" the import text
};

const char kUnknown[] = "Die angegeben Fehlernummer ist nicht bekannt. ";

// Texts are Windows-1252. Where a letter from a to f follows a hex escape, the literal is split,
// or the escape would swallow that letter. The text of 109 is a format string with two numbers.
const StatusEntry kStatus[] = {
    {0, "Die Operation wurde erfolgreich ausgef\xfchrt.", ""},
    {100, "Es ist ein globaler Fehler aufgetreten.", ""},
    {101, "Die angegebene EXCEL-Datei konnte nicht gelesen werden. ", "Die Datei wurde nicht geschrieben."},
    {102, "Die angegebene Konfigurationsdatei konnte nicht gefunden werden.", ""},
    {103, "Die angegebene Konfigurationsdatei ist fehlerhaft.", nullptr},
    {104, "Die angegebene EXCEL-Datei kann mit dieser Konfiguration nicht ge\xf6" "ffnet werden. ", nullptr},
    {106, "Die angegebene EXCEL-Datei ist komplett leer (L\xe4nge 0 Bytes).", nullptr},
    {107, "Die angegebene EXCEL-Datei enth\xe4lt keine Ziffern und keine Buchstaben.", nullptr},
    {108, "Die ausgew\xe4hlten Datums/Zeitkan\xe4le k\xf6nnen nicht miteinander kombiniert werden.", nullptr},
    {109, "F\xfcr diesen Datensatz sind entweder Dynamische Kanale oder\n%d Statische Kanale mit einer L\xe4nge von %d "
          "erforderlich.",
     nullptr},
    {110, "Die Konfigurationsdatei ist schreibgesch\xfctzt.", ""},
    {111, "Konnte Konfigurations-File nicht speichern.", ""},
    {117, "Die Operation wurde durch 'Abbrechen' vorzeitig beendet.", ""},
};

}  // namespace

void StaticChannelNumbersSet(LONG receivers, LONG length) {
  g_receivers = receivers;
  g_length = length;
}

// Picks the text by side. On the export side 101 has its own text, 102 is empty and takes the
// import text, and 103 is null and gives the unknown-code text, as does a code missing from the
// table.
std::string StatusText(LONG code, bool exportSide) {
  for (const StatusEntry& e : kStatus) {
    if (e.code != code) continue;
    const char* text = !exportSide ? e.import : e.exportText == nullptr ? kUnknown
                                             : e.exportText[0] == '\0'  ? e.import
                                                                        : e.exportText;
    // Only this text is a format string. The export side has none for 109 and must not get here.
    if (code == eStatStaticChannels && !exportSide) {
      char buf[256];
      std::snprintf(buf, sizeof buf, text, static_cast<int>(g_receivers), static_cast<int>(g_length));
      return buf;
    }
    return text;
  }
  return kUnknown;
}

void ToImportError::StatusSet(LONG code) {
  // The number goes first, because StatusTextUpdate reads it back from EXCELStat to choose the
  // text.
  VariableSet("EXCELStat", &code);
  StatusTextUpdate();
}

void ToImportError::StatusSet(LONG code, const std::string& reason) {
  VariableSet("EXCELStat", &code);
  std::string text = StatusText(code, ExportSide());
  if (!reason.empty()) {
    // Some table texts already end in a blank, such as the import text of 101, so one is added
    // only where it is missing.
    if (!text.empty() && text.back() != ' ') text += ' ';
    text += reason;
  }
  // Cut here because a text longer than the variable's maximum would be refused as a whole.
  if (text.size() > 254) text.resize(254);
  VariableSet("EXCELStatText", text.c_str());
}

void ToImportError::StatusTextUpdate() {
  const std::string text = StatusText(StatusGet(), ExportSide());
  VariableSet("EXCELStatText", text.c_str());
}

// Gives 0, the success code, if the variable cannot be read.
LONG ToImportError::StatusGet() const {
  LONG code = 0;
  VariableGet("EXCELStat", &code);
  return code;
}

// Leaves the caller's text unchanged when the read fails; a null target is accepted.
void ToImportError::StatusTextGet(std::u16string* text) const {
  char buf[512] = {};
  if (VariableGet("EXCELStatText", buf) == eVarDone && text != nullptr) *text = WideFromAnsi(buf);
}

// The dialog a Windows build would carry as template 101.
static AfxDialogRegistrar g_askTemplate(
    101, AfxDialogTemplate{"", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 260, 70,
                           {afxdlg::LText("", 1001, 7, 7, 246, 32),
                            afxdlg::DefPushButton("Weiter ohne Kanal", IDOK, 60, 48, 80, 14),
                            afxdlg::PushButton("Abbrechen", IDCANCEL, 150, 48, 60, 14)}});

ToAskDlg::ToAskDlg(CWnd* parent) : CDialog(101, parent) {}

// The path is read only here, so FileNameSet has to be called before the dialog is shown.
BOOL ToAskDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(ResourceString(kIdsAskTitle));
  char text[1024];
  std::snprintf(text, sizeof text, ResourceString(kIdsAskText), m_path.c_str());
  // 1001 is the label that the template leaves empty.
  SetDlgItemText(1001, text);
  return TRUE;
}

}  // namespace xls
