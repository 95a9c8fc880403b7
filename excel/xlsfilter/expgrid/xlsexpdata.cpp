/*
 * Moves the export choices between persistent variables, reached through ToKelVarShell, and plain
 * members that can be copied and edited. ToExpDialogData hands each call to its three step
 * descriptions in order. Switches are read through Chosen, which turns an unreadable variable into
 * off, and are written back as 1 or 0. Reading also fills in default sheet names and drops channel
 * positions past the end of the host list, so a read followed by a write can change what is
 * stored.
 */
#include "xlsexpdata.h"

#include "xlschnlist.h"

#include <algorithm>

namespace xls {

namespace {

// Stands in when the sheet name is empty after a read; the variable itself changes only at the
// next VariablesWrite.
constexpr const char16_t* kDefaultChannelSheet = u"Vorlan";
constexpr const char16_t* kDefaultPropertySheet = u"VorlanProp";
// The channel selection grows in steps of this many positions.
constexpr size_t kSelectionGrowth = 100;

// A switch reads as chosen when its variable holds a nonzero value; one that
// cannot be read is not chosen.
template <typename Getter>
bool Chosen(Getter get) {
  // Starting from 0 makes a getter that reports success without setting v count as off.
  int32_t v = 0;
  // A getter returns 0 on success. Any nonzero value counts, so 2 or -1 also reads as chosen.
  return get(v) == 0 && v != 0;
}

// Asks for capacity in full steps: 0 stays 0, 1 to 100 give 100, and 101 gives (101 + 99) / 100 *
// 100 = 200. The size of the list does not change.
void Reserve(std::vector<int32_t>& list, size_t count) {
  list.reserve((count + kSelectionGrowth - 1) / kSelectionGrowth * kSelectionGrowth);
}

}  // namespace

int32_t ToExpStep1Description::SaveConfiguration = 0;
int32_t ToExpStep1Description::ExportData = 1;

// ---------------------------------------------------------------------------
// Choice sets

void ToExpChnPropFlags::SetAll(bool v) { std::fill(std::begin(abChoice), std::end(abChoice), v); }

void ToExpChnPropFlags::SelectImportant() {
  SetAll(false);
  abChoice[eName] = abChoice[eComment] = abChoice[eUnit] = abChoice[eLength] = true;
}

void ToExpDSPropFlags::GeneralSet(bool v) { std::fill(std::begin(abGeneral), std::end(abGeneral), v); }

void ToExpDSPropFlags::CommentsSet(bool v) { std::fill(std::begin(abComment), std::end(abComment), v); }

// The names and texts are static members, so it makes no difference which object is passed. A
// comment with an empty name but a text is chosen; earlier choices are overwritten either way.
void ToExpDSPropFlags::CommentsExistingSelect(const ToVorlanDSProps&) {
  for (int i = 0; i < kComments; ++i)
    abComment[i] = !(ToVorlanDSProps::astrCommentName[i].empty() && ToVorlanDSProps::astrCommentText[i].empty());
}

// ---------------------------------------------------------------------------
// Step 1

ToExpStep1Description& ToExpStep1Description::operator=(const ToExpStep1Description& other) {
  // Without this test a self-assignment would clear aChannels and then copy from the list it had
  // just emptied.
  if (this == &other) return *this;
  strExcelFile = other.strExcelFile;
  strConfigFile = other.strConfigFile;
  strSheetChn = other.strSheetChn;
  aChannels.clear();
  Reserve(aChannels, other.aChannels.size());
  for (const int32_t v : other.aChannels) aChannels.push_back(v);
  return *this;
}

void ToExpStep1Description::Clear() {
  strExcelFile.clear();
  strConfigFile.clear();
  strSheetChn.clear();
  aChannels.clear();
}

void ToExpStep1Description::VariablesRead(const ToKelVarShell& access) {
  access.FileGet(strExcelFile);
  access.ConfigFileGet(strConfigFile);
  access.ExpSheetChnGet(strSheetChn);
  if (strSheetChn.empty()) strSheetChn = kDefaultChannelSheet;
  aChannels.clear();
  int32_t count = 0;
  // An unreadable count is taken as 0, which leaves the selection empty; a negative count does the
  // same because the loop never starts.
  if (access.ChnCountGet(count) != 0) count = 0;
  // Constructing the list refreshes the static items, so the size must be taken after it. The
  // object itself can go at once, as Items() does not depend on it.
  const int32_t listed = [] {
    ToVorlanChannelList list;  // refreshes the process-wide snapshot
    return static_cast<int32_t>(ToVorlanChannelList::Items().size());
  }();
  // An element that cannot be read is left out rather than taking the
  // value of the one before it.
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = 0;
    if (access.ExpChnGet(i, v) != 0) continue;
    // Only the upper end is checked: with 40 channels listed, 41 is dropped, while 40, 0 and -3
    // are kept.
    if (v > listed) continue;
    // Grows the list by a whole step before it would reallocate by itself: at 100 entries, Reserve
    // for 101 makes room for 200.
    if (aChannels.size() == aChannels.capacity()) Reserve(aChannels, aChannels.size() + 1);
    aChannels.push_back(v);
  }
}

void ToExpStep1Description::VariablesWrite(const ToKelVarShell& access) const {
  access.FileSet(strExcelFile);
  access.ConfigFileSet(strConfigFile);
  access.ExpSheetChnSet(strSheetChn);
  // The count tells VariablesRead where to stop. Elements beyond it, from an earlier and longer
  // selection, are not written here.
  access.ChnCountSet(static_cast<int32_t>(aChannels.size()));
  for (size_t i = 0; i < aChannels.size(); ++i) access.ExpChnSet(static_cast<int32_t>(i), aChannels[i]);
}

// ---------------------------------------------------------------------------
// Step 2

void ToExpStep2Description::Clear() { Flags.SetAll(false); }

void ToExpStep2Description::VariablesRead(const ToKelVarShell& a) {
  using F = ToExpChnPropFlags;
  bool* c = Flags.abChoice;
  c[F::eName] = Chosen([&](int32_t& v) { return a.ExpNameGet(v); });
  c[F::eComment] = Chosen([&](int32_t& v) { return a.ExpCommentGet(v); });
  c[F::eUnit] = Chosen([&](int32_t& v) { return a.ExpUnitGet(v); });
  c[F::eLength] = Chosen([&](int32_t& v) { return a.ExpLengthGet(v); });
  c[F::eDataType] = Chosen([&](int32_t& v) { return a.ExpDataTypeGet(v); });
  c[F::eFormat] = Chosen([&](int32_t& v) { return a.ExpFormatGet(v); });
  c[F::eNoValues] = Chosen([&](int32_t& v) { return a.ExpNovKeyGet(v); });
  c[F::eMonotony] = Chosen([&](int32_t& v) { return a.ExpMonKeyGet(v); });
  c[F::eMinimum] = Chosen([&](int32_t& v) { return a.ExpValMinGet(v); });
  c[F::eMaximum] = Chosen([&](int32_t& v) { return a.ExpValMaxGet(v); });
  // The index counts within a group and is added to the group's first choice: register value i = 5
  // lands at eRegVal1 + 5 = 8 + 5 = 13. VariablesWrite uses the same sums, so both must change
  // together.
  for (int32_t i = 0; i < 2; ++i) c[F::eRegText1 + i] = Chosen([&](int32_t& v) { return a.ExpTxtGet(i, v); });
  for (int32_t i = 0; i < 6; ++i) c[F::eRegVal1 + i] = Chosen([&](int32_t& v) { return a.ExpValGet(i, v); });
  for (int32_t i = 0; i < 5; ++i) c[F::eRegInt1 + i] = Chosen([&](int32_t& v) { return a.ExpIntGet(i, v); });
}

void ToExpStep2Description::VariablesWrite(const ToKelVarShell& a) const {
  using F = ToExpChnPropFlags;
  const bool* c = Flags.abChoice;
  a.ExpNameSet(c[F::eName] ? 1 : 0);
  a.ExpCommentSet(c[F::eComment] ? 1 : 0);
  a.ExpUnitSet(c[F::eUnit] ? 1 : 0);
  a.ExpLengthSet(c[F::eLength] ? 1 : 0);
  a.ExpDataTypeSet(c[F::eDataType] ? 1 : 0);
  a.ExpFormatSet(c[F::eFormat] ? 1 : 0);
  a.ExpNovKeySet(c[F::eNoValues] ? 1 : 0);
  a.ExpMonKeySet(c[F::eMonotony] ? 1 : 0);
  a.ExpValMinSet(c[F::eMinimum] ? 1 : 0);
  a.ExpValMaxSet(c[F::eMaximum] ? 1 : 0);
  for (int32_t i = 0; i < 2; ++i) a.ExpTxtSet(i, c[F::eRegText1 + i] ? 1 : 0);
  for (int32_t i = 0; i < 6; ++i) a.ExpValSet(i, c[F::eRegVal1 + i] ? 1 : 0);
  for (int32_t i = 0; i < 5; ++i) a.ExpIntSet(i, c[F::eRegInt1 + i] ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Step 3

void ToExpStep3Description::Clear() {
  strSheetDsp.clear();
  // Unlike step 2, whose cleared state is all off, a cleared step 3 has every general and comment
  // choice on.
  Flags.GeneralSet(true);
  Flags.CommentsSet(true);
}

void ToExpStep3Description::VariablesRead(const ToKelVarShell& a) {
  using F = ToExpDSPropFlags;
  a.ExpSheetDspGet(strSheetDsp);
  if (strSheetDsp.empty()) strSheetDsp = kDefaultPropertySheet;
  bool* g = Flags.abGeneral;
  g[F::eTitle] = Chosen([&](int32_t& v) { return a.ExpDSTitleGet(v); });
  g[F::eAuthor] = Chosen([&](int32_t& v) { return a.ExpDSAuthorGet(v); });
  g[F::eDate] = Chosen([&](int32_t& v) { return a.ExpDSDateGet(v); });
  g[F::eTime] = Chosen([&](int32_t& v) { return a.ExpDSTimeGet(v); });
  for (int32_t i = 0; i < F::kComments; ++i)
    Flags.abComment[i] = Chosen([&](int32_t& v) { return a.ExpDSCommGet(i, v); });
}

void ToExpStep3Description::VariablesWrite(const ToKelVarShell& a) const {
  using F = ToExpDSPropFlags;
  a.ExpSheetDspSet(strSheetDsp);
  const bool* g = Flags.abGeneral;
  a.ExpDSTitleSet(g[F::eTitle] ? 1 : 0);
  a.ExpDSAuthorSet(g[F::eAuthor] ? 1 : 0);
  a.ExpDSDateSet(g[F::eDate] ? 1 : 0);
  a.ExpDSTimeSet(g[F::eTime] ? 1 : 0);
  for (int32_t i = 0; i < F::kComments; ++i) a.ExpDSCommSet(i, Flags.abComment[i] ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The whole

void ToExpDialogData::Clear() {
  Step1.Clear();
  Step2.Clear();
  Step3.Clear();
}

void ToExpDialogData::VariablesRead(const ToKelVarShell& access) {
  Step1.VariablesRead(access);
  Step2.VariablesRead(access);
  Step3.VariablesRead(access);
}

void ToExpDialogData::VariablesWrite(const ToKelVarShell& access) const {
  Step1.VariablesWrite(access);
  Step2.VariablesWrite(access);
  Step3.VariablesWrite(access);
}

}  // namespace xls
