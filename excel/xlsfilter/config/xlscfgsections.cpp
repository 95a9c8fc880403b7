// The three configuration sections: values between a section instance and
// the EXCEL* variables.
#include "xlsconfig.h"

#include "xlstext.h"
#include "xlsvars.h"
#include "xlsvarshell.h"

namespace xls {

namespace {

// Variables by name with the 8-bit texts of the table.
bool SetInt(const char* var, int32_t v) {
  LONG value = v;
  return VariableSet(var, &value) == eVarDone;
}
// i counts from 0 here, as in the other indexed helpers, while configuration keys count from 1;
// callers therefore pair i with i + 1.
bool SetIntAt(const char* var, int32_t i, int32_t v) {
  LONG value = v;
  return VariableIndexSet(var, i, &value) == eVarDone;
}
bool SetTextAt(const char* var, int32_t i, const std::u16string& v) {
  return VariableIndexSet(var, i, AnsiFromWide(v).c_str()) == eVarDone;
}
// The output is assigned only on success, so the caller's value survives a failed read; the other
// Get helpers keep the same rule.
bool GetInt(const char* var, int32_t* v) {
  LONG value = 0;
  if (VariableGet(var, &value) != eVarDone) return false;
  *v = value;
  return true;
}
bool GetText(const char* var, std::u16string* v) {
  char buf[512] = {};
  if (VariableGet(var, buf) != eVarDone) return false;
  *v = WideFromAnsi(buf);
  return true;
}
bool GetIntAt(const char* var, int32_t i, int32_t* v) {
  LONG value = 0;
  if (VariableIndexGet(var, i, &value) != eVarDone) return false;
  *v = value;
  return true;
}
bool GetTextAt(const char* var, int32_t i, std::u16string* v) {
  char buf[512] = {};
  if (VariableIndexGet(var, i, buf) != eVarDone) return false;
  *v = WideFromAnsi(buf);
  return true;
}

// Elements 1 .. n of an integer list key into elements 0 .. n-1 of a
// variable; with fill, the elements from the key's count up to n become 0.
bool IntListRead(ToInstDa* inst, const char* key, const char* var, int32_t limit, bool fill) {
  int32_t n = CfgLengthGet(inst, key);
  // A longer key is cut without an error: 8 elements against a limit of 6 set elements 0 to 5, and
  // the last two are ignored.
  if (n > limit) n = limit;
  for (int32_t i = 0; i < n; ++i) {
    if (!SetIntAt(var, i, CfgIntGet(inst, key, i + 1))) return false;
  }
  // With n = 2 and limit = 6 this zeroes elements 2 to 5, so values from an earlier configuration
  // do not linger. Without fill the tail keeps its contents.
  for (int32_t i = n; fill && i < limit; ++i) {
    if (!SetIntAt(var, i, 0)) return false;
  }
  return true;
}

// Elements 0 .. n-1 of an integer variable written at 1 .. n.
bool IntListWrite(ToInstDa* inst, const char* key, const char* var, int32_t n) {
  // Stops at the first unreadable element; the ones before it are already in the key by then. The
  // length of the key is not set here, so a caller that needs a new length sets it first.
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = 0;
    if (!GetIntAt(var, i, &v)) return false;
    CfgIntSet(inst, v, key, i + 1);
  }
  return true;
}

// Values out of range become 0 instead of moving to the nearest bound: 65536 passes, while 65537
// and -1 both give 0.
int32_t Bounded(int32_t v) { return v < 0 || v > 65536 ? 0 : v; }

}  // namespace

// ---------------------------------------------------------------------------
// Main

int32_t ToCfgMain::Read(ToInstDa* common) const {
  // Returns 0 at the first variable that refuses its value, leaving those already set as they are.
  // A key that cannot be read leaves through a ToParserException from the getters instead.
  ToInstDa* inst = CfgRefGet(common, "main", 1);
  if (inst == nullptr) return 0;
  std::u16string text;
  if (!SetInt("EXCELChnOrder", CfgIntGet(inst, "ChnOrder", 1))) return 0;
  CfgTextGet(inst, "Sheet", text, 1);
  if (VariableSet("EXCELSheet", AnsiFromWide(text).c_str()) != eVarDone) return 0;
  CfgTextGet(inst, "BeginCell", text, 1);
  if (VariableSet("EXCELBeginCell", AnsiFromWide(text).c_str()) != eVarDone) return 0;
  // The length of TextName alone decides the number of channels. ChnType, TextFile and TextStore
  // are read at the same positions 1 to n, so the four lists must run in parallel.
  const int32_t n = CfgLengthGet(inst, "TextName");
  if (!SetInt("EXCELChnCount", n)) return 0;
  for (int32_t i = 0; i < n; ++i) {
    CfgTextGet(inst, "ChnType", text, i + 1);
    // The type is normalised only on the way in. Write stores the variable's text as it stands, so
    // a type loaded in another spelling is saved in the normalised one.
    if (VariableIndexSet("EXCELChnType", i, ChannelTypeNormalise(AnsiFromWide(text).c_str()).c_str()) != eVarDone) {
      return 0;
    }
    CfgTextGet(inst, "TextName", text, i + 1);
    if (!SetTextAt("EXCELTextName", i, text)) return 0;
    CfgTextGet(inst, "TextFile", text, i + 1);
    if (!SetTextAt("EXCELTextFile", i, text)) return 0;
    if (!SetIntAt("EXCELTextStore", i, CfgIntGet(inst, "TextStore", i + 1))) return 0;
  }
  return 1;
}

int32_t ToCfgMain::Write(ToInstDa* common) const {
  ToInstDa* inst = CfgRefGet(common, "main", 1);
  if (inst == nullptr) return 0;
  std::u16string text;
  int32_t v = 0;
  if (!GetText("EXCELSheet", &text)) return 0;
  CfgTextSet(inst, text, "Sheet");
  if (!GetText("EXCELBeginCell", &text)) return 0;
  CfgTextSet(inst, text, "BeginCell");
  if (!GetInt("EXCELChnOrder", &v)) return 0;
  CfgIntSet(inst, v, "ChnOrder");
  int32_t n = 0;
  if (!GetInt("EXCELChnCount", &n)) return 0;
  // CfgLengthSet discards the old elements, so the lengths come before the loop that fills them. A
  // count of 0 still gives each key a length of 1.
  for (const char* key : {"ChnType", "TextName", "TextFile", "TextStore"}) CfgLengthSet(inst, key, n);
  for (int32_t i = 0; i < n; ++i) {
    // A break leaves channels 1 to i complete and channel i + 1 possibly partial, and the method
    // still returns 1. Failures before the loop return 0.
    if (!GetTextAt("EXCELChnType", i, &text)) break;
    CfgTextSet(inst, text, "ChnType", i + 1);
    if (!GetTextAt("EXCELTextName", i, &text)) break;
    CfgTextSet(inst, text, "TextName", i + 1);
    if (!GetTextAt("EXCELTextFile", i, &text)) break;
    CfgTextSet(inst, text, "TextFile", i + 1);
    if (!GetIntAt("EXCELTextStore", i, &v)) break;
    CfgIntSet(inst, v, "TextStore", i + 1);
  }
  SetInt("EXCELExpConfig", 0);
  return 1;
}

// Covers the scalar variables; the channel count and the per-channel variables keep their
// contents. Results are not checked, so one refusal does not hold up the others.
void ToCfgMain::Reset() const {
  SetInt("EXCELChnOrder", 0);
  VariableSet("EXCELSheet", "Sheet1");
  VariableSet("EXCELBeginCell", "A1");
}

// ---------------------------------------------------------------------------
// Import

int32_t ToCfgImport::Read(ToInstDa* common) const {
  ToInstDa* inst = CfgRefGet(common, "import", 1);
  if (inst == nullptr) return 0;
  for (const char* key : {"ColName", "ColCom", "ColUnit"}) {
    if (!SetInt((std::string("EXCEL") + key).c_str(), CfgIntGet(inst, key, 1))) return 0;
  }
  // ColHeader leaves the rest of its variable alone when the key is short, while the three small
  // lists are topped up with zeros. The chain stops at the first failing list.
  if (!IntListRead(inst, "ColHeader", "EXCELColHeader", 100, false) ||
      !IntListRead(inst, "ColAddText", "EXCELColAddText", 2, true) ||
      !IntListRead(inst, "ColAddReal", "EXCELColAddReal", 6, true) ||
      !IntListRead(inst, "ColAddInt", "EXCELColAddInt", 5, true)) {
    return 0;
  }
  // Both columns are optional: a getter throws code 124 when a value cannot be read, and then both
  // become 0, even if only ColTitle failed. Any other code passes on to the caller.
  try {
    const int32_t author = Bounded(CfgIntGet(inst, "ColAuthor", 1));
    const int32_t title = Bounded(CfgIntGet(inst, "ColTitle", 1));
    SetInt("EXCELColAuthor", author);
    SetInt("EXCELColTitle", title);
  } catch (const ToParserException& e) {
    if (e.code != 124) throw;
    SetInt("EXCELColAuthor", 0);
    SetInt("EXCELColTitle", 0);
  }
  std::u16string text;
  // Data ranges.
  int32_t n = CfgLengthGet(inst, "DataBegin");
  // DataBegin sets the count for both ends, so DataEnd needs an element for each start.
  SetInt("EXCELDataCount", n);
  for (int32_t i = 0; i < n; ++i) {
    if (!SetIntAt("EXCELDataBegin", i, CfgIntGet(inst, "DataBegin", i + 1))) return 0;
    if (!SetIntAt("EXCELDataEnd", i, CfgIntGet(inst, "DataEnd", i + 1))) return 0;
  }
  // Date/time combinations.
  n = CfgLengthGet(inst, "DatComb");
  SetInt("EXCELDatCount", n);
  for (int32_t i = 0; i < n; ++i) {
    CfgTextGet(inst, "DatComb", text, i + 1);
    if (!SetTextAt("EXCELDatComb", i, text)) return 0;
    CfgTextGet(inst, "DatFormat", text, i + 1);
    if (!SetTextAt("EXCELDatFormat", i, text)) return 0;
    if (!SetIntAt("EXCELDatJhd", i, CfgIntGet(inst, "DatJhd", i + 1))) return 0;
  }
  // Channel formats.
  n = CfgLengthGet(inst, "DecSep");
  // EXCELChnCount is shared with the main section, which sets it from TextName.
  // SectionsToVariables reads main first, so when this line is reached and succeeds, the length of
  // DecSep is the count that stays.
  if (!SetInt("EXCELChnCount", n)) return 0;
  for (int32_t i = 0; i < n; ++i) {
    CfgTextGet(inst, "DecSep", text, i + 1);
    // An empty separator falls back to a point, and an empty exponent mark below to e, so neither
    // variable is set from an empty text.
    if (!SetTextAt("EXCELDecSep", i, text.empty() ? u"." : text)) return 0;
    CfgTextGet(inst, "DecExp", text, i + 1);
    if (!SetTextAt("EXCELDecExp", i, text.empty() ? u"e" : text)) return 0;
    if (!SetIntAt("EXCELTextCmprs", i, CfgIntGet(inst, "TextCmprs", i + 1))) return 0;
  }
  return 1;
}

int32_t ToCfgImport::Write(ToInstDa* common) const {
  ToInstDa* inst = CfgRefGet(common, "import", 1);
  if (inst == nullptr) return 0;
  int32_t v = 0;
  for (const char* key : {"ColName", "ColCom", "ColUnit"}) {
    if (!GetInt((std::string("EXCEL") + key).c_str(), &v)) return 0;
    CfgIntSet(inst, v, key);
  }
  // Unlike Read, this writes the full fixed size of each list. A ColAddReal key loaded with two
  // values is saved with six, the last four being the zeros put there by the fill.
  if (!IntListWrite(inst, "ColHeader", "EXCELColHeader", 100) ||
      !IntListWrite(inst, "ColAddText", "EXCELColAddText", 2) ||
      !IntListWrite(inst, "ColAddReal", "EXCELColAddReal", 6) ||
      !IntListWrite(inst, "ColAddInt", "EXCELColAddInt", 5)) {
    return 0;
  }
  for (const char* key : {"ColAuthor", "ColTitle"}) {
    if (!GetInt((std::string("EXCEL") + key).c_str(), &v)) return 0;
    CfgIntSet(inst, v, key);
  }
  int32_t n = 0;
  // Data ranges: a variable that cannot be read ends the section.
  if (!GetInt("EXCELDataCount", &n)) return 0;
  CfgLengthSet(inst, "DataBegin", n);
  CfgLengthSet(inst, "DataEnd", n);
  if (!IntListWrite(inst, "DataBegin", "EXCELDataBegin", n) || !IntListWrite(inst, "DataEnd", "EXCELDataEnd", n)) {
    return 0;
  }
  // Date/time combinations: a failure ends this group only.
  if (GetInt("EXCELDatCount", &n)) {
    for (const char* key : {"DatComb", "DatFormat", "DatJhd"}) CfgLengthSet(inst, key, n);
    std::u16string text;
    for (int32_t i = 0; i < n; ++i) {
      if (!GetTextAt("EXCELDatComb", i, &text)) break;
      CfgTextSet(inst, text, "DatComb", i + 1);
      if (!GetTextAt("EXCELDatFormat", i, &text)) break;
      CfgTextSet(inst, text, "DatFormat", i + 1);
      if (!GetIntAt("EXCELDatJhd", i, &v)) break;
      CfgIntSet(inst, v, "DatJhd", i + 1);
    }
  }
  // Channel formats: a failure ends the section, which still counts as done.
  if (!GetInt("EXCELChnCount", &n)) return 1;
  for (const char* key : {"DecSep", "DecExp", "TextCmprs"}) CfgLengthSet(inst, key, n);
  std::u16string text;
  for (int32_t i = 0; i < n; ++i) {
    // The formats written before a failure stay in the section and are saved with it.
    if (!GetTextAt("EXCELDecSep", i, &text)) return 1;
    CfgTextSet(inst, text, "DecSep", i + 1);
    if (!GetTextAt("EXCELDecExp", i, &text)) return 1;
    CfgTextSet(inst, text, "DecExp", i + 1);
    if (!GetIntAt("EXCELTextCmprs", i, &v)) return 1;
    CfgIntSet(inst, v, "TextCmprs", i + 1);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Export: through the typed accessors.

namespace {

// The accessors of a key as plain functions over the shell, each bound to
// its member at compile time (a call through a member pointer read from the
// table would have to allow for a virtual member the shell does not have).
using IntGetter = int32_t (*)(const ToKelVarShell&, int32_t&);
using IntSetter = int32_t (*)(const ToKelVarShell&, int32_t);
using ElemGetter = int32_t (*)(const ToKelVarShell&, int32_t, int32_t&);
using ElemSetter = int32_t (*)(const ToKelVarShell&, int32_t, int32_t);

// The member pointer is a template argument, so each instantiation is an ordinary function whose
// address fits the types above. All four wrappers pass on the shell's status unchanged, to be
// compared with eVarDone.
template <int32_t (ToKelVarShell::*F)(int32_t&) const>
int32_t IntGet(const ToKelVarShell& s, int32_t& v) { return (s.*F)(v); }
template <int32_t (ToKelVarShell::*F)(int32_t) const>
int32_t IntSet(const ToKelVarShell& s, int32_t v) { return (s.*F)(v); }
template <int32_t (ToKelVarShell::*F)(int32_t, int32_t&) const>
int32_t ElemGet(const ToKelVarShell& s, int32_t i, int32_t& v) { return (s.*F)(i, v); }
template <int32_t (ToKelVarShell::*F)(int32_t, int32_t) const>
int32_t ElemSet(const ToKelVarShell& s, int32_t i, int32_t v) { return (s.*F)(i, v); }

struct IntKey {
  const char* key;
  IntGetter get;
  IntSetter set;
};
// Read, Write and Reset of the export section all loop over this table, so a new integer key needs
// one row here and no further code in them. The getter and setter of a row must address the same
// variable, or a load followed by a save would move the value.
const IntKey kExportInts[] = {
    {"ExpNames", &IntGet<&ToKelVarShell::ExpNameGet>, &IntSet<&ToKelVarShell::ExpNameSet>},
    {"ExpUnits", &IntGet<&ToKelVarShell::ExpUnitGet>, &IntSet<&ToKelVarShell::ExpUnitSet>},
    {"ExpComments", &IntGet<&ToKelVarShell::ExpCommentGet>, &IntSet<&ToKelVarShell::ExpCommentSet>},
    {"ExpLength", &IntGet<&ToKelVarShell::ExpLengthGet>, &IntSet<&ToKelVarShell::ExpLengthSet>},
    {"ExpDataType", &IntGet<&ToKelVarShell::ExpDataTypeGet>, &IntSet<&ToKelVarShell::ExpDataTypeSet>},
    {"ExpFormat", &IntGet<&ToKelVarShell::ExpFormatGet>, &IntSet<&ToKelVarShell::ExpFormatSet>},
    {"ExpNovKey", &IntGet<&ToKelVarShell::ExpNovKeyGet>, &IntSet<&ToKelVarShell::ExpNovKeySet>},
    {"ExpMonKey", &IntGet<&ToKelVarShell::ExpMonKeyGet>, &IntSet<&ToKelVarShell::ExpMonKeySet>},
    {"ExpValMin", &IntGet<&ToKelVarShell::ExpValMinGet>, &IntSet<&ToKelVarShell::ExpValMinSet>},
    {"ExpValMax", &IntGet<&ToKelVarShell::ExpValMaxGet>, &IntSet<&ToKelVarShell::ExpValMaxSet>},
    {"ExpDSTitle", &IntGet<&ToKelVarShell::ExpDSTitleGet>, &IntSet<&ToKelVarShell::ExpDSTitleSet>},
    {"ExpDSAuthor", &IntGet<&ToKelVarShell::ExpDSAuthorGet>, &IntSet<&ToKelVarShell::ExpDSAuthorSet>},
    {"ExpDSDate", &IntGet<&ToKelVarShell::ExpDSDateGet>, &IntSet<&ToKelVarShell::ExpDSDateSet>},
    {"ExpDSTime", &IntGet<&ToKelVarShell::ExpDSTimeGet>, &IntSet<&ToKelVarShell::ExpDSTimeSet>},
};

struct ListKey {
  const char* key;
  // An upper limit when the key is read, but the exact number of elements when it is written or
  // reset.
  int32_t length;
  ElemGetter get;
  ElemSetter set;
};
// ExpChn is absent because its length is known only at run time; Read and Write handle it by
// themselves.
const ListKey kExportLists[] = {
    {"ExpTxt", 2, &ElemGet<&ToKelVarShell::ExpTxtGet>, &ElemSet<&ToKelVarShell::ExpTxtSet>},
    {"ExpVal", 6, &ElemGet<&ToKelVarShell::ExpValGet>, &ElemSet<&ToKelVarShell::ExpValSet>},
    {"ExpInt", 5, &ElemGet<&ToKelVarShell::ExpIntGet>, &ElemSet<&ToKelVarShell::ExpIntSet>},
    {"ExpDSComm", 100, &ElemGet<&ToKelVarShell::ExpDSCommGet>, &ElemSet<&ToKelVarShell::ExpDSCommSet>},
};

}  // namespace

// Unlike in the other sections, a refused variable does not stop the reading: failed remembers it
// and the remaining keys are still tried. ExpChn is the exception and returns at once.
int32_t ToCfgExport::Read(ToInstDa* common) const {
  ToInstDa* inst = CfgRefGet(common, "export", 1);
  if (inst == nullptr) return 0;
  const ToKelVarShell shell;
  bool failed = false;
  std::u16string text;
  CfgTextGet(inst, "ExpSheetChn", text, 1);
  // The |= evaluates its right side even when failed is already true; a short-circuiting || would
  // skip the setter.
  failed |= shell.ExpSheetChnSet(text) != eVarDone;
  CfgTextGet(inst, "ExpSheetDsp", text, 1);
  failed |= shell.ExpSheetDspSet(text) != eVarDone;
  for (const IntKey& k : kExportInts) failed |= k.set(shell, CfgIntGet(inst, k.key, 1)) != eVarDone;
  for (const ListKey& k : kExportLists) {
    int32_t n = CfgLengthGet(inst, k.key);
    // Surplus elements are ignored and missing ones are not filled: three ExpVal values set
    // elements 0 to 2 and leave 3 to 5 as they were.
    if (n > k.length) n = k.length;
    for (int32_t i = 0; i < n; ++i) failed |= k.set(shell, i, CfgIntGet(inst, k.key, i + 1)) != eVarDone;
  }
  // The key's own length is used here and the channel count is not set from it, whereas Write
  // takes the length from ChnCountGet.
  const int32_t n = CfgLengthGet(inst, "ExpChn");
  for (int32_t i = 0; i < n; ++i) {
    if (shell.ExpChnSet(i, CfgIntGet(inst, "ExpChn", i + 1)) != eVarDone) return 0;
  }
  return failed ? 0 : 1;
}

int32_t ToCfgExport::Write(ToInstDa* common) const {
  ToInstDa* inst = CfgRefGet(common, "export", 1);
  if (inst == nullptr) return 0;
  const ToKelVarShell shell;
  bool failed = false;
  std::u16string text;
  if (shell.ExpSheetChnGet(text) == eVarDone) {
    CfgTextSet(inst, text, "ExpSheetChn");
  } else {
    failed = true;
  }
  if (shell.ExpSheetDspGet(text) == eVarDone) {
    CfgTextSet(inst, text, "ExpSheetDsp");
  } else {
    failed = true;
  }
  for (const IntKey& k : kExportInts) {
    int32_t v = 0;
    if (k.get(shell, v) == eVarDone) {
      CfgIntSet(inst, v, k.key);
    } else {
      failed = true;
    }
  }
  // Captures by reference, so a failure in here reaches failed outside. Setting the length first
  // empties the key; an element that cannot be fetched is skipped, and later ones still go to
  // their own positions.
  auto list = [&](const char* key, int32_t length, ElemGetter get) {
    CfgLengthSet(inst, key, length);
    for (int32_t i = 0; i < length; ++i) {
      int32_t v = 0;
      if (get(shell, i, v) == eVarDone) {
        CfgIntSet(inst, v, key, i + 1);
      } else {
        failed = true;
      }
    }
  };
  for (const ListKey& k : kExportLists) list(k.key, k.length, k.get);
  int32_t count = 0;
  if (shell.ChnCountGet(count) == eVarDone) {
    list("ExpChn", count, &ElemGet<&ToKelVarShell::ExpChnGet>);
  } else {
    failed = true;
  }
  return failed ? 0 : 1;
}

// Zeroes everything listed in the two tables and ignores the results. The channels are reset
// through their count alone; the ExpChn elements themselves are not cleared.
void ToCfgExport::Reset() const {
  const ToKelVarShell shell;
  shell.ExpSheetChnSet(u"Vorlan");
  shell.ExpSheetDspSet(u"VorlanProp");
  for (const IntKey& k : kExportInts) k.set(shell, 0);
  for (const ListKey& k : kExportLists) {
    for (int32_t i = 0; i < k.length; ++i) k.set(shell, i, 0);
  }
  shell.ChnCountSet(0);
}

}  // namespace xls
