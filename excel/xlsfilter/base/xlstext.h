// Text conversions between the variables' 8-bit texts (the thread's ANSI
// code page) and the wide texts of the plug-in's interfaces.
#pragma once

#include <string>

namespace xls {

std::u16string WideFromAnsi(const std::string& text);
// Characters the code page lacks become its default character.
std::string AnsiFromWide(const std::u16string& text);

}  // namespace xls
