// The Excel filter's 55 EXCEL* plug-in variables: the static table, the
// host's accessor, the named access functions the plug-in's own code uses,
// the message module and the channel-type name lists.
#pragma once

#include "xlsvarstore.h"

#include <string>
#include <vector>

namespace xls {

constexpr LONG kNumOfVariables = 55;

// Table positions the frame itself needs.
enum TVarIndex : LONG {
  eVarChnCount = 30,
};

// Channel types: the position in the channel-type name lists.
enum TcChannelType : LONG {
  eChnNumeric = 0,
  eChnTextChannel = 1,
  eChnText = 2,
  eChnDateTime = 3,
  eChnIgnore = 4,
};

// The static descriptors, in item order.
extern const TVarInfo kVarTable[kNumOfVariables];
// The per-channel group that follows EXCELChnCount, in its order.
extern const char* const kPerChannelGroup[10];

// Grows the per-channel group to hold count channels (as raising
// EXCELChnCount does); false when memory ran out.
bool PerChannelGroupGrow(LONG count);

// The store of the static variables (for the frame and the tests).
ToVarStore& StaticVariables();

// The plug-in's message module handle, 0 while none is open.
extern LONG hMessageModule;

void KelVariablesInit();
void KelVariablesExit();
// Rebuilds one variable from its descriptor's current shape; every element
// returns to the default.
void VariableReInit(LONG index);

// The host's accessor on the static table.
LONG fVariableDoImpl(LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV, LPVOID ValueP);

// Named access (TVarResult codes).
LONG VariableFind(const char* name, LONG* index);
LONG VariableGet(const char* name, void* buffer);
LONG VariableSet(const char* name, const void* value);
LONG VariableIndexGet(const char* name, LONG i, void* buffer);
LONG VariableIndexSet(const char* name, LONG i, const void* value);
LONG VariableIndex2Get(const char* name, LONG i, LONG j, void* buffer);
LONG VariableIndex2Set(const char* name, LONG i, LONG j, const void* value);

// Message number of the plug-in's module with the text as its parameter.
void ErrorMessageShow(WORD message, const char* text);
// A warning of the message module with the text (Windows-1252).
void WarningMessageShow(WORD message, const char* text);
// The messages of the module's group 1.
constexpr WORD kMsgNoMemory = 1;         // a variable without memory
constexpr WORD kMsgWorkbookDamaged = 2;  // the records of a sheet broke off
constexpr WORD kMsgValuesLeftOut = 3;    // the exported workbook does not hold every value
constexpr WORD kMsgNothingWritten = 4;   // the export selects nothing: no workbook

// Text lists.
using TextList = std::vector<std::string>;
void TextListSplit(const std::string& text, char separator, TextList* list);
LONG TextListJoin(std::string* text, char separator, const TextList& list);
LONG TextListFindNoCase(const TextList& list, const std::string& text);
// The item at k, empty outside the list.
std::string TextListAt(const TextList& list, LONG k);
void TextListFromResource(TextList* list, UINT id);

// The string resources of the channel-type names.
constexpr UINT kIdsChnTypesGerman = 1;
constexpr UINT kIdsChnTypesEnglish = 11;
// The stored (English) form of a channel-type text: found in the German
// list, else in the English list, without regard to case; "Numeric" when
// in neither.
std::string ChannelTypeNormalise(const char* text);

}  // namespace xls
