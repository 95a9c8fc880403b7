// The channel distributor: its list text (numbers and ranges, as the
// dialog shows and reads them) and its dialog.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace flow {

// The list as text: runs of three or more numbers rising or falling by 1
// as "a-b", the rest one by one, separated by commas.
std::string ListText(const std::vector<DWORD>& list);

// The text read into a list. False with the error position (in the text
// after blanks were deleted, points turned into commas and a comma
// appended) and that examined text when the text is not a list.
bool ParseListText(const std::string& text, std::vector<DWORD>* list, size_t* errorAt, std::string* examined);

// The most channel numbers a list holds, and the largest number.
constexpr size_t kMostListEntries = 65535;
constexpr DWORD kLargestChannel = 65535;

// The distributor's dialog on a copy of its list and its fixed-list switch;
// true when it ended with OK.
bool RunDistributorDialog(std::vector<DWORD>& list, DWORD& fixed);

}  // namespace flow
