// The stand-in host: the state behind hostmsg, hostplug, hostdata and
// hostdesk, and the control API through which tests and the command-line
// host set it up and read it back.
//
// The host is single-threaded, as the real one is for its plug-ins: the
// plug-ins and the control API are called on one thread.
//
// Texts: the control API takes and gives UTF-8; the plug-ins see Windows-1252
// (narrow) and UTF-16 (wide) texts, converted at the host functions.
#pragma once

#include <host/hostrecords.h>
#include <host/kelplugin.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#define HOSTSIM_API __attribute__((visibility("default")))

namespace hostsim {

// The host's gap marker ("NoValue"): NoValueGet gives it, new channel rows
// hold it, and the data-set header's gap field starts with it.
constexpr double kNoValue = 9.9e34;

// The host's time value: seconds since 1900-01-01 00:00:00 (local time, no
// time zone), fractions of a second allowed. A time of day without a date is
// the seconds since midnight.
constexpr double kSecondsPerDay = 86400.0;

// A refused request of the control API or the loader (no such variable, no
// file driver, a text that does not fit, ...).
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Puts the whole host back to its start state: store, data-set header,
// message log, open message modules, announced text files, message boxes
// and their answers, debug output, progress, break and silent settings,
// host variables, directories, dynamic variables, help requests, refusals.
// The text and plug-in directories, the instance handles of loaded plug-ins
// and the listeners stay.
HOSTSIM_API void Reset();

// ---------------------------------------------------------------------------
// Messages (hostmsg)

enum class MessageKind { Error, Info, Warning, Log };

// One message a plug-in showed: the module it was opened as, the group and
// number, the text shown (entry text with the parameter inserted, UTF-8) and
// the parameter as given (UTF-8, empty without one).
struct Message {
  MessageKind kind = MessageKind::Error;
  std::string module;
  LONG group = 0;
  LONG number = 0;
  std::string text;
  std::string parameter;
};

HOSTSIM_API const std::vector<Message>& Messages();
HOSTSIM_API void ClearMessages();
// Called with each message as it is logged (the command-line host prints
// them). An empty function removes the listener.
HOSTSIM_API void SetMessageListener(std::function<void(const Message&)> listener);

// The language index hMsgrGet answers: 1 by default, 0 = no language.
HOSTSIM_API void SetLanguage(WORD language);
// Folders searched for "<module>.ATD" and announced text files, after the
// folder of the host program and the folders of the plug-ins the loader
// loaded.
HOSTSIM_API void AddTextDirectory(const std::string& directory);
HOSTSIM_API std::vector<std::string> TextDirectories();
// The names of the message modules open now (as the plug-ins named them).
HOSTSIM_API std::vector<std::string> OpenMessageModules();
// Problems met while reading message-module text files (file: line: what).
HOSTSIM_API const std::vector<std::string>& TextFileProblems();

// ---------------------------------------------------------------------------
// Message boxes and debug output (installed into the platform layer)

struct MessageBoxRecord {
  std::string text;  // UTF-8
  std::string caption;
  UINT type = 0;  // MB_ flags as given
  int answer = 0;
  bool silent = false;  // shown while silent mode was on
};

HOSTSIM_API const std::vector<MessageBoxRecord>& MessageBoxes();
// The next message box is answered with this button (IDYES, IDNO, ...);
// without a queued answer a box gets its default button.
HOSTSIM_API void PushMessageBoxAnswer(int answer);
HOSTSIM_API void SetMessageBoxListener(std::function<void(const MessageBoxRecord&)> listener);
HOSTSIM_API const std::vector<std::string>& DebugOutput();
// (Re)installs the host's message-box and debug-output handlers in the
// platform layer; Reset() does it too.
HOSTSIM_API void InstallPlatformHandlers();

// ---------------------------------------------------------------------------
// Progress, break and silent mode (hostplug)

struct ProgressState {
  int starts = 0;
  int ends = 0;
  std::vector<LONG> values;  // every KelProgressSet, in order
  bool open = false;
  int setsWhileClosed = 0;  // KelProgressSet without an open display
};

enum class ProgressEvent { Start, Set, End };

HOSTSIM_API const ProgressState& Progress();
HOSTSIM_API void SetProgressListener(std::function<void(ProgressEvent, LONG)> listener);

// fKelBreakGet answers true while the break flag is set, or from the n-th
// poll on after SetBreakAfter(n) (n >= 1; 0 switches it off).
HOSTSIM_API void SetBreak(bool on);
HOSTSIM_API void SetBreakAfter(int polls);
HOSTSIM_API int BreakPolls();
// Whether fKelBreakGet has answered true since the last Reset() or
// SetBreakAfter(): the plug-in was asked to stop.
HOSTSIM_API bool BreakAnswered();
HOSTSIM_API void SetSilentMode(bool on);
HOSTSIM_API bool SilentMode();

// ---------------------------------------------------------------------------
// Host variables and directories (hostplug)

// Plain host variables read by nKelVarValueGet and written by
// nKelVarValueSet; names without regard to case. Defaults after Reset():
// "KelFileDriver" = "" (the loader sets it to the driver's name for each
// file function unless a test set it), "DataDrvUser" = the working folder
// with a trailing "/".
HOSTSIM_API void SetHostVariable(const std::string& name, const std::string& value);
HOSTSIM_API std::optional<std::string> HostVariable(const std::string& name);
// Used by the loader: sets the variable unless a test set it.
HOSTSIM_API void SetHostVariableDefault(const std::string& name, const std::string& value);

// KelDirectoryGet: kind 0 = the folder of the host program, every other
// kind = the working folder, unless set here. A trailing "/" is added.
HOSTSIM_API void SetDirectory(LONG kind, const std::string& directory);
HOSTSIM_API std::string Directory(LONG kind);

// ---------------------------------------------------------------------------
// Instance handles (hostplug hKelInstanceGet)

// The handle hKelInstanceGet gives for a module: the one recorded by the
// loader (the instance record of an instance-based plug-in, which may be
// null), else an opaque nonzero handle of the host for that module.
HOSTSIM_API HANDLE InstanceHandle(HMODULE module);
HOSTSIM_API void SetInstanceHandle(HMODULE module, HANDLE instance);
HOSTSIM_API void ForgetInstanceHandle(HMODULE module);

// ---------------------------------------------------------------------------
// Dynamic variables (hostplug nKelDynVarRegister / nKelDynVarUnRegister)

struct DynamicVariable {
  std::string name;
  HANDLE host = nullptr;  // the handle the plug-in passed
  LONG id = 0;
  TVarDescr descr{};
  HMODULE module = nullptr;  // the registering plug-in, null when unknown
};

HOSTSIM_API std::vector<DynamicVariable> DynamicVariables();
// Reads one element through the accessor named by the descriptor, found in
// the registering module, and gives it as text (double, long, string, enum
// item text, bool 0/1). Throws HostError when the variable is not
// registered, the accessor is missing or refuses.
HOSTSIM_API std::string DynVariableGet(const std::string& name, LONG row = 0, LONG column = 0);

// Reads or writes one element through an accessor (fVariableDo or
// fDynVariableDo) by the descriptor's type, as the host does: string
// variables are asked their maximum length first and get a buffer of
// exactly that length plus the terminator; enum variables their item list.
// Throws HostError on a refusal or a value that does not fit.
HOSTSIM_API std::string AccessorGet(TKelVarFct accessor, HANDLE instance, LONG_PTR id, SHORT type, LONG row,
                                    LONG column);
HOSTSIM_API void AccessorSet(TKelVarFct accessor, HANDLE instance, LONG_PTR id, SHORT type, LONG row,
                             LONG column, const std::string& value);

// ---------------------------------------------------------------------------
// Help (hostplug nKelHelpShow, hostdesk DeskHelpShow)

struct HelpRequest {
  std::string library;  // "hostplug" or "hostdesk"
  std::string topic;    // module name (hostplug) or topic (hostdesk)
  LONG context = 0;
};
HOSTSIM_API const std::vector<HelpRequest>& HelpRequests();
// What nKelHelpShow answers from now on (1; -10: the host has no help);
// Reset sets 1 again.
HOSTSIM_API void SetHelpAnswer(LONG answer);

// ---------------------------------------------------------------------------
// Version blocks (hostplug KelVersionInfoGet)

// The KEY=VALUE texts of a library file's version block (the ".winver" ELF
// section); false with a reason when the file cannot be read or has none.
HOSTSIM_API bool ReadVersionBlock(const std::string& file, std::map<std::string, std::string>* entries,
                                  std::string* error);
// Where KelVersionInfoGet finds a file named "rpc3filter.DLL": a loaded
// module of that name, else "rpc3filter.so" (any case) in the folders of
// loaded plug-ins, the host program and the text directories. Empty when
// nothing is found.
HOSTSIM_API std::string FindPluginFile(const std::string& name);
HOSTSIM_API void AddPluginDirectory(const std::string& directory);

// ---------------------------------------------------------------------------
// The data store (hostdata)

// How PropertySet reads the value of a property id.
enum class PropertyKind { NarrowText, WideText, Double, Long, Unknown };
// The kind of an id: 2, 4, 6, 8, 10, 12, 82, 84, 86, 128 narrow texts; 30 and
// 68 to 80 wide texts; 118, 120, 126 doubles; 116, 130, 136 int32. Other ids
// are unknown: the call is logged as a refusal and nothing is read.
HOSTSIM_API PropertyKind PropertyKindOf(LONG id);
// Whether an id belongs to a channel (index = channel number) rather than
// the data set: 68 and above.
HOSTSIM_API bool IsChannelProperty(LONG id);

struct PropertyValue {
  PropertyKind kind = PropertyKind::Unknown;
  std::string text;  // texts, UTF-8
  double number = 0;
  LONG integer = 0;
};

// Key of a channel property: (id, sub-index).
using ChannelPropertyKey = std::pair<LONG, LONG>;

struct Statistics {
  bool set = false;
  LONG count = 0;     // values the channel held when its statistics were set
  LONG monotony = 0;  // from the record: 0 nothing added, 1 none, 2 falling, 3 rising
  double minimum = kNoValue;
  double maximum = kNoValue;
  bool hasNoValue = false;
};

struct Channel {
  LONG number = 0;
  bool isText = false;
  TChnHeader header{};
  std::string name;  // full name (may be longer than the header field), UTF-8
  std::string comment;
  std::string unit;
  LONG capacity = 0;
  LONG count = 0;
  LONG reference = 0;         // as given to lChnCreate
  std::vector<double> values;  // rows 1..count (numeric channels)
  std::vector<std::u16string> texts;  // rows 1..count (text channels)
  // The text values of a numeric channel's rows (a table column of numbers
  // that holds a text here and there), by row from 1; the value of such a
  // row stays what ChnValueSet wrote, mostly NoValue.
  std::map<LONG, std::u16string> rowTexts;
  std::map<ChannelPropertyKey, PropertyValue> properties;
  double doubleRegisters[6] = {0, 0, 0, 0, 0, 0};
  std::string stringRegisters[2];
  LONG longRegisters[5] = {0, 0, 0, 0, 0};
  Statistics statistics;
  TRangePair range{kNoValue, kNoValue};  // NoValue until computed or set
  LONG flagWord = 0;
  TChnDescriptor descriptor{};
  TChnDataType dataType{};
};

struct Attribute {
  LONG index = 0;
  std::string name;  // UTF-8
  std::string value;
};

// A data-set text line: DataSetTextSet / PropertySet 30 text and its
// DataSetCommentSet label.
struct DataSetText {
  LONG line = 0;
  std::string label;
  std::string text;
};

// A write or read the store refused: beyond a channel's capacity, a row
// below 1, a missing channel, a wrong record size, an unknown id.
struct StoreRefusal {
  std::string function;  // "ChnValueSet", ...
  LONG channel = 0;
  LONG row = 0;
  std::string reason;
};

HOSTSIM_API LONG ChannelCount();
// Throws HostError for a channel that does not exist.
HOSTSIM_API Channel GetChannel(LONG number);
// A channel read in place, without copying its rows: `channel` is the
// store's own record (its values and texts stay empty there), `values` or
// `texts` the first `written` rows (at most the value count); rows beyond
// them up to the count read as NoValue or an empty text. Valid until the
// store next changes. Throws HostError for a channel that does not exist.
struct ChannelRows {
  const Channel* channel = nullptr;
  const double* values = nullptr;
  const std::u16string* texts = nullptr;
  size_t written = 0;
  double Value(size_t index) const { return index < written ? values[index] : kNoValue; }
  std::u16string Text(size_t index) const { return index < written ? texts[index] : std::u16string(); }
  // The text value of a numeric channel's row (from 0), or null.
  const std::u16string* RowText(size_t index) const {
    if (channel == nullptr || channel->rowTexts.empty()) return nullptr;
    const auto it = channel->rowTexts.find(static_cast<LONG>(index + 1));
    return it == channel->rowTexts.end() ? nullptr : &it->second;
  }
};
HOSTSIM_API ChannelRows ReadChannel(LONG number);
// A numeric channel's minimum and maximum as the store knows them, without
// a copy: its range (property 13 or the statistics, while no write made it
// stale), else the statistics the import set when they cover the value
// count, else computed over the stored rows. NoValue for text channels.
HOSTSIM_API TRangePair ChannelRange(LONG number);
HOSTSIM_API TDataSetHeader DataSet();
HOSTSIM_API std::vector<Attribute> Attributes();
HOSTSIM_API std::vector<DataSetText> DataSetTexts();
// Data-set properties by (id, index, sub-index) as PropertySet wrote them.
HOSTSIM_API std::map<std::tuple<LONG, LONG, LONG>, PropertyValue> DataSetProperties();
HOSTSIM_API const std::vector<StoreRefusal>& StoreRefusals();
// The rows of a channel's value storage in place (set aside at creation or
// grown since); throws HostError for a channel that does not exist.
HOSTSIM_API size_t ChannelRowsSetAside(LONG number);
HOSTSIM_API int DataLoadAborts();

// Fills the store from the host side (the command-line host's --from-csv,
// tests of export filters): a numeric channel with these values, count =
// capacity = values.size(). Returns its number.
HOSTSIM_API LONG AddChannel(const std::string& name, const std::string& unit, const std::vector<double>& values,
                            const std::string& comment = "");

// Characteristic values over a channel's stored values as property 13
// computes them, without changing the channel.
HOSTSIM_API TChnInfoBlock ComputeInfoBlock(LONG number);

// One column per channel; first row the names, second the units, then the
// values by row (NoValue and rows beyond a channel's count empty; text
// channels quoted).
HOSTSIM_API void WriteCsv(std::ostream& out);
// Reads that format: row 1 names (a UTF-8 byte-order mark before them
// dropped), row 2 units unless a field of it reads as a number (a file
// with one header line, as `diagram --csv` writes: then it is the first
// row of values, and a field of it that is no number an error), then
// numbers, blanks around them ignored (empty = NoValue; an empty line
// among the values is a row of NoValues, empty lines at the end are none)
// into new numeric channels. False with a reason on a malformed file.
HOSTSIM_API bool ReadCsv(std::istream& in, std::string* error);
// {"dataset": {title, author, date, time, texts}, "attributes": [...],
//  "channels": [{number, name, unit, comment, count, min, max, values}]};
// NoValue as null, non-finite values as the strings "inf", "-inf", "nan".
HOSTSIM_API void WriteJson(std::ostream& out);

// Host time value of a moment (see kSecondsPerDay); nullopt for a field
// outside its range.
HOSTSIM_API std::optional<double> TimeValue(int year, int month, int day, int hour = 0, int minute = 0,
                                            double second = 0);

}  // namespace hostsim
