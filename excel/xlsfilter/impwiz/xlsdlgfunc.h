// Two small helpers of the import wizard's pages and dialogs.
#pragma once

#include <afxwin.h>

#include <cstdint>

namespace xls {

// A task-modal message box with a caption from the plug-in's string table
// (empty for an id without a text), owned by the owner's window when it
// has one.
void MessageFromResource(LPCSTR text, UINT captionId, UINT type, CWnd* owner);

// The integer exchange of an edit that refuses anything but one plain
// integer without a validation failure: the value then keeps what it held
// and the edit shows it again.
void DDX_IntLenient(CDataExchange* pDX, CWnd* dialog, int controlId, int32_t& value);

}  // namespace xls
