// What the import, the export and the dialog of the RPC III filter share:
// the frame with the plug-in variables, the message module, the string
// table and small text conversions.
#pragma once

#include <windows.h>

#include <host/hostmsg.h>
#include <kelframe/msgsession.h>
#include <kelframe/tableframe.h>

#include <string>

namespace rpc3filter {

// The filter's frame (variables RPC3TimeType, RPC3ChannelNo, RPC3TimeInc,
// RPC3File; command RPC3Load; file driver "rpc3filter").
kelframe::TableFrame& Frame();

// Names of the plug-in variables.
constexpr const char* kVarTimeType = "RPC3TimeType";
constexpr const char* kVarChannelNo = "RPC3ChannelNo";
constexpr const char* kVarTimeInc = "RPC3TimeInc";
constexpr const char* kVarFile = "RPC3File";

// The save-options dialog and its controls.
enum DialogId : UINT {
  IDD_TIME_CHANNEL = 101,
  IDC_TIME_INPUT_BOX = 1000,
  IDC_CHANNEL_NUMBER_BOX = 1003,
  IDC_RADIO_TIME_CHANNEL = 1004,
  IDC_RADIO_TIME_INCREMENT = 1005,
  IDC_EDIT_TIME = 1006,
};
constexpr int kTimeEditLimit = 22;

constexpr LONG kTimeFromChannel = 1;
constexpr LONG kTimeFromIncrement = 2;

// The string table (Windows-1252 texts).
enum StringId : UINT {
  IDS_ERROR_TITLE = 61451,
  IDS_INIT_ERROR = 61553,
  IDS_OVERWRITE = 61554,
  IDS_TIME_CHANNEL = 61555,
  IDS_TIME_CHANNEL_COMMENT = 61556,
};
std::string StringText(UINT id);

// The module "rpc3filter": error messages in group 2, the texts of the
// dialog and of the time channel in group 3 (their numbers would otherwise
// show dialog texts as error messages).
constexpr const char* kModuleName = "rpc3filter";
constexpr LONG kMessageGroup = 2;
constexpr LONG kTextGroup = 3;

// Error messages (group 2), each with the file name.
enum MessageNumber : WORD {
  kMsgCannotOpen = 3,  // the file cannot be opened or created
  kMsgCannotCreateChannels = 4,
  kMsgReadError = 5,  // a header or data read fails, or the header is invalid
  kMsgWriteError = 7,
  kMsgNoMemory = 8,  // the export runs out of memory
  kMsgTimeNotFromZero = 9,
  kMsgTimeNotMonotonic = 10,
  kMsgTooManyChannels = 11,
  kMsgNothingToExport = 12,
  kMsgShortData = 13,  // the data end before the values the header announces
};

// Texts (group 3).
enum TextNumber : LONG {
  kTxtDialogTitle = 1,
  kTxtTimeInputBox = 2,
  kTxtTimeChannelRadio = 3,
  kTxtTimeIncrementRadio = 4,
  kTxtChannelNumberBox = 5,
  kTxtOk = 6,
  kTxtCancel = 7,
  kTxtTimeChannelName = 10,  // provisional name and comment of the time channel
  kTxtTimeChannelComment = 11,
};

// The message module "rpc3filter" of the current language, open for the
// lifetime of the object: error messages (group 2) with the text (as a rule
// the file name) inserted, texts of group 3.
class MessageModule : public kelframe::MessageSession {
 public:
  MessageModule() : MessageSession(kModuleName, kMessageGroup) {}
  // Text n of group 3, empty when the module has none.
  std::string Text(LONG number) const { return MessageSession::Text(kTextGroup, number); }
};

// The message box of a module that cannot be opened (error icon).
void ShowInitError();

// Windows-1252 to UTF-16.
std::u16string Wide(const char* text);

}  // namespace rpc3filter
