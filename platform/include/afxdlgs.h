// The common dialogs part of the class library. The plug-ins use only what
// afxwin.h declares.
#pragma once

#include <afxwin.h>
