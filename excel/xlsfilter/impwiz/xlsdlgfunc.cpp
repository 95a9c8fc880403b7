// Message boxes from the string table and the lenient integer exchange.
#include "xlsdlgfunc.h"

#include "xlsstrings.h"

#include <cstdio>

namespace xls {

void MessageFromResource(LPCSTR text, UINT captionId, UINT type, CWnd* owner) {
  const HWND window = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
  MessageBoxA(window, text, ResourceString(captionId), type | MB_TASKMODAL);
}

void DDX_IntLenient(CDataExchange* pDX, CWnd* dialog, int controlId, int32_t& value) {
  if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr) return;
  if (!pDX->m_bSaveAndValidate) {
    int v = value;
    DDX_Text(pDX, controlId, v);
    return;
  }
  CString text;
  dialog->GetDlgItemText(controlId, text);
  int number = 0;
  char rest[2] = {};
  // Exactly one field: the integer, with nothing but blanks after it.
  if (std::sscanf(text.GetString(), "%d%1s", &number, rest) == 1) {
    value = number;
    return;
  }
  CString back;
  back.Format("%d", value);
  dialog->SetDlgItemText(controlId, back);
}

}  // namespace xls
