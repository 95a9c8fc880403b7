// Wide texts of the data cache (UTF-16, as the class library's wide string)
// and the 8-bit names handed to narrow interfaces (the current ANSI code
// page). Names of entities, attributes and drivers fold one way everywhere:
// the 8-bit fold and the wide fold agree for every character of the code
// page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using DcText = std::u16string;

// Wide to 8-bit and back with the current ANSI code page.
std::string DcNarrow(std::u16string_view text);
DcText DcWiden(std::string_view text);

// Lower case of one wide character (ASCII and the Latin letters of the code
// page); other characters are returned unchanged.
char16_t DcFoldChar(char16_t ch);
// Lower case of one 8-bit character of the code page.
char DcFoldByte(char ch);
DcText DcLower(std::u16string_view text);
std::string DcLower8(std::string_view text);

// Comparison ignoring case: <0, 0, >0 by folded code units.
int DcCompareNoCase(std::u16string_view a, std::u16string_view b);
bool DcEqualNoCase(std::u16string_view a, std::u16string_view b);
// Equality of 8-bit names; caseSensitive 0 folds both; limit > 0 compares
// only that many leading characters.
bool DcEqual8(std::string_view a, std::string_view b, int32_t caseSensitive, int32_t limit = 0);

// Leading and trailing white space (blank, tab, CR, LF, VT, FF) removed.
DcText DcTrim(std::u16string_view text);

// A wide text from ASCII or code-page bytes, for literals in the code.
inline DcText DcT(const char* text) { return DcWiden(text); }
