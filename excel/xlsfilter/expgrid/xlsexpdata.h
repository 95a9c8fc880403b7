// The choices the three-page export wizard edits, one description per
// step: the files, the channel sheet and the channel selection (step 1),
// which channel properties are written (step 2), and the data-set sheet with
// the data-set properties written into it (step 3). The EXCEL* variables
// hold them persistently; the dialog data is the working copy read from
// them before the wizard opens and written back when it was finished.
// Copies are deep.
#pragma once

#include "xlsvarshell.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

class ToVorlanDSProps;

// The 23 channel-property choices, in the row order of the channel-property
// grid.
struct ToExpChnPropFlags {
  enum TcChoice : int {
    eName = 0,
    eComment,
    eUnit,
    eLength,
    eDataType,
    eFormat,
    eRegText1,  // 2 register texts
    eRegVal1 = eRegText1 + 2,  // 6 register values
    eRegInt1 = eRegVal1 + 6,  // 5 register integers
    eNoValues = eRegInt1 + 5,
    eMonotony,
    eMinimum,
    eMaximum,
    eCount
  };
  static constexpr int kCount = eCount;

  // Every choice becomes v.
  void SetAll(bool v);
  // Only name, comment, unit and length.
  void SelectImportant();

  bool abChoice[kCount] = {};
};
static_assert(ToExpChnPropFlags::kCount == 23 && sizeof(ToExpChnPropFlags) == 23);

// The four general data-set choices (title, author, storage date, storage
// time) and the 100 comment choices, one per data-set comment.
struct ToExpDSPropFlags {
  enum TcGeneral : int { eTitle = 0, eAuthor, eDate, eTime };
  static constexpr int kGeneral = 4;
  static constexpr int kComments = 100;

  void GeneralSet(bool v);
  void CommentsSet(bool v);
  // Every comment that has a name or a text in the snapshot is chosen, the
  // others are not.
  void CommentsExistingSelect(const ToVorlanDSProps& props);

  bool abGeneral[kGeneral] = {};
  bool abComment[kComments] = {};
};
static_assert(sizeof(ToExpDSPropFlags) == 104);

class ToExpStep1Description {
 public:
  virtual ~ToExpStep1Description() = default;
  ToExpStep1Description() { Clear(); }
  ToExpStep1Description(const ToExpStep1Description& other) { *this = other; }
  ToExpStep1Description& operator=(const ToExpStep1Description& other);

  void Clear();
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  std::u16string strExcelFile;
  std::u16string strConfigFile;
  std::u16string strSheetChn;
  // Positions from 1 in the host channel list; values of 0 or below are
  // kept (the channel grid ignores them).
  std::vector<int32_t> aChannels;

  // Once per process, kept from one wizard run to the next; copies of a
  // description leave them alone. Nonzero: the configuration file is to be
  // saved.
  static int32_t SaveConfiguration;
  // 1: data are exported; 0: only the configuration file is written.
  static int32_t ExportData;
};

class ToExpStep2Description {
 public:
  virtual ~ToExpStep2Description() = default;
  ToExpStep2Description() { Clear(); }
  ToExpStep2Description(const ToExpStep2Description&) = default;
  ToExpStep2Description& operator=(const ToExpStep2Description&) = default;

  void Clear();
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  ToExpChnPropFlags Flags;
};

class ToExpStep3Description {
 public:
  virtual ~ToExpStep3Description() = default;
  ToExpStep3Description() { Clear(); }
  ToExpStep3Description(const ToExpStep3Description&) = default;
  ToExpStep3Description& operator=(const ToExpStep3Description&) = default;

  void Clear();
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  std::u16string strSheetDsp;
  ToExpDSPropFlags Flags;
};

class ToExpDialogData {
 public:
  ToExpDialogData() { Clear(); }
  virtual ~ToExpDialogData() = default;
  ToExpDialogData(const ToExpDialogData&) = default;
  ToExpDialogData& operator=(const ToExpDialogData&) = default;

  void Clear();
  // Steps 1, 2 and 3 in this order; a variable that cannot be read leaves
  // its choice as it was (a text) or off (a switch).
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  void Step1Copy(ToExpStep1Description& out) const { out = Step1; }
  void Step2Copy(ToExpStep2Description& out) const { out = Step2; }
  void Step3Copy(ToExpStep3Description& out) const { out = Step3; }
  void Step1Set(const ToExpStep1Description& in) { Step1 = in; }
  void Step2Set(const ToExpStep2Description& in) { Step2 = in; }
  void Step3Set(const ToExpStep3Description& in) { Step3 = in; }

  ToExpStep1Description Step1;
  ToExpStep2Description Step2;
  ToExpStep3Description Step3;
};

}  // namespace xls
