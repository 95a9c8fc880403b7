// What the front end's seams call of the workbook reader and cache.
#pragma once

#include "xlsseams.h"

#include <memory>

namespace xls {

// A reader of one workbook for the sheet commands.
std::unique_ptr<ToWorkbookInfo> WorkbookReaderCreate();
// A fresh workbook cache, to be filled again; a cache that cannot be made
// now is tried again by its next user.
void WorkbookCacheRenew();

}  // namespace xls
