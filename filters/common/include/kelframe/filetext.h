// Texts read from foreign files: today's programs write them in UTF-8,
// older ones in the Windows code page. A text that is well-formed UTF-8
// with characters beyond ASCII is taken as UTF-8; any other text byte by
// byte, as the host's 8-bit text (Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace kelframe {

// Well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF) with at least one character beyond ASCII.
bool IsUtf8Text(std::string_view text);
// The host's 8-bit text: UTF-8 converted to the Windows code page ('?'
// where it has no character), any other text as it stands.
std::string AnsiFromFileText(std::string_view text);
// The wide (UTF-16) text: UTF-8 decoded, any other text with each byte
// widened to a 16-bit character.
std::u16string WideFromFileText(std::string_view text);

}  // namespace kelframe
