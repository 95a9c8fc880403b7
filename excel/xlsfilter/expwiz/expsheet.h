// The three-page export wizard: a property sheet in wizard mode with the
// wizard's own copy of the export choices and one handle each to the host
// channel list and the data-set properties (both snapshots are taken when
// the sheet is built).
#pragma once

#include "exppages.h"

#include <afxdlgs.h>
#include <xlschnlist.h>

namespace xls {

class ToExpPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(ToExpPropertySheet)

 public:
  explicit ToExpPropertySheet(CWnd* parent = nullptr);
  ~ToExpPropertySheet() override;

  void DialogDataSet(const ToExpDialogData& data);
  ToExpDialogData* DialogDataGet() { return &m_dialogData; }
  // Nonzero once a page passed changed choices to the sheet since the
  // wizard started or since a configuration was loaded.
  int32_t EndFieldGet() const { return m_modified; }
  void EndFieldSet(int32_t modified) { m_modified = modified; }
  // Enable or disable Back / Next: 0 when the button does not exist.
  int32_t BackEnable(bool enable);
  int32_t NextEnable(bool enable);
  // Settles the sheet names before Finish; always 1.
  int32_t FinishCheck();

  ToVorlanChannelList& ChannelList() { return m_channels; }
  ToVorlanDSProps& DSProps() { return m_dsProps; }

  BOOL OnInitDialog() override;

 private:
  int32_t ButtonEnable(int id, bool enable);
  void SheetNamesSettle();

  ToExpPropertyPage1 m_page1;
  ToExpPropertyPage2 m_page2;
  ToExpPropertyPage3 m_page3;
  int32_t m_modified = 0;
  ToExpDialogData m_dialogData;
  ToVorlanChannelList m_channels;
  ToVorlanDSProps m_dsProps;

  DECLARE_MESSAGE_MAP()
};

}  // namespace xls
