/*
 * Defines the two shared import names, both empty at the start.
 */
#include "xlsseams.h"

namespace xls {

std::u16string gImportFileName;
std::u16string gImportSheetName;

}  // namespace xls
