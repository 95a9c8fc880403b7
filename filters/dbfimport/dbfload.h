// The dBase filter's variables and load state, shared by the import and its
// load-options dialog.
#pragma once

#include <windows.h>

#include <kelframe/msgsession.h>

// Every variable keeps three slots of this size (value, minimum, maximum);
// a value holds at most kDbfSlotSize - 1 characters.
constexpr int kDbfSlotSize = 80;

enum TDbfVariable : int {
  eDbfVarComment = 0,    // CommentInDBASE: which C fields give comment lines
  eDbfVarName = 1,       // NameInDBASE: the C field that gives the title
  eDbfVarOwnerName = 2,  // OwnerNameInDBASE: the C field that gives the author
  kDbfNumVariables = 3,
};

struct TDbfVarSlots {
  char szValue[kDbfSlotSize];
  char szMinimum[kDbfSlotSize];
  char szMaximum[kDbfSlotSize];
};

extern TDbfVarSlots g_aDbfVarSlots[kDbfNumVariables];

// Set while LoadDbfFile runs; a dialog shown then uses the load's message
// module.
extern bool g_fDbfInsideLoad;
// The message module of the running operation (nullptr between them).
extern const kelframe::MessageSession* g_pDbfMessages;

constexpr const char* kDbfMessageModule = "dbfimport";
constexpr LONG kDbfMessageGroup = 2;

// Runs the load-options dialog: 1 = confirmed, 2 = cancelled.
LONG ShowLoadOptionsDialog();
// Imports the file into the host's data store; failures are reported by
// message number.
void LoadDbfFile(const char* fullName);
// The file driver's load-options code: 0 = go on, 1 = cancelled.
LONG FileLoadDialog();
