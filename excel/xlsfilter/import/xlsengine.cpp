// The import engine: the plan of lines, the parsers and receivers by
// channel type, date combinations, and the run over the sheet.
#include "xlsimport.h"

#include "biffreader.h"
#include "xlscache.h"
#include "xlsstatus.h"
#include "xlstext.h"
#include "xlsvars.h"

#include <host/hostdata.h>
#include <host/hostplug.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace xls {

namespace {

// The cast to long fixes the type of the exception: handlers match by exact type, so a thrown
// int32_t would pass by a catch of long on Windows.
void Must(int32_t code) {
  if (code != 0) throw static_cast<long>(code);
}

// Loads the import's workbook into the cache when the cache is marked for
// reloading or holds another workbook. 1 loaded or current, else the
// reader's result (-1, -2, -3, 0) or 2 when the cache could not take it.
int32_t WorkbookEnsure(const std::u16string& file, ToBIFFReader::TcOpenFailure* why = nullptr) {
  ToCashDBSingleton holder;
  ToCashDB& cache = ToCashDBSingleton::CashDBGet();
  const std::string path = AnsiFromWide(file);
  // The reload mark overrides the comparison of paths, so a workbook changed on disk under the
  // same name can be read anew.
  if (!ToCashDBSingleton::ReloadGet()) {
    std::string cached;
    try {
      // A cache that cannot give a path counts as holding none; the empty text then differs from
      // the requested path and the workbook is loaded.
      cache.FilePathGet(cached);
    } catch (const ToParserException&) {
      cached.clear();
    }
    // The comparison ignores case but not spelling: a relative and an absolute path to the same
    // file count as two workbooks and cause a reload.
    if (_stricmp(cached.c_str(), path.c_str()) == 0) return 1;
    ToCashDBSingleton::Initialize();
  }
  ToBIFFReader reader;
  const int32_t r = reader.Open(path);
  // The reason is handed out before the early return, because result 0 alone does not tell the
  // caller which step of opening failed.
  if (why != nullptr) *why = reader.OpenFailureGet();
  if (r != 1) return r;
  reader.Load();
  if (!cache.Fill(reader)) return 2;
  // The mark is cleared only after Fill has taken the workbook; each earlier return leaves it as
  // it stood.
  ToCashDBSingleton::ReloadSet(false);
  return 1;
}

// Why a workbook cannot be read, in words (Windows-1252).
const char* OpenFailureWords(int32_t result, ToBIFFReader::TcOpenFailure why) {
  // The results -1, -2, -3 and 2 explain themselves; the others, such as 0, leave this switch and
  // are told apart by the reader's failure reason below.
  switch (result) {
    case -1: return "Der Strom \"Workbook\" der Datei ist leer (FILE_EMPTY).";
    case -2:
      return "Die Arbeitsmappe ist im Format BIFF2 bis BIFF7 (vor Excel 97) gespeichert; gelesen werden nur "
             "BIFF8-Arbeitsmappen (FILE_VERSIONERROR).";
    case -3: return "Die Arbeitsmappe ist verschl\xfcsselt (FILE_PROTECTED).";
    case 2: return "Nicht genug Speicher f\xfcr die Arbeitsmappe.";
    default: break;
  }
  switch (why) {
    case ToBIFFReader::eOpenNoCompoundFile: return "Die Datei ist keine Verbunddatei und damit keine EXCEL-Arbeitsmappe.";
    case ToBIFFReader::eOpenNoWorkbookStream:
      return "Die Verbunddatei enth\xe4lt keine Arbeitsmappe (keinen Strom \"Workbook\" oder \"Book\").";
    case ToBIFFReader::eOpenNoBiff: return "Der Strom \"Workbook\" der Datei enth\xe4lt keine BIFF-Arbeitsmappe.";
    default: return "Die Arbeitsmappe konnte nicht in den tempor\xe4ren Ordner kopiert werden.";
  }
}

void WorkbookEnsureOrThrow(const std::u16string& file) {
  ToBIFFReader::TcOpenFailure why = ToBIFFReader::eOpenCopyFailed;
  const int32_t r = WorkbookEnsure(file, &why);
  if (r == 1) return;
  throw ToImportFailure{eStatGlobal, OpenFailureWords(r, why)};
}

// The text is thrown as a plain pointer, so callers must pass a string that outlives the
// unwinding, such as a literal.
void SheetSelectOrThrow(const ToKelVarShell& variables, const char* text) {
  std::u16string sheet;
  Must(variables.SheetGet(sheet));
  if (!ToCashDBSingleton::CashDBGet().SheetSelectByName(AnsiFromWide(sheet))) throw text;
}

// Lines (channels in columns) or columns (channels in rows) from the
// begin cell to the sheet's end, and the cells of a line.
void SheetExtent(const ToKelVarShell& variables, int32_t* lines, int32_t* cells) {
  int32_t order = 0, column = 1, row = 1;
  Must(variables.ChnOrderGet(order));
  Must(variables.BeginCellPositionGet(column, row));
  ToCashDB& cache = ToCashDBSingleton::CashDBGet();
  // The begin cell counts too: 10 rows from row 3 leave 10 - 3 + 1 = 8. A begin cell behind the
  // sheet's end gives zero or less, which SheetLinesSet clamps and ChannelsSet treats as no
  // channels.
  const int32_t rowsLeft = cache.RowsCountGet() - row + 1;
  const int32_t columnsLeft = cache.ColCountGet() - column + 1;
  *lines = order != 0 ? columnsLeft : rowsLeft;
  *cells = order != 0 ? rowsLeft : columnsLeft;
}

// What of the selected sheet could not be read, in words (Windows-1252);
// empty for an intact sheet.
std::string SheetDamageWords() {
  ToCashDB& cache = ToCashDBSingleton::CashDBGet();
  const ToSheetDamage damage = cache.SheetDamageGet();
  if (!damage.Any()) return {};
  std::string name;
  cache.SheetNameGet(name);
  char words[300];
  std::string all;
  if (damage.entry) {
    // The literal is split after \xe4 because the following d is a hex digit and would be taken
    // into the escape. The sheet name is cut at 64 characters so that the sentence fits the
    // buffer.
    std::snprintf(words, sizeof words,
                  "Der Eintrag der Tabelle %d (\"%.64s\") in der Liste der Tabellen ist besch\xe4" "digt; ihre Zellen "
                  "wurden nicht gelesen.",
                  static_cast<int>(cache.SheetSelectedGet()), name.c_str());
    all = words;
  }
  // Row 0 is a valid place for the break; only a negative value means that the records are
  // complete.
  if (damage.row >= 0) {
    std::snprintf(words, sizeof words,
                  "Die Datens\xe4tze der Tabelle \"%.64s\" brechen in Zeile %d ab; was danach steht, wurde nicht "
                  "gelesen.",
                  name.c_str(), static_cast<int>(damage.row));
    all += all.empty() ? words : std::string(" ") + words;
  }
  if (damage.cellsBeyond > 0) {
    std::snprintf(words, sizeof words, "%u Zellen der Tabelle \"%.64s\" stehen hinter der Spalte IV und wurden "
                  "ausgelassen.", static_cast<unsigned>(damage.cellsBeyond), name.c_str());
    all += all.empty() ? words : std::string(" ") + words;
  }
  return all;
}

// A damaged sheet was read as far as it could be: the values read are
// kept, and the import says what was lost.
void SheetDamageReport() {
  // Returns only for an intact sheet and otherwise throws after showing the message. Callers must
  // therefore have finished whatever is to be kept, as ImportEngineRun does by closing the
  // channels first.
  const std::string words = SheetDamageWords();
  if (words.empty()) return;
  ErrorMessageShow(kMsgWorkbookDamaged, words.c_str());
  throw ToImportFailure{eStatFileUnusable, words};
}

}  // namespace

// Builds the plan in three layers that At searches in turn: header lines, data ranges, single
// lines. It also resets the position and the data line count, so SheetLinesSet has to follow it.
void ToDataGuru::ConfigurationSet(const ToKelVarShell& variables) {
  lines_.clear();
  ranges_.clear();
  headers_.clear();
  position_ = 1;
  int32_t name = 0, unit = 0, comment = 0, count = 0, author = 0, title = 0;
  Must(variables.ColNameGet(name));
  Must(variables.ColUnitGet(unit));
  Must(variables.ColComGet(comment));
  Must(variables.DataCountGet(count));
  ToKelVarShell::IntList begins, ends, header, texts, reals, ints;
  Must(variables.DataBeginListGet(begins));
  Must(variables.DataEndListGet(ends));
  Must(variables.ColHeaderListGet(header));
  Must(variables.ColAddTextListGet(texts));
  Must(variables.ColAddRealListGet(reals));
  Must(variables.ColAddIntListGet(ints));
  Must(variables.ColAuthorGet(author));
  Must(variables.ColTitleGet(title));
  // Both lists are forced to the configured count: surplus entries are dropped and missing ones
  // become 0. A begin of 0 makes no range.
  begins.resize(static_cast<size_t>(std::max(count, 0)));
  ends.resize(begins.size());
  // The highest line named anywhere becomes the end of the plan. Zero means that no variable names
  // a line.
  int32_t last = std::max({name, unit, comment, author, title, 0});
  for (const auto* list : {&begins, &ends, &header, &texts, &reals, &ints}) {
    for (int32_t v : *list) last = std::max(last, v);
  }
  if (last == 0) {
    // Nothing configured: one open data range from line 1.
    begins.push_back(1);
    ends.push_back(0);
    // The default range is also written back through the variable shell, so later reads of the
    // variables agree with the plan used here.
    Must(variables.DataCountSet(count + 1));
    Must(variables.DataBeginListSet(begins));
    Must(variables.DataEndListSet(ends));
    last = 1;
  }
  last_ = last;
  // A later put on the same line replaces the earlier one, so the order of the calls is the
  // precedence: integer registers win over real ones, those over text registers, and these over
  // title, author, comment, unit and name.
  auto put = [this](int32_t line, ToGuruMessage m) {
    if (line > 0) lines_[line] = m;
  };
  put(name, {3, 0});
  put(unit, {4, 0});
  put(comment, {5, 0});
  put(author, {12, 0});
  put(title, {11, 0});
  for (size_t i = texts.size(); i-- > 0;) put(texts[i], {8, static_cast<uint16_t>(i)});
  for (size_t i = reals.size(); i-- > 0;) put(reals[i], {7, static_cast<uint16_t>(i)});
  for (size_t i = ints.size(); i-- > 0;) put(ints[i], {6, static_cast<uint16_t>(i)});
  for (size_t k = 0; k < begins.size(); ++k) {
    const int32_t b = std::max(begins[k], 1);
    // An end of 0 stands for an open range but enters the plan as its first line only: begin 3,
    // end 0 becomes (3, 3). The lines behind it come from openEnd_. A range whose end lies before
    // its begin is dropped.
    const int32_t e = ends[k] == 0 ? begins[k] : ends[k];
    if (begins[k] > 0 && e >= b) ranges_.emplace_back(b, e);
  }
  // Merged, sorted ranges: a line's test is a binary search.
  std::sort(ranges_.begin(), ranges_.end());
  std::vector<std::pair<int32_t, int32_t>> merged;
  for (const auto& r : ranges_) {
    // Adjoining ranges are joined as well as overlapping ones: (3, 5) and (6, 8) become (3, 8).
    // The sum is formed in 64 bits because an end may be INT32_MAX. At relies on the ranges being
    // disjoint, and SheetLinesSet would otherwise count lines twice.
    if (!merged.empty() && static_cast<int64_t>(r.first) <= static_cast<int64_t>(merged.back().second) + 1) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  ranges_ = std::move(merged);
  for (size_t i = 0; i < header.size(); ++i) {
    // The argument counts from 1, as Run expects when it fills comments_. Here the last entry wins
    // on a shared line, unlike for the registers.
    if (header[i] > 0) headers_[header[i]] = {9, static_cast<uint16_t>(i + 1)};
  }
  openEnd_ = At(last_).code == 2 && !ends.empty() && ends.back() == 0;
  dataLines_ = 0;
}

// A header line wins over a data range that covers it, and a data range wins over a name, unit or
// register on the same line. Lines outside the plan and gaps within it give code 0, which Run
// skips.
ToGuruMessage ToDataGuru::At(int64_t line) const {
  if (line < 1 || line > last_) return {0, 0};
  const int32_t l = static_cast<int32_t>(line);
  if (auto h = headers_.find(l); h != headers_.end()) return h->second;
  auto r = std::upper_bound(ranges_.begin(), ranges_.end(), std::make_pair(l, INT32_MAX));
  if (r != ranges_.begin() && std::prev(r)->second >= l) return {2, 0};
  if (auto n = lines_.find(l); n != lines_.end()) return n->second;
  return {0, 0};
}

void ToDataGuru::SheetLinesSet(int32_t available) {
  // Data lines the sheet holds: those of the plan up to the sheet's end,
  // and, for an open last range, every line behind the plan.
  const int32_t limit = std::min(last_, std::max(available, 0));
  int64_t count = 0;
  for (const auto& r : ranges_) {
    // The ranges are sorted, so all further ones begin behind the limit too.
    if (r.first > limit) break;
    count += std::min(r.second, limit) - r.first + 1;
  }
  // Header lines inside a data range were counted above but yield no values, since At gives them
  // precedence; each is taken off again.
  for (const auto& h : headers_) {
    if (h.first <= limit && At(h.first).code == 9) {
      auto r = std::upper_bound(ranges_.begin(), ranges_.end(), std::make_pair(h.first, INT32_MAX));
      if (r != ranges_.begin() && std::prev(r)->second >= h.first) --count;
    }
  }
  if (openEnd_ && available > last_) count += available - last_;
  dataLines_ = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
  walkedLines_ = openEnd_ ? std::max(available, 0) : limit;
}

ToGuruMessage ToDataGuru::Next() {
  // The position is 64 bits wide, so it can step past a plan that ends at INT32_MAX.
  if (position_ <= last_) return At(position_++);
  // An open plan repeats its last message, data, without end; Run then stops only when the parsers
  // report the end of the sheet. A closed plan answers with code 1, which ends the run.
  return openEnd_ ? At(last_) : ToGuruMessage{1, 0};
}

namespace {

// The lines walked against the lines of the run, for the host's progress
// display the front end opened at 0 %: a call only when the percentage
// grows, so at most a hundred for a sheet of any size.
class ToLineProgress {
 public:
  // At least one line is assumed, which keeps the division in LineDone defined for an empty sheet.
  explicit ToLineProgress(int32_t lines) : lines_(std::max(lines, 1)) {}
  void LineDone() {
    ++done_;
    const LONG percent = static_cast<LONG>(std::min<int64_t>(done_ * 100 / lines_, 100));
    if (percent <= reported_) return;
    KelProgressSet(percent);
    reported_ = percent;
  }

 private:
  int64_t lines_;
  int64_t done_ = 0;
  LONG reported_ = 0;
};

// Connects one receiver with the parsers that feed it: one for a plain channel, several for a date
// combination. The pointers are borrowed from the manager's vectors.
struct ToChannelMapper {
  ToDataReceiver* receiver;
  std::vector<ToDataChannel*> parsers;
  void Transfer() const {
    // The receiver is reset once per line and then told of each slot in turn, so a combination can
    // gather its parts in the configured order. Afterwards its input is the last part's slot.
    receiver->BufferReset();
    for (ToDataChannel* p : parsers) {
      receiver->InputSet(p->Slot());
      receiver->BufferChanged();
    }
  }
};

// Owns everything one import needs. ConfigurationSet, Run and CloseAll are to be called in this
// order; the destructor then writes the data-set texts, also when one of these calls threw.
class ToDataManager {
 public:
  explicit ToDataManager(const ToImportSource& source) : source_(source) {}
  ~ToDataManager();
  void ConfigurationSet(const ToKelVarShell& variables);
  int32_t Run();
  // Closes the receivers still open; a failure to close one ends the
  // import with its reason (the destructor only tidies up).
  void CloseAll();
  // The channels the user let go without values, in words.
  std::string WithoutValuesWords() const;

 private:
  void ChannelsSet(const ToKelVarShell& variables);
  void ReceiversSet(const ToKelVarShell& variables);
  void OpenAll();
  bool AllFinished() const;
  void TransferAll();
  // Every parser by the message; false when the sheet has ended.
  bool LineRead(uint32_t code);

  const ToImportSource source_;
  // The parsers keep plain pointers to this cursor, so it has to outlive them.
  std::unique_ptr<ToSheetCursor> cursor_;
  std::u16string comments_[100];
  std::u16string title_, author_;
  ToDataGuru guru_;
  ToNumberRules registerRules_;
  ToKelVarShell::TypeList types_;  // per channel
  std::vector<std::unique_ptr<ToDataChannel>> parsers_;
  // The entry at index i belongs to channel i + 1 for the first channelReceivers_ entries; the
  // date combinations follow behind.
  std::vector<std::unique_ptr<ToDataReceiver>> receivers_;  // null for "Ignore"
  size_t channelReceivers_ = 0;
  std::vector<ToChannelMapper> mappers_;
  // False when the channels were counted on the sheet; unset types then become numeric and date
  // combinations are not built.
  bool countGiven_ = false;
};

// The order matters: the sheet can be selected only in a loaded workbook and measured only once
// selected. The line count must be known before ReceiversSet takes it as the planned length, and
// that method also needs the parsers made by ChannelsSet.
void ToDataManager::ConfigurationSet(const ToKelVarShell& variables) {
  if (!variables.fExamine()) {
    throw "ToDataManager::ConfigurationSet:\nerror in Kel variables detected\n(ToKelVarShell:fExamine: false)";
  }
  guru_.ConfigurationSet(variables);
  WorkbookEnsureOrThrow(source_.file);
  SheetSelectOrThrow(variables, "ToDataGuru:ConfigurationSet: error in oCashDBSingletonT.oCashDB().SheetToReadSet");
  int32_t lines = 0, cells = 0;
  SheetExtent(variables, &lines, &cells);
  guru_.SheetLinesSet(lines);
  ChannelsSet(variables);
  ReceiversSet(variables);
}

void ToDataManager::ChannelsSet(const ToKelVarShell& variables) {
  int32_t count = 0;
  Must(variables.ChnCountGet(count));
  countGiven_ = count != 0;
  if (count == 0) {
    int32_t lines = 0;
    // Without a configured count, the cells of a line from the begin cell to the sheet's end
    // become the channels; the number of lines is not used here.
    SheetExtent(variables, &lines, &count);
    // Channels counted on the sheet get their settings as a count set in
    // EXCELChnCount does.
    if (count > 0 && !PerChannelGroupGrow(count)) throw ToImportFailure{eStatGlobal, "Nicht genug Speicher."};
  }
  // Without channels there is nothing to import: an orderly failure,
  // unless the sheet's cells were lost to damage, which is said instead.
  if (count <= 0) {
    // Throws if the sheet is damaged, so the exception below is reached only for an intact sheet
    // without channels.
    SheetDamageReport();
    throw new ToImportException{1};
  }
  // Registers are read by these fixed rules, whatever decimal separator or exponent letter the
  // channel has for its data.
  registerRules_.separator = '.';
  registerRules_.exponent = 'e';
  registerRules_.removed = " \t";
  registerRules_.accepted = "0123456789-+ \t.e,";
  // The types of as many channels as the import has, also when the sheet
  // gave their count.
  Must(variables.ChnTypeCodeListGet(types_, count));
  if (!countGiven_) {
    // Channels counted on the sheet whose type was never set are numeric.
    for (int32_t i = 0; i < count; ++i) {
      std::u16string text;
      Must(variables.ChnTypeGet(i, text));
      if (text.empty()) types_[static_cast<size_t>(i)] = eChnNumeric;
    }
  }
  const ToKelVarShell::TypeList& types = types_;
  cursor_ = std::make_unique<ToSheetCursor>();
  std::vector<bool> mask;
  for (int32_t i = 0; i < count; ++i) {
    // A channel beyond the end of the type list is treated as type 0, numeric.
    const int32_t type = static_cast<size_t>(i) < types.size() ? static_cast<int32_t>(types[i]) : 0;
    switch (type) {
      case 0: {
        std::u16string sep, exp;
        Must(variables.DecSepGet(i, sep));
        Must(variables.DecExpGet(i, exp));
        const char s = sep.empty() ? '.' : static_cast<char>(sep[0]);
        const char e = exp.empty() ? 'e' : static_cast<char>(std::tolower(static_cast<unsigned char>(exp[0])));
        parsers_.push_back(std::make_unique<ToDigitChannel>(cursor_.get(), s, e));
        break;
      }
      case 1:
      // Both text types share a parser; they differ only in the receiver, which is a host text
      // channel for 1 and a variable or file for 2.
      case 2: parsers_.push_back(std::make_unique<ToTextChannel>(cursor_.get())); break;
      case 3: parsers_.push_back(std::make_unique<ToDateChannel>(cursor_.get())); break;
      // An ignored column keeps its parser, so the index in parsers_ stays the channel index and
      // combination numbers still point at the right column.
      case 4: parsers_.push_back(std::make_unique<ToIgnoreChannel>(cursor_.get())); break;
      default: {
        char words[128];
        std::snprintf(words, sizeof words, "Kanal %d hat keinen g\xfcltigen Kanaltyp (EXCELChnType).", i + 1);
        throw ToImportFailure{eStatGlobal, words};
      }
    }
    mask.push_back(type != 4);
  }
  cursor_->Configure(variables, count);
  cursor_->MaskSet(std::move(mask));
}

void ToDataManager::ReceiversSet(const ToKelVarShell& variables) {
  const ToKelVarShell::TypeList& types = types_;
  double noValue = 0.0;
  Must(variables.NoValueGet(noValue));
  // This length is fixed from the plan and the sheet's size before any cell is read.
  const int32_t planned = guru_.DataLineCountGet();
  for (size_t i = 0; i < parsers_.size(); ++i) {
    const int32_t type = i < types.size() ? static_cast<int32_t>(types[i]) : 0;
    const int32_t index = static_cast<int32_t>(i);
    std::unique_ptr<ToDataReceiver> r;
    switch (type) {
      case 0: r = std::make_unique<ToNumericReceiver>(index, noValue); break;
      case 1: r = std::make_unique<ToTextNormalReceiver>(index); break;
      case 2: {
        int32_t store = 0, compress = 0;
        // Store 1 puts the texts into a dynamic variable; every other value means a file,
        // compressed only if the compression setting is 1.
        Must(variables.TextStoreGet(index, store));
        std::u16string target;
        if (store == 1) {
          Must(variables.TextNameGet(index, target));
          r = std::make_unique<ToTextTargetReceiver>(index, ToTextTargetReceiver::eVariable, target, noValue);
        } else {
          Must(variables.TextCmprsGet(index, compress));
          Must(variables.TextFileGet(index, target));
          r = std::make_unique<ToTextTargetReceiver>(
              index, compress == 1 ? ToTextTargetReceiver::eCompressedFile : ToTextTargetReceiver::eFile, target,
              noValue);
        }
        break;
      }
      case 3: r = std::make_unique<ToDateTimeReceiver>(index, noValue); break;
      default: break;
    }
    if (r != nullptr) {
      r->LengthSet(planned);
      r->SourceSet(source_);
      // The mapper takes the plain pointer before the receiver is moved into the vector; the move
      // passes on ownership and leaves the object where it is.
      mappers_.push_back({r.get(), {parsers_[i].get()}});
    }
    // A null entry is stored for an ignored channel as well, which keeps receivers and parsers at
    // equal indexes.
    receivers_.push_back(std::move(r));
  }
  // Has to be taken before the combinations are appended, since Run and OpenAll use it as the
  // border between channels and combinations.
  channelReceivers_ = receivers_.size();
  if (!countGiven_) return;
  int32_t combinations = 0;
  Must(variables.DatCountGet(combinations));
  for (int32_t k = 0; k < combinations; ++k) {
    ToKelVarShell::IntList numbers;
    Must(variables.DatCombNumbersGet(k, numbers));
    std::vector<ToDataChannel*> parts;
    for (int32_t n : numbers) {
      // A number must name a channel of this import.
      if (n < 1 || static_cast<size_t>(n) > parsers_.size()) throw static_cast<long>(-6);
      std::u16string format;
      Must(variables.DatFormatGet(n - 1, format));
      parts.push_back(parsers_[static_cast<size_t>(n) - 1].get());
    }
    auto r = std::make_unique<ToDateTimeReceiver>(0, noValue);
    char name[32];
    // The number is padded to four digits, so the first combination is called Comb0001. The name
    // is plain ASCII, which makes the widening character by character below correct.
    std::snprintf(name, sizeof name, "Comb%04d", k + 1);
    r->NameTextSet(std::u16string(name, name + std::char_traits<char>::length(name)));
    r->LengthSet(planned);
    r->SourceSet(source_);
    mappers_.push_back({r.get(), std::move(parts)});
    receivers_.push_back(std::move(r));
  }
}

void ToDataManager::OpenAll() {
  try {
    for (auto& r : receivers_) {
      if (r != nullptr) r->Open();
    }
  } catch (ToImportException* e) {
    // Code 0 undoes the whole opening: open receivers are closed, the channels of all receivers
    // deleted, and the count and greatest planned length of the plain channels recorded. Other
    // codes leave the cleaning up to the destructor. In both cases the same exception goes on to
    // the caller.
    if (e != nullptr && e->code == 0) {
      LONG count = 0, longest = 0;
      for (size_t i = 0; i < receivers_.size(); ++i) {
        if (receivers_[i] == nullptr) continue;
        if (receivers_[i]->IsOpen()) receivers_[i]->Close();
        receivers_[i]->ChannelDelete();
        if (i < channelReceivers_) {
          ++count;
          longest = std::max<LONG>(longest, receivers_[i]->LengthGet());
        }
      }
      StaticChannelNumbersSet(count, longest);
    }
    throw;
  }
}

// One column that ends early does not stop the import; the run ends only when all parsers are
// finished.
bool ToDataManager::AllFinished() const {
  for (const auto& p : parsers_) {
    if (!p->Finished()) return false;
  }
  return true;
}

void ToDataManager::TransferAll() {
  for (const ToChannelMapper& m : mappers_) m.Transfer();
}

// All parsers are called on each line, also those already finished. Names, units, comments and
// text registers (3, 4, 5, 8) take the default branch and are read as text.
bool ToDataManager::LineRead(uint32_t code) {
  for (auto& p : parsers_) {
    switch (code) {
      case 0: p->Skip(); break;
      case 2: p->DataRead(); break;
      case 6:
      case 7: p->NumberRead(registerRules_); break;
      default: p->TextRead(); break;
    }
  }
  return !AllFinished();
}

int32_t ToDataManager::Run() {
  // ConfigurationSet has already loaded the workbook, so this normally finds it current and
  // returns 1 at once.
  const int32_t loaded = WorkbookEnsure(source_.file);
  if (loaded == -1) return eStatFileEmpty;
  if (loaded != 1) return eStatGlobal;
  for (auto& c : comments_) c.clear();
  title_.clear();
  author_.clear();
  if (cursor_->Attach(&ToCashDBSingleton::CashDBGet()) != 0) return eStatGlobal;
  // The receivers are opened only after the cursor is attached, so an unusable sheet leaves no
  // channels behind from this run.
  OpenAll();
  int32_t combination = 0;
  ToLineProgress progress(guru_.WalkedLineCountGet());
  // The progress step runs after each line that was handled to its end; a line that ends the run
  // is not counted.
  for (;; progress.LineDone()) {
    const ToGuruMessage m = guru_.Next();
    switch (m.code) {
      case 0:
        if (!LineRead(0)) return eStatOK;
        break;
      case 1: return eStatOK;
      case 2:
        // Returning before the transfer keeps the line on which all parsers ended from being
        // written as a row.
        if (!LineRead(2)) return eStatOK;
        TransferAll();
        // Channels and combinations are all written once per data line, which keeps their rows
        // aligned.
        for (auto& r : receivers_) {
          if (r != nullptr) r->ChannelDataWrite();
        }
        break;
      case 3:
      case 4:
      case 5:
      case 8:
        if (!LineRead(m.code)) return eStatOK;
        TransferAll();
        combination = 0;
        for (size_t i = 0; i < receivers_.size(); ++i) {
          ToDataReceiver* r = receivers_[i].get();
          if (r == nullptr) continue;
          // Combinations take part only in the name line, where they are numbered from 1 in order;
          // units, comments and registers do not reach them.
          if (i >= channelReceivers_) {
            if (m.code == 3) r->NameSet(++combination);
            continue;
          }
          if (m.code == 3) r->NameSet(0);
          else if (m.code == 4) r->UnitSet();
          else if (m.code == 5) r->CommentSet();
          else r->TextRegisterSet(m.argument);
        }
        break;
      case 6:
      case 7:
        if (!LineRead(m.code)) return eStatOK;
        TransferAll();
        for (size_t i = 0; i < channelReceivers_; ++i) {
          if (receivers_[i] == nullptr) continue;
          if (m.code == 6) receivers_[i]->IntRegisterSet(m.argument);
          else receivers_[i]->RealRegisterSet(m.argument);
        }
        break;
      case 9:
      case 11:
      case 12: {
        std::u16string text;
        // These lines are read as one text directly from the cursor, past the parsers and
        // receivers.
        if (cursor_->LineTextRead(text) != ToSheetCursor::eDone) return eStatOK;
        // The range check protects the array of 100 comments: argument 1 fills entry 0, argument
        // 100 entry 99, and header lines configured beyond that are read but not kept.
        if (m.code == 9 && m.argument >= 1 && m.argument <= 100) comments_[m.argument - 1] = std::move(text);
        if (m.code == 11) title_ = std::move(text);
        if (m.code == 12) author_ = std::move(text);
        break;
      }
      default: return eStatGlobal;
    }
  }
}

std::string ToDataManager::WithoutValuesWords() const {
  std::string words;
  for (const auto& r : receivers_) {
    const std::string w = r != nullptr ? r->WithoutValuesWords() : std::string();
    if (w.empty()) continue;
    if (!words.empty()) words += ' ';
    words += w;
  }
  return words;
}

// Exceptions from Close pass through to the caller here, whereas the destructor swallows them;
// hence the separate call before the manager goes out of scope.
void ToDataManager::CloseAll() {
  for (auto& r : receivers_) {
    if (r != nullptr && r->IsOpen()) r->Close();
  }
}

ToDataManager::~ToDataManager() {
  try {
    for (auto& r : receivers_) {
      if (r != nullptr && r->IsOpen()) r->Close();
    }
  } catch (...) {
    // A receiver that cannot close keeps what it wrote.
  }
  receivers_.clear();
  mappers_.clear();
  parsers_.clear();
  // The cursor goes after the parsers, which point to it.
  cursor_.reset();
  for (LONG i = 0; i < 100; ++i) {
    // Empty comments are passed over, while author and title below are set in any case, even when
    // empty.
    if (!comments_[i].empty()) PropertySet(ePropDataSetComment, i, 0, comments_[i].c_str());
  }
  PropertySet(ePropDataSetAuthor, 0, 0, AnsiFromWide(author_).c_str());
  PropertySet(ePropDataSetTitle, 0, 0, AnsiFromWide(title_).c_str());
}

}  // namespace

int32_t ImportEngineRun(const ToKelVarShell& variables, const ToImportSource& source) {
  ToCashDBSingleton holder;
  int32_t r = eStatOK;
  {
    ToDataManager manager(source);
    manager.ConfigurationSet(variables);
    r = manager.Run();
    manager.CloseAll();
    // The import went on without a channel as the user chose: said.
    if (const std::string words = manager.WithoutValuesWords(); !words.empty()) {
      WarningMessageShow(kMsgChannelWithoutValues, words.c_str());
    }
  }
  // Damage is reported only for a run that ended well; any other status is returned unchanged.
  if (r == eStatOK) SheetDamageReport();
  return r;
}

}  // namespace xls
