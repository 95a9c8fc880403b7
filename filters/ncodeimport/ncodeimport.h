// The import of nCode/nSoft data files into host channels.
#pragma once

#include <windows.h>

// Imports the file: its extension gives the kind, its header the shape;
// failures end the import with a diagnostic on the debugger output.
void ReadNcodeFile(const char* szFullName);

// Creates a channel of count equidistant values start, start + increment,
// ... with its header (unit), comment, value count and data-type block;
// false (with a diagnostic) when the channel cannot be created.
bool WriteNcodeChannel(const char* szName, const char* szComment, const char* szUnit, LONG lCount, double dStart,
                       double dIncrement);

// Rewrites the channel header (reserved fields cleared, the unit when it is
// not empty) and sets the comment.
void SetNcodeChannelHeader(LONG lChannel, const char* szUnit, const char* szComment);

// Reads the 512-byte header: 0, or 1 (with a diagnostic) when the read fails.
int ReadNcodeHeader(HANDLE hFile, BYTE* pBuffer);
