// The channel sheets: their configurator, label converter and progress.
#include "xlslayout.h"

#include "xlsstrings.h"
#include "xlstext.h"

#include <host/hostplug.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace xls {

namespace {

// Turns the export variables into a row plan, the cells of a row and the workbook's sheet list,
// then labels the rows and reports progress while they are transferred. ToVisitorConfigurator sets
// up each object through its visit method, and the converters act on every row in Convert.
// GuruVisit has to come first: it refreshes the shared channel list that the other visits read,
// and sets nTotalRows, from which WrapperExcelVisit decides whether there are channel sheets.
constexpr int32_t kSheetWidth = 256;      // the label column and 255 channels
constexpr int32_t kChannelsPerSheet = 255;
// The longest sheet name the workbook keeps.
constexpr size_t kSheetNameMax = 31;
// Header rows and value rows together must fit into this number.
constexpr int32_t kMaxRows = 65536;

// The labels of the header rows by kind (eRowName ... eRowMaximum).
const std::u16string& HeaderLabel(int32_t kind) {
  // Built on the first call and kept for the process. The ids stand in the order of the row kinds,
  // so a new kind needs its id at the same place.
  static const std::vector<std::u16string> labels = [] {
    // The string ids by row kind, from eRowName on.
    const UINT ids[] = {61604, 61605, 61606, 61612, 61611, 61610, 61607, 61608, 61609, 61613, 61614, 61615, 61616};
    std::vector<std::u16string> texts;
    for (UINT id : ids) texts.push_back(WideFromAnsi(ResourceString(id)));
    return texts;
  }();
  // There is no range check: the caller passes a kind from eRowName to eRowMaximum.
  return labels[static_cast<size_t>(kind - eRowName)];
}

std::u16string RegisterLabel(int32_t kind, int32_t index) {
  char text[128];
  // Indexes count from 0 and labels from 1, so index 0 gives a label ending in 1.
  std::snprintf(text, sizeof text, "%s %ld", AnsiFromWide(HeaderLabel(kind)).c_str(), static_cast<long>(index) + 1);
  return WideFromAnsi(text);
}

// Folds A to Z and the Latin-1 capitals 0xC0 to 0xDE, whose small letters lie 32 higher: 0xC4
// matches 0xE4. 0xD7 is the multiplication sign and has no small form. All other characters must
// match exactly.
bool SameNameNoCase(const std::u16string& a, const std::u16string& b) {
  auto lower = [](char16_t c) -> char16_t {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
           return lower(x) == lower(y);
         });
}

// A sheet name the workbook cannot keep fails the export in words that
// name its variable.
void SheetNameCheck(const std::u16string& name, const char* variable) {
  // The narrow form is checked because that is what NameSet later receives.
  if (BIFF::SheetNameAllowed(AnsiFromWide(name))) return;
  char words[256];
  if (name.empty()) {
    std::snprintf(words, sizeof words, "Der Blattname (%s) ist leer.", variable);
  } else {
    std::snprintf(words, sizeof words,
                  "Der Blattname \"%.40s\" (%s) geht nicht: ein Blattname hat 1 bis 31 Zeichen, keines von "
                  ": \\ / ? * [ ] und kein Apostroph am Anfang oder Ende.",
                  AnsiFromWide(name).c_str(), variable);
  }
  throw ToExportFailure{words};
}

}  // namespace

// Lengthens a clashing name with "a" until it is free or 31 characters long: "Data" beside "data"
// becomes "Dataa". An empty name never counts as a clash and comes back empty, which
// SheetNameCheck then rejects.
std::u16string SheetNameApart(std::u16string name, const std::vector<std::u16string>& taken) {
  const auto clashes = [&] {
    return !name.empty() &&
           std::any_of(taken.begin(), taken.end(), [&](const std::u16string& other) { return SameNameNoCase(name, other); });
  };
  while (clashes() && name.size() < kSheetNameMax) name += u'a';
  // At full length the name cannot grow, so its last character runs from a to z until the name is
  // free.
  for (char16_t last = u'a'; clashes() && last <= u'z'; ++last) name.back() = last;
  return name;
}

// ---------------------------------------------------------------------------

ToSliceConvertorExcelGraduator::ToSliceConvertorExcelGraduator(ToSlice* inner) : ToSliceConvertor(inner) {
  HeaderLabel(eRowName);  // the labels are loaded once per process
}

void ToSliceConvertorExcelGraduator::VisitorAccept(ToVisitor* visitor) {
  // The base class goes first; ExcelGraduatorVisit takes cells out of the inner slice, which must
  // hold them by then.
  ToSliceConvertor::VisitorAccept(visitor);
  visitor->ExcelGraduatorVisit(this);
}

void ToSliceConvertorExcelGraduator::Convert(int step, int kind, int32_t* index) {
  ToSliceConvertor::Convert(step, kind, index);
  // Rows of any other kind get no label.
  if (kind != eRowData && (kind < eRowName || kind > eRowMaximum)) return;
  const int32_t i = index != nullptr ? *index : 0;
  // Label cells stand one sheet width apart, at 0, 256, 512 for a width of 256. The lower bound of
  // 1 keeps the loop moving when the width is 0.
  for (int32_t at = 0; at < nCellCount; at += std::max(nSheetWidth, 1)) {
    ToSliceCell* label = CellGet(at);
    if (kind == eRowData) {
      label->nType = eCellNumber;
      label->dValue = static_cast<double>(i) + 1.0;
    } else {
      label->nType = eCellText;
      // Register kinds occur once per register, so their label needs the number as well.
      const bool reg = kind == eRowRegInt || kind == eRowRegVal || kind == eRowRegText;
      label->strText = reg ? RegisterLabel(kind, i) : HeaderLabel(kind);
    }
  }
}

// The host's progress display lasts as long as this object: the constructor starts it and the
// destructor ends it.
ToSliceConvertorProgressCalculator::ToSliceConvertorProgressCalculator(ToSlice* inner) : ToSliceConvertor(inner) {
  KelProgressStart();
  KelProgressSet(0);
}

// Touches nothing of the inner converter, which the run may have deleted.
ToSliceConvertorProgressCalculator::~ToSliceConvertorProgressCalculator() { KelProgressEnd(); }

void ToSliceConvertorProgressCalculator::VisitorAccept(ToVisitor* visitor) {
  ToSliceConvertor::VisitorAccept(visitor);
  visitor->ProgressCalculatorVisit(this);
}

void ToSliceConvertorProgressCalculator::Convert(int step, int kind, int32_t* index) {
  ToSliceConvertor::Convert(step, kind, index);
  // The product is formed in double, so a large step cannot overflow. ProgressCalculatorVisit
  // keeps nTotalRows at 1 or more, which rules out a division by zero.
  const int32_t percent = static_cast<int32_t>(nPercentBase + static_cast<double>(step) * nPercentSpan / nTotalRows);
  // The host hears only of a changed whole percent, not of every row.
  if (percent != nPercentLast) {
    KelProgressSet(percent);
    nPercentLast = percent;
  }
}

// ---------------------------------------------------------------------------

ToChannelPlan ToVisitorConfigurator::PlanRead() const {
  int32_t count = 0;
  Check(varAccess.ChnCountGet(count));
  struct Switch {
    int32_t (ToKelVarShell::*get)(int32_t&) const;
    int32_t kind;
  };
  // The table's order is the order of the header rows from the top; the register rows follow them.
  const Switch switches[] = {
      {&ToKelVarShell::ExpNameGet, eRowName},          {&ToKelVarShell::ExpCommentGet, eRowComment},
      {&ToKelVarShell::ExpUnitGet, eRowUnit},          {&ToKelVarShell::ExpLengthGet, eRowLength},
      {&ToKelVarShell::ExpDataTypeGet, eRowChannelType}, {&ToKelVarShell::ExpFormatGet, eRowFormat},
      {&ToKelVarShell::ExpNovKeyGet, eRowNoValues},    {&ToKelVarShell::ExpMonKeyGet, eRowMonotony},
      {&ToKelVarShell::ExpValMinGet, eRowMinimum},     {&ToKelVarShell::ExpValMaxGet, eRowMaximum},
  };
  ToChannelPlan plan;
  for (const Switch& s : switches) {
    int32_t on = 0;
    Check((varAccess.*s.get)(on));
    if (on != 0) plan.headers.push_back(ToGuruItem{s.kind, 0, false});
  }
  ToKelVarShell::IntList chn, txt, val, ints;
  Check(varAccess.ExpChnListGet(chn));
  Check(varAccess.ExpTxtListGet(txt));
  Check(varAccess.ExpValListGet(val));
  Check(varAccess.ExpIntListGet(ints));
  plan.fChannels = !chn.empty();
  // Without listed channels the header rows go too, so no sheet of bare labels arises.
  if (!plan.fChannels) {
    plan.headers.clear();
    return plan;
  }
  const auto& items = ToVorlanChannelList::Items();
  int32_t maxLen = 0;
  for (int32_t e : chn) {
    // Entries are positions from 1. Those outside the list are passed over here;
    // WrapperVorlanVisit reports them with a message.
    if (e >= 1 && static_cast<size_t>(e) <= items.size()) maxLen = std::max(maxLen, items[static_cast<size_t>(e - 1)].nLength);
  }
  struct Registers {
    const ToKelVarShell::IntList* list;
    size_t count;
    int32_t kind;
  };
  for (const Registers& r : {Registers{&txt, 2, eRowRegText}, Registers{&val, 6, eRowRegVal}, Registers{&ints, 5, eRowRegInt}}) {
    // The loop below indexes r.count entries, so a shorter list must stop here.
    if (r.list->size() < r.count) throw std::invalid_argument("ToVisitorConfigurator: register list");
    for (size_t i = 0; i < r.count; ++i) {
      if ((*r.list)[i] != 0) plan.headers.push_back(ToGuruItem{r.kind, static_cast<int32_t>(i), true});
    }
  }
  const int32_t headers = static_cast<int32_t>(plan.headers.size());
  // The longest channel sets the row count, unless headers and values exceed the sheet: 70000
  // values under 3 header rows leave 65533 value rows.
  plan.nValueRows = maxLen + headers > kMaxRows ? kMaxRows - headers : maxLen;
  for (int32_t e : chn) {
    if (e < 1 || static_cast<size_t>(e) > items.size()) continue;
    const ToVorlanChannelListItem& item = items[static_cast<size_t>(e - 1)];
    // Records how many values are lost, keyed by host channel number, not list position. In the
    // case of 70000 values that is 4467.
    if (item.nLength > plan.nValueRows) plan.cuts[item.nChannel] = item.nLength - plan.nValueRows;
  }
  return plan;
}

void ToVisitorConfigurator::GuruVisit(ToGuru* plan) {
  plan->Clear();
  // Constructed for its effect: PlanRead takes the channel lengths from the refreshed list.
  ToVorlanChannelList refresh;
  const ToChannelPlan p = PlanRead();
  for (const ToGuruItem& item : p.headers) {
    if (item.fIndexed) plan->Append(item.nKind, item.nIndex);
    else plan->Append(item.nKind);
  }
  cuts = p.cuts;
  if (p.TotalRows() > 0) {
    nTotalRows = p.TotalRows();
    for (int32_t r = 0; r < p.nValueRows; ++r) plan->Append(eRowData, r);
  }
  // Appended even to an empty plan, because the transfer runs until it meets this marker and fails
  // with a range error without it.
  plan->Append(eRowEnd);
}

void ToVisitorConfigurator::SliceVisit(ToSlice* slice) {
  int32_t n = 0;
  Check(varAccess.ChnCountGet(n));
  slice->CellsClear();
  // One cell per exported channel; the label cells are added by the graduator.
  for (int32_t i = 0; i < n; ++i) slice->CellAppendNew();
}

void ToVisitorConfigurator::ExcelGraduatorVisit(ToSliceConvertorExcelGraduator* graduator) {
  int32_t n = 0;
  Check(varAccess.ChnCountGet(n));
  graduator->nSheetWidth = kSheetWidth;
  graduator->CellsClear();
  ToSlice* inner = graduator->InnerGet();
  int32_t next = 0;
  // Each sheet gets an own label cell followed by up to 255 cells borrowed from the inner slice.
  // For 300 channels that is a label, 255 channels, a label and 45 channels, so the labels fall at
  // 0 and 256, where Convert looks for them. The body runs once even for no channels.
  do {
    graduator->CellAppendNew();
    for (int32_t onSheet = 1; onSheet < kSheetWidth && next < n; ++onSheet) graduator->CellAppend(inner->CellGet(next++));
  } while (next < n);
  graduator->nCellCount = graduator->CellCountGet();
}

void ToVisitorConfigurator::ProgressCalculatorVisit(ToSliceConvertorProgressCalculator* progress) {
  const ToChannelPlan p = PlanRead();
  progress->CellsClear();
  progress->nTotalRows = p.TotalRows() > 0 && p.fChannels ? p.TotalRows() : 1;
  // No percentage equals -1, so the first row always reports.
  progress->nPercentLast = -1;
}

void ToVisitorConfigurator::WrapperVorlanVisit(ToWrapperVorlan* source) {
  int32_t n = 0;
  Check(varAccess.ChnCountGet(n));
  std::vector<int32_t> map(static_cast<size_t>(std::max(n, 0)));
  const size_t listed = ToVorlanChannelList::Items().size();
  for (int32_t i = 0; i < n; ++i) {
    int32_t e = 0;
    Check(varAccess.ExpChnGet(i, e));
    // A channel the list does not hold fails before any file is made.
    if (e < 1 || static_cast<size_t>(e) > listed) {
      char words[160];
      std::snprintf(words, sizeof words, "EXCELExpChn[%d] nennt den Kanal %d; die Kanalliste h\xe4lt %u Kan\xe4le.",
                    static_cast<int>(i + 1), static_cast<int>(e), static_cast<unsigned>(listed));
      throw ToExportFailure{words};
    }
    // The variable counts list positions from 1, the column map from 0.
    map[static_cast<size_t>(i)] = e - 1;
  }
  source->ColumnMapSet(std::move(map));
}

void ToVisitorConfigurator::WrapperExcelVisit(ToWrapperExcel* destination) {
  int32_t n = 0, title = 0, author = 0, date = 0, time = 0;
  Check(varAccess.FileGet(destination->strFile));
  Check(varAccess.ChnCountGet(n));
  Check(varAccess.ExpSheetChnGet(destination->strSheetChn));
  Check(varAccess.ExpSheetDspGet(destination->strSheetDsp));
  Check(varAccess.ExpDSTitleGet(title));
  Check(varAccess.ExpDSAuthorGet(author));
  Check(varAccess.ExpDSDateGet(date));
  Check(varAccess.ExpDSTimeGet(time));
  ToKelVarShell::IntList comments;
  Check(varAccess.ExpDSCommListGet(comments));
  // The count below indexes 100 comment switches.
  if (comments.size() < 100) throw std::invalid_argument("ToVisitorConfigurator: comment list");
  // The properties sheet has one row for each switch that is on.
  int32_t dspRows = (title != 0) + (author != 0) + (date != 0) + (time != 0);
  for (size_t i = 0; i < 100; ++i) dspRows += comments[i] != 0;
  destination->vecSheets.clear();
  destination->nSheetBase = 0;
  // Channel sheets only when their plan holds a row: a selection of empty
  // channels without header rows gives none.
  std::vector<std::u16string> names;
  if (n > 0 && nTotalRows > 0) {
    // Rounds up: 255 channels need one sheet, 256 need two, 765 need three.
    const int32_t sheets = (n + kChannelsPerSheet - 1) / kChannelsPerSheet;
    for (int32_t s = 0; s < sheets; ++s) {
      std::u16string name = destination->strSheetChn;
      if (sheets > 1) {
        // The number goes on the name cut so that the whole keeps to a
        // sheet name's 31 characters.
        if (name.size() > kSheetNameMax - 3) name.resize(kSheetNameMax - 3);
        char number[16];
        // Numbers start at 001, so "Messung" on several sheets begins with "Messung001".
        std::snprintf(number, sizeof number, "%03d", static_cast<int>(s + 1));
        name += WideFromAnsi(number);
      }
      SheetNameCheck(name, "EXCELExpSheetChn");
      BIFF::ToSheetDescription d;
      d.NameSet(AnsiFromWide(name));
      d.FirstRowSet(0);
      // Rows count from 0, so the total is the row after the last one.
      d.RowEndSet(static_cast<uint32_t>(nTotalRows));
      destination->vecSheets.push_back(d);
      names.push_back(name);
    }
  }
  if (dspRows > 0) {
    // Sheet names are compared without regard to case, as the spreadsheet
    // programs compare them.
    const std::u16string name = SheetNameApart(destination->strSheetDsp, names);
    SheetNameCheck(name, "EXCELExpSheetDsp");
    BIFF::ToSheetDescription d;
    d.NameSet(AnsiFromWide(name));
    d.FirstRowSet(0);
    d.RowEndSet(static_cast<uint32_t>(dspRows));
    destination->vecSheets.push_back(d);
  }
}

}  // namespace xls
