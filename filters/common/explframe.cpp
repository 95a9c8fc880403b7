// The instance-based frame: instance record, text-file rows, callback
// answers and the instance variable store.
#include <kelframe/explframe.h>
#include <kelframe/varaccess.h>

#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <kelframe/helpers.h>
#include <kelframe/msgsession.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kelframe {

namespace {

// Size for the name field that CountRows compares with "NULL"; texts that are kept go through the
// larger buffer of ReadString.
constexpr int kFieldBuffer = 80;
// Entries of group 0.
constexpr LONG kEntryDriverName = 15;
constexpr LONG kEntryDriverFunction = 16;
constexpr LONG kEntryDriverFilter = 17;
constexpr LONG kEntryDriverExtension = 18;

// Returns the message module handle stored for a language, with 0 standing for no handle. The
// record starts zeroed, so a language whose module was not opened also gives 0, and ReadText stops
// there.
LONG HandleFor(const TKelExplInstance* instance, WORD language) {
  if (instance == nullptr || language >= kExplLanguages) return 0;
  return instance->ahMessage[language];
}

// One field (-1: the whole entry) of an entry of the text file; false when
// the entry or the field does not exist.
bool ReadText(const TKelExplInstance* instance, LONG group, LONG entry, LONG field, char* buffer, LONG size) {
  // Cleared before any check, so a caller that ignores the result, as ReadString does, finds an
  // empty string after the early return.
  buffer[0] = '\0';
  const WORD language = hMsgrGet();
  const LONG handle = HandleFor(instance, language);
  if (handle == 0) return false;
  // Groups are offsets from the module handle, so the handle itself addresses group 0.
  return nMsgrTextRead(language, handle + group, entry, field, buffer, size) != 0;
}

// Gives an empty string for a missing entry or field, which the row readers use as their end
// marker.
std::string ReadString(const TKelExplInstance* instance, LONG group, LONG entry, LONG field) {
  char buffer[1024];
  ReadText(instance, group, entry, field, buffer, sizeof(buffer));
  return buffer;
}

// Folds ASCII letters only, so the result does not depend on the process locale. Neither pointer
// may be null.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 'a' + 'A');
    if (ca != cb) return false;
  }
  // The loop ends with the shorter text, so both must stand at their terminator to match: "AB"
  // against "ABC" compares '\0' with 'C' and fails.
  return *a == *b;
}

// A keyword outside the table yields eKelVARTYPEUNKNOWN. Such a variable keeps its row and its
// number but gets no value block, because ElementSize answers 0 for it.
SHORT TypeOfKeyword(const char* keyword) {
  struct Keyword {
    const char* text;
    SHORT type;
  };
  static const Keyword kKeywords[] = {{"eKelVARTYPEDOUBLE", eKelVARTYPEDOUBLE},
                                      {"eKelVARTYPELONG", eKelVARTYPELONG},
                                      {"eKelVARTYPESTRING", eKelVARTYPESTRING},
                                      {"eKelVARTYPEENUM", eKelVARTYPEENUM},
                                      {"eKelVARTYPEBOOL", eKelVARTYPEBOOL}};
  for (const Keyword& k : kKeywords)
    if (EqualNoCase(keyword, k.text)) return k.type;
  return eKelVARTYPEUNKNOWN;
}

// Whole numbers of the rows: read with atol and cut to 16 bits (70000 keeps
// 4464).
LONG Cut16(const std::string& text) { return static_cast<WORD>(std::strtol(text.c_str(), nullptr, 10)); }

// Plain strtod follows LC_NUMERIC, so under a decimal comma "1.5" would be read as 1. The explicit
// locale keeps the limits independent of that setting.
double ToDouble(const std::string& text) { return _strtod_l(text.c_str(), nullptr, _get_c_numeric_locale()); }

// Entries 1, 2, ... of a group up to one whose field 0 is "NULL" (or that
// does not exist).
LONG CountRows(const TKelExplInstance* instance, LONG group) {
  // Entries are numbered from 1, so count + 1 is the next one to test. With the names "A", "B",
  // "NULL" the third read ends the loop and the count is 2.
  LONG count = 0;
  char buffer[kFieldBuffer];
  while (ReadText(instance, group, count + 1, 0, buffer, sizeof(buffer)) && !EqualNoCase(buffer, "NULL")) ++count;
  return count;
}

// Fills a row from fields 0 to 5 and, from field 6 on, from what the type calls for. The row must
// arrive zeroed, because limits, text length and enum list are written only for the types that use
// them.
void ReadVarRow(const TKelExplInstance* instance, LONG entry, TExplVarRow* row) {
  auto field = [&](LONG f) { return ReadString(instance, kExplGroupVariables, entry, f); };
  KelStrCopy(row->szName, field(0).c_str());
  row->nType = TypeOfKeyword(field(1).c_str());
  row->lRows = Cut16(field(2));
  row->lColumns = Cut16(field(3));
  KelStrCopy(row->szDllName, field(4).c_str());
  KelStrCopy(row->szFunction, field(5).c_str());
  switch (row->nType) {
    case eKelVARTYPEDOUBLE:
      // Fields 6 and 7 are the limits; the lower one is also the starting value of each element,
      // see MakeValueBlock.
      row->lower.d = ToDouble(field(6));
      row->upper.d = ToDouble(field(7));
      break;
    case eKelVARTYPELONG:
      row->lower.l = std::strtol(field(6).c_str(), nullptr, 10);
      row->upper.l = std::strtol(field(7).c_str(), nullptr, 10);
      break;
    case eKelVARTYPESTRING:
      // The length is cut to one byte: 300 becomes 44 (300 - 256), and the value block is sized
      // from the cut number.
      row->nMaxLen = static_cast<BYTE>(std::strtol(field(6).c_str(), nullptr, 10));
      break;
    case eKelVARTYPEENUM: {
      // The items one after another, each zero-terminated, then one more
      // terminator.
      std::vector<std::string> items;
      // A field that does not exist reads as empty, so the list ends at the first missing or empty
      // field.
      for (LONG f = 6;; ++f) {
        std::string item = field(f);
        if (item.empty()) break;
        items.push_back(std::move(item));
      }
      // Starts at 1 for the closing terminator. Items "A" and "BC" give 1 + 2 + 3 = 6 bytes;
      // without items the list is a single zero byte.
      size_t length = 1;
      for (const std::string& item : items) length += item.size() + 1;
      row->pEnumList = static_cast<char*>(std::calloc(length, 1));
      // After a failed allocation the pointer is null and lEnumListLen stays 0, so the two agree.
      // The row owns the list until KelExplFree releases it.
      if (row->pEnumList != nullptr) {
        char* p = row->pEnumList;
        for (const std::string& item : items) {
          std::memcpy(p, item.c_str(), item.size() + 1);
          p += item.size() + 1;
        }
        row->lEnumListLen = static_cast<LONG>(length);
      }
      break;
    }
    default:
      break;
  }
}

// Also needs a zeroed row: nNumOfParams is counted up from its initial value, and a flag text that
// matches neither keyword leaves nFlags as it was.
void ReadCmdRow(const TKelExplInstance* instance, LONG entry, TExplCmdRow* row) {
  auto field = [&](LONG f) { return ReadString(instance, kExplGroupCommands, entry, f); };
  KelStrCopy(row->szName, field(0).c_str());
  KelStrCopy(row->szDllName, field(1).c_str());
  KelStrCopy(row->szFunction, field(2).c_str());
  const std::string flags = field(3);
  if (EqualNoCase(flags.c_str(), "eKelREGISTER"))
    row->nFlags = eKelREGISTER;
  else if (EqualNoCase(flags.c_str(), "eKelDONTREGISTER"))
    row->nFlags = eKelDONTREGISTER;
  // Parameters come as pairs of name and type: fields 4 and 5, then 6 and 7. The bound on
  // nNumOfParams keeps the writes inside aParam; further pairs in the text file are not read.
  for (LONG f = 4; row->nNumOfParams < kKelMaxCmdParams; f += 2) {
    const std::string name = field(f);
    if (name.empty() || EqualNoCase(name.c_str(), "NULL")) break;
    TCmdParam& param = row->aParam[row->nNumOfParams++];
    KelStrCopy(param.szName, name.c_str());
    param.nType = TypeOfKeyword(field(f + 1).c_str());
  }
}

size_t ElementSize(const TExplVarRow& row) {
  switch (row.nType) {
    case eKelVARTYPEDOUBLE:
      return sizeof(double);
    case eKelVARTYPELONG:
      return sizeof(LONG);
    case eKelVARTYPESTRING:
      return static_cast<size_t>(row.nMaxLen) + 1;
    case eKelVARTYPEENUM:
    case eKelVARTYPEBOOL:
      return 1;
    default:
      return 0;
  }
}

// A dimension of 0 counts as 1, so a single value still gets one element: 0 by 0 gives 1, 5 by 0
// gives 5, 3 by 4 gives 12.
size_t ElementCount(const TExplVarRow& row) {
  const size_t rows = row.lRows > 1 ? static_cast<size_t>(row.lRows) : 1;
  const size_t columns = row.lColumns > 1 ? static_cast<size_t>(row.lColumns) : 1;
  return rows * columns;
}

// Allocates all elements of one variable; the caller owns the block. Numbers start at the lower
// limit, so a range of 10 to 20 begins with 10 and not with a 0 outside it. The other types keep
// the zero bytes of calloc.
void* MakeValueBlock(const TExplVarRow& row) {
  const size_t size = ElementSize(row);
  if (size == 0) return nullptr;  // no values for an unknown type
  const size_t count = ElementCount(row);
  void* block = std::calloc(count, size);
  if (block == nullptr) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (row.nType == eKelVARTYPEDOUBLE)
      static_cast<double*>(block)[i] = row.lower.d;
    else if (row.nType == eKelVARTYPELONG)
      static_cast<LONG*>(block)[i] = row.lower.l;
  }
  return block;
}

// The element index of (row, column), or -1 outside the variable's shape.
// A vector addressed with a column other than 0 takes the column as its
// element number (the row is then not used).
long ElementIndex(const TExplVarRow& row, LONG r, LONG c) {
  if (row.lRows <= 0) return 0;  // a single value
  // With 5 rows and no columns, column 3 addresses element 2 whatever the row is, and column 6
  // gives -1.
  if (row.lColumns <= 0 && c != 0) return c >= 1 && c <= row.lRows ? c - 1 : -1;
  // Row 0 means the first element. It has to be caught here, since the r - 1 below would turn it
  // into -1.
  if (r == 0) return 0;
  if (r < 0 || r > row.lRows) return -1;
  if (row.lColumns <= 0 || c == 0) return r - 1;  // a vector, or the row alone
  if (c < 0 || c > row.lColumns) return -1;
  // Rows and columns count from 1 and elements lie row by row: in a 3 by 4 variable, row 2 and
  // column 3 give 1 * 4 + 2 = 6.
  return static_cast<long>(r - 1) * row.lColumns + (c - 1);
}

// A library name into a description's 13-byte field: a name that does not
// fit loses its ".DLL" (the library still loads by its base name) before it
// is cut.
std::string DescrDllName(const char* name) {
  std::string n = name;
  constexpr size_t kField = sizeof(TVarDescr::szDllName) - 1;
  // "LONGNAME1.DLL" has 13 characters, one more than fit beside the terminator, and becomes
  // "LONGNAME1"; "FILTER01.DLL" has 12 and stays whole.
  if (n.size() > kField && n.size() > 4 && EqualNoCase(n.c_str() + n.size() - 4, ".DLL")) n.resize(n.size() - 4);
  return n;
}

}  // namespace

LONG KelExplMessageHandle(const TKelExplInstance* instance, WORD language) { return HandleFor(instance, language); }

// Opens the text module of the current language and stores its handle in the instance, where
// ReadText looks for it. On failure it answers 0 after a message box that holds up the caller
// until it is dismissed.
LONG fMsgHandlerInit(TKelExplInstance* instance, const KelExplConfig& config) {
  nMsgrTextFileAnnounce(config.szTextFile);
  const WORD language = hMsgrGet();
  bool opened = false;
  // The number is used as an index into ahMessage, so it is checked first. Language 0 is not
  // opened either and ends in the message box.
  if (language != 0 && language < kExplLanguages) {
    opened = kelframe::MessageModuleOpen(language, config.szModule, &instance->ahMessage[language]);
  }
  if (!opened) {
    MessageBoxA(nullptr, "The textfile KELEXPL could not announce!", "Error: Driver KELEXPL; function fMsgHandlerInit",
                MB_OK | MB_ICONERROR);
    return 0;
  }
  return 1;
}

// Builds the instance in a fixed order. The message module comes first, since counting and reading
// rows go through its handle; the value blocks come last, since their size and starting values are
// taken from the finished rows. The zeroed allocation matters too: null pointers and zero counts
// stand for parts that were not built. The caller owns the result and releases it with
// KelExplFree.
TKelExplInstance* KelExplCreate(LPARAM InParaV, const KelExplConfig& config) {
  auto* instance = static_cast<TKelExplInstance*>(std::calloc(1, sizeof(TKelExplInstance)));
  if (instance == nullptr) return nullptr;
  instance->lItemNumber = InParaV;
  // The result is not tested: without texts both row counts are 0, and the instance offers just
  // the file driver item.
  fMsgHandlerInit(instance, config);

  const LONG vars = CountRows(instance, kExplGroupVariables);
  if (vars > 0) {
    instance->pVarRows = static_cast<TExplVarRow*>(std::calloc(static_cast<size_t>(vars), sizeof(TExplVarRow)));
    if (instance->pVarRows != nullptr) {
      // Set only once the array exists, so a loop up to lNumOfVariables does not meet a null
      // pVarRows.
      instance->lNumOfVariables = vars;
      for (LONG i = 0; i < vars; ++i) ReadVarRow(instance, i + 1, &instance->pVarRows[i]);
    }
  }
  const LONG cmds = CountRows(instance, kExplGroupCommands);
  if (cmds > 0) {
    instance->pCmdRows = static_cast<TExplCmdRow*>(std::calloc(static_cast<size_t>(cmds), sizeof(TExplCmdRow)));
    if (instance->pCmdRows != nullptr) {
      instance->lNumOfCommands = cmds;
      for (LONG i = 0; i < cmds; ++i) ReadCmdRow(instance, i + 1, &instance->pCmdRows[i]);
    }
  }
  if (instance->lNumOfVariables > 0) {
    // If this allocation fails the variables are still listed, and KelExplVariableDo treats them
    // as having no values.
    instance->ppValues =
        static_cast<void**>(std::calloc(static_cast<size_t>(instance->lNumOfVariables), sizeof(void*)));
    if (instance->ppValues != nullptr)
      for (LONG i = 0; i < instance->lNumOfVariables; ++i)
        instance->ppValues[i] = MakeValueBlock(instance->pVarRows[i]);
  }
  return instance;
}

// Releases what KelExplCreate built, after which the pointer must not be used. A null instance
// counts as already released and answers 1.
LONG KelExplFree(TKelExplInstance* instance) {
  if (instance == nullptr) return 1;
  if (instance->ppValues != nullptr) {
    for (LONG i = 0; i < instance->lNumOfVariables; ++i) std::free(instance->ppValues[i]);
    std::free(instance->ppValues);
  }
  std::free(instance->pCmdRows);
  if (instance->pVarRows != nullptr) {
    // The enum lists hang on the rows, so they go before the row array. Command rows need no such
    // step, as ReadCmdRow allocates nothing.
    for (LONG i = 0; i < instance->lNumOfVariables; ++i) std::free(instance->pVarRows[i].pEnumList);
    std::free(instance->pVarRows);
  }
  const WORD language = hMsgrGet();
  // The handle slot lies inside the instance, so the module is closed before the instance is
  // freed.
  if (language < kExplLanguages) kelframe::MessageModuleClose(language, &instance->ahMessage[language]);
  std::free(instance);
  return 1;
}

LONG KelExplDllInfo(TKelExplInstance* instance, const KelExplConfig& config, TDLLInfo* info) {
  if (instance == nullptr || info == nullptr) return 0;
  std::string texts[7];
  char buffer[1024];
  // Reading entry 1 serves as a probe: if it fails, the answer is 0 and info stays untouched.
  if (!ReadText(instance, kExplGroupDll, 1, -1, buffer, sizeof(buffer))) return 0;
  for (LONG i = 0; i < 7; ++i) texts[i] = ReadString(instance, kExplGroupDll, i + 1, -1);
  // Holds only pointers into texts, config and their strings, so texts must live until FillDllInfo
  // has returned.
  DllTexts own;
  own.szName = texts[0].c_str();
  own.szDescription = texts[1].c_str();
  own.szCopyright = texts[2].c_str();
  own.szCompany = texts[3].c_str();
  // The filters put the maker's web address into the address field.
  own.szAddress = config.szWebAddress != nullptr && config.szWebAddress[0] != '\0' ? config.szWebAddress
                                                                                    : texts[4].c_str();
  own.szPhone = texts[5].c_str();
  own.szVersion = texts[6].c_str();
  // The extra 1 counts the file driver item that KelExplGetItem places after the variables and
  // commands.
  FillDllInfo(info, own, instance->lNumOfVariables + instance->lNumOfCommands + 1, config.szOwnFileName);
  return 1;
}

// Numbers run from 1 through variables, then commands, then the file driver. With 2 variables and
// 3 commands, items 1 and 2 are variables, 3 to 5 commands and 6 the file driver with id 5.
// Another number leaves item unchanged and still answers 1.
LONG KelExplGetItem(TKelExplInstance* instance, LONG lItemNumber, TItemInfo* item) {
  if (instance == nullptr || item == nullptr) return 0;
  const LONG vars = instance->lNumOfVariables;
  const LONG cmds = instance->lNumOfCommands;
  if (lItemNumber >= 1 && lItemNumber <= vars) {
    const LONG i = lItemNumber - 1;
    FillItem(item, instance->pVarRows[i].szName, eKelVARIABLE, kKelVarIdBase + i);
  } else if (lItemNumber > vars && lItemNumber <= vars + cmds) {
    const LONG i = lItemNumber - vars - 1;
    FillItem(item, instance->pCmdRows[i].szName, eKelCOMMAND, kKelCmdIdBase + i);
  } else if (lItemNumber == vars + cmds + 1) {
    FillItem(item, ReadString(instance, kExplGroupDll, kEntryDriverName, -1).c_str(), eKelFILEDRIVER,
             lItemNumber - 1);
  }
  return 1;
}

// Takes an id handed out by KelExplGetItem. That id decides which description type is written, so
// out must point to the matching structure. An id that fits nothing leaves out unchanged and still
// answers 1.
LONG KelExplGetItemInfo(TKelExplInstance* instance, const KelExplConfig& config, LONG_PTR lId, void* out) {
  if (instance == nullptr || out == nullptr) return 0;
  const LONG vars = instance->lNumOfVariables;
  const LONG cmds = instance->lNumOfCommands;
  // The file driver's id is a plain number without a kind, so it is compared whole before the id
  // is split.
  if (lId == vars + cmds) {
    FillFileDriverDescr(static_cast<TFileDriverDescr*>(out), "",
                        ReadString(instance, kExplGroupDll, kEntryDriverFunction, -1).c_str(),
                        config.lFileDriverFlags,
                        ReadString(instance, kExplGroupDll, kEntryDriverFilter, -1).c_str(),
                        ReadString(instance, kExplGroupDll, kEntryDriverExtension, -1).c_str());
    return 1;
  }
  // The upper 16 bits carry the kind and the lower 16 the row index: 0x00020003 splits into kind 2
  // and index 3.
  const LONG kind = static_cast<LONG>((lId >> 16) & 0xFFFF);
  const LONG index = static_cast<LONG>(lId & 0xFFFF);
  if (kind == eKelVARIABLE && index < vars) {
    const TExplVarRow& row = instance->pVarRows[index];
    FillVarDescr(static_cast<TVarDescr*>(out), row.nType, row.lRows, row.lColumns, DescrDllName(row.szDllName).c_str(),
                 row.szFunction);
  } else if (kind == eKelCOMMAND && index < cmds) {
    const TExplCmdRow& row = instance->pCmdRows[index];
    FillCmdDescr(static_cast<TCmdDescr*>(out), DescrDllName(row.szDllName).c_str(), row.szFunction, row.nFlags, row.nNumOfParams,
                 row.aParam);
  }
  return 1;
}

// Dispatches the host's commands by the low 16 bits of the code. Startup is handled before the
// instance check because no instance exists yet; the other commands need the pointer that startup
// stored through OutParaV. Unknown codes answer 0.
LONG KelExplCallBack(const KelExplConfig& config, HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV,
                     LPVOID OutParaV) {
  const WORD code = static_cast<WORD>(uCommandV & 0xFFFF);
  if (code == eKelSTARTUP) {
    TKelExplInstance* instance = KelExplCreate(InParaV, config);
    // Whatever KelExplCreate returned is stored, null included; later calls with a null handle are
    // answered with 0.
    if (OutParaV != nullptr) *static_cast<void**>(OutParaV) = instance;
    return 1;
  }
  auto* instance = static_cast<TKelExplInstance*>(hKelInstV);
  if (instance == nullptr) return 0;
  switch (code) {
    case eKelEXIT:
      return KelExplFree(instance);
    case eKelGETDLLINFO:
      return KelExplDllInfo(instance, config, static_cast<TDLLInfo*>(OutParaV));
    case eKelGETITEM:
      return KelExplGetItem(instance, static_cast<LONG>(InParaV), static_cast<TItemInfo*>(OutParaV));
    case eKelGETITEMINFO:
      return KelExplGetItemInfo(instance, config, static_cast<LONG_PTR>(InParaV), OutParaV);
    default:
      return 0;
  }
}

// Translates a variable number, row and column into a VarAccess record and leaves the action
// itself to VariableDo. The record points into the instance, so nothing is copied here and the
// instance must outlive the call.
LONG KelExplVariableDo(TKelExplInstance* instance, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                       LONG lColumnV, LPVOID ValueP) {
  if (instance == nullptr || instance->pVarRows == nullptr) return 0;
  // Only the low 16 bits count, so a bare index and an id with a kind in its upper half reach the
  // same row.
  const LONG index = static_cast<LONG>(hVarNumberV & 0xFFFF);
  if (index >= instance->lNumOfVariables) return 0;
  const TExplVarRow& row = instance->pVarRows[index];
  void* block = instance->ppValues != nullptr ? instance->ppValues[index] : nullptr;
  const UINT action = uActionV & 0xFFFF;
  VarAccess var;
  var.nType = row.nType;
  var.bHasValues = block != nullptr;
  // A get or set of a variable without values answers 1 even without a
  // value pointer; every other action needs one.
  if (ValueP == nullptr) return var.bHasValues || (action != eKelVARGET && action != eKelVARSET) ? 0 : 1;
  const long element = ElementIndex(row, lRowV, lColumnV);
  // Distance between elements. Strings lie nMaxLen bytes apart, so with a length of 10 element 3
  // starts at byte 30; MakeValueBlock reserves 11 bytes for each, which is more than this needs.
  const size_t size = row.nType == eKelVARTYPEDOUBLE ? sizeof(double)
                      : row.nType == eKelVARTYPELONG  ? sizeof(LONG)
                      : row.nType == eKelVARTYPESTRING ? row.nMaxLen
                                                       : 1;
  // For a position outside the shape pElement is not set, while bHasValues still says that the
  // variable has a block.
  if (block != nullptr && element >= 0) var.pElement = static_cast<char*>(block) + static_cast<size_t>(element) * size;
  if (row.nType == eKelVARTYPEDOUBLE) {
    var.pMin = &row.lower.d;
    var.pMax = &row.upper.d;
  } else if (row.nType == eKelVARTYPELONG) {
    var.pMin = &row.lower.l;
    var.pMax = &row.upper.l;
  } else if (row.nType == eKelVARTYPESTRING) {
    // The fields hold the text without a terminator.
    var.nTextLength = row.nMaxLen;
    var.nFieldSize = row.nMaxLen;
    var.nStringLength = row.nMaxLen;
  } else if (row.nType == eKelVARTYPEENUM) {
    var.pEnumList = row.pEnumList;
  }
  return VariableDo(var, uActionV, ValueP);
}

// Finds a variable by name, ignoring ASCII case, and returns its index from 0 or -1. If a name
// occurs twice the first row wins.
LONG KelExplVariableIndex(const TKelExplInstance* instance, const char* szName) {
  if (instance == nullptr || szName == nullptr || instance->pVarRows == nullptr) return -1;
  for (LONG i = 0; i < instance->lNumOfVariables; ++i)
    if (EqualNoCase(instance->pVarRows[i].szName, szName)) return i;
  return -1;
}

TKelExplInstance* KelExplInstanceGet(const char* szOwnFileName) {
  const HINSTANCE module = KelModuleGet(szOwnFileName);
  if (module == nullptr) return nullptr;
  return static_cast<TKelExplInstance*>(hKelInstanceGet(module));
}

namespace {

// Shared path of get and set by name. Negative results tell which step failed: -1 no module, -2 no
// instance for it, -3 no variable of that name.
LONG AccessByName(const char* szOwnFileName, const char* szName, UINT action, LONG lRow, LONG lColumn,
                  void* pValue) {
  const HINSTANCE module = KelModuleGet(szOwnFileName);
  if (module == nullptr) return -1;
  auto* instance = static_cast<TKelExplInstance*>(hKelInstanceGet(module));
  if (instance == nullptr) return -2;
  const LONG index = KelExplVariableIndex(instance, szName);
  if (index < 0) return -3;
  // The result of the action is not passed on: the returned index says that the variable was
  // found, not that a value was transferred.
  KelExplVariableDo(instance, index, action, lRow, lColumn, pValue);
  return index;
}

}  // namespace

LONG KelExplVariableGet(const char* szOwnFileName, const char* szName, LONG lRow, LONG lColumn, void* pValue) {
  return AccessByName(szOwnFileName, szName, eKelVARGET, lRow, lColumn, pValue);
}

LONG KelExplVariableSet(const char* szOwnFileName, const char* szName, LONG lRow, LONG lColumn,
                        const void* pValue) {
  return AccessByName(szOwnFileName, szName, eKelVARSET, lRow, lColumn, const_cast<void*>(pValue));
}

}  // namespace kelframe
