// The extension part of the class library. The plug-ins use only what
// afxwin.h and afxcmn.h declare.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>
#include <afxdlgs.h>
