// The DIF filter: shared declarations of its import, options dialog and
// reduced loading.
#pragma once

#include <windows.h>

#include <kelframe/explframe.h>

#include <string>

constexpr const char* kDifOwnFile = "difimport.DLL";
constexpr LONG kDifFileDriverFlags = 21;  // load, load options, and code 16 (answered with nothing)

// Text-file groups: messages and channel texts of the import, texts of the
// reduced loading.
constexpr LONG kDifGroupImport = 3;
constexpr LONG kDifGroupReduced = 4;

// Messages of group 3.
constexpr WORD kDifMsgOpen = 1;       // the file cannot be opened
constexpr WORD kDifMsgEnd = 2;        // the file ends before EOD
constexpr WORD kDifMsgChannels = 3;   // the channels cannot be created
constexpr WORD kDifMsgNotDif = 4;     // no DIF header (no DATA, or no VECTORS/TUPLES)
constexpr WORD kDifMsgReading = 5;    // information: the import runs
constexpr WORD kDifMsgNoMemory = 8;   // the memory for the import cannot be had
constexpr WORD kDifMsgColumnUnkept = 9;  // information: a column held only values it cannot keep
constexpr WORD kDifMsgDamagedBot = 10;   // information: a damaged directive was read as the start of a row
constexpr WORD kDifMsgCancelled = 11;    // information: NoDifDialog says the options dialog was cancelled
// Entries of group 3 (after the messages: one numbering serves both).
constexpr LONG kDifEntryBaseName = 6;
constexpr LONG kDifEntryComment = 7;
// Group 4: entries 1-4 the output comments, 5 the output name, message 6.
constexpr LONG kDifEntryReducName = 5;
constexpr WORD kDifMsgReducChannels = 6;

constexpr int kDifCommentRows = 100;
constexpr int kDifPictureLen = 50;

extern const kelframe::KelExplConfig g_difConfig;

// The option fields shared by the dialog and the import.
struct DifOptions {
  LONG lTitleRow = 0;
  LONG lAuthorRow = 0;
  LONG lNamesRow = 0;
  LONG lCommentsRow = 0;
  LONG lUnitsRow = 0;
  LONG lDateColumn = 0;
  LONG lCancelled = 0;
  LONG alCommentRows[kDifCommentRows] = {};
  LONG lNumCommentRows = 0;
  char szPicture[kDifPictureLen + 1] = {};
};

// The reduced-loading settings: plug-in memory, not variables.
struct DifReducedSettings {
  LONG lReduced = 0;
  LONG lStart = 0;
  LONG lWidth = 0;
  LONG lEnd = 0;
};
extern DifReducedSettings g_difReduced;

// The message module of the instance for the current language.
struct DifMessages {
  WORD language = 0;
  LONG handle = 0;
  static DifMessages Current();
  void Error(LONG group, WORD number, const char* text) const;  // text null: without text
  void Info(LONG group, WORD number, const char* text) const;
  std::string Text(LONG group, LONG entry) const;
};

// Variable access by name on the plug-in's instance.
LONG DifLongGet(const char* name, LONG row = 0);
void DifLongSet(const char* name, LONG value, LONG row = 0);

void DifRunImport(const char* path);
// Message 8 with the file's name; the progress display is closed.
void DifReportNoMemory(const char* path);
LONG DifRunImportDialog(const char* path);

// Shows a help topic through hostdesk, bound at run time: -1 when the
// library does not load, 1 otherwise (also when it lacks the entry).
