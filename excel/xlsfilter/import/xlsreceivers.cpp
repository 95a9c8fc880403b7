// The receivers of the import: numeric, date/time and text host channels,
// text files and dynamic variables, with the channel's properties.
#include "xlsimport.h"

#include "xlsdate.h"
#include "xlsdynvars.h"
#include "xlsseams.h"
#include "xlsstatus.h"
#include "xlsstrings.h"
#include "xlstext.h"

#include <host/hostdata.h>
#include <host/hostplug.h>

#include <windows.h>
#include <winplat/safewrite.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace xls {

namespace {

// Writes the parsed values into host channels, one channel per receiver, and adds statistics,
// name, comment, unit and origin on closing. The member state_ runs from 0 (not opened) over 1
// (open) to 2 (closed or failed), and ChannelDataWrite does nothing outside state 1. Values arrive
// in the slot behind input_: an empty slot becomes NoValue or an empty text, and command 0 closes
// the receiver. Date parts from several cells are merged before one value is written. Texts meant
// for a file or a variable go there, and the channel keeps their numbers.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// One text as one line of a text file, so that line k stays the text
// numbered k: a line break inside it is written as \n (\r for a carriage
// return) and a backslash as \\.
std::string LineText(const std::u16string& text) {
  std::string out;
  for (char c : AnsiFromWide(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out;
}

[[noreturn]] void TextFileFailure(const std::string& path) {
  throw ToImportFailure{eStatGlobal, "Die Textdatei \"" + path.substr(0, 160) + "\" konnte nicht geschrieben werden."};
}

}  // namespace

// The index counts from 0 and the name from 1, so index 0 starts as "Kanal 1" until NameSet finds
// a better one.
ToDataReceiver::ToDataReceiver(int32_t index, double noValue) : noValue_(noValue) {
  char name[64];
  std::snprintf(name, sizeof name, "Kanal %d", index + 1);
  name_ = Ascii(name);
  statistics_.lSize = kStatisticsSize;
}

// A receiver opens once. The state is set before the channel is created, because a failing
// ChannelCreate moves it on to 2 and so bars a second try.
void ToDataReceiver::Open() {
  if (state_ == 1) throw "ToDataReceiver::Open: the receiver is already opened";
  if (state_ == 2) throw "ToDataReceiver::Open: cannot open the receiver more than one time";
  state_ = 1;
  ChannelCreate();
  nextRow_ = 1;
  HeaderInit();
  StatisticsStart();
}

void ToDataReceiver::ChannelCreate() {
  channel_ = lChnCreate("", planned_, 1, 1);
  if (channel_ == 0) {
    // State 2 keeps ChannelDelete from closing a channel that does not exist. The exception is
    // thrown as a pointer, so a handler has to catch the pointer type.
    state_ = 2;
    throw new ToImportException{0};
  }
}

void ToDataReceiver::HeaderInit() {
  TChnHeader header{};
  header.lSize = kChnHeaderSize;
  // The header is read first so that the fields not changed here go back as the host filled them.
  ChnHeaderGet(channel_, &header);
  header.szName[0] = '\0';
  header.lDateFlag = headerFlag_;
  ChnHeaderSet(channel_, &header);
}

void ToDataReceiver::StatisticsStart() { StatisticsInit(&statistics_); }
void ToDataReceiver::StatisticsStore() { ChnStatisticsSet(channel_, &statistics_); }

void ToDataReceiver::ValueWrite(double value) {
  // Row and statistics move on together, so the stored statistics cover just the values written
  // here.
  ChnValueSet(channel_, nextRow_++, value);
  StatisticsAdd(value, &statistics_);
}

// Closing an unopened receiver does nothing, closing twice throws. The state changes first, so an
// exception further down does not leave the receiver open.
void ToDataReceiver::Close() {
  if (state_ == 2) throw "ToDataReceiver::Close: the receiver is already closed";
  if (state_ == 0) return;
  state_ = 2;
  StatisticsStore();
  TChnDataType type{};
  // Read, changed and written back, so that the other members of the structure keep their values.
  ChnPropertyAccess(channel_, eChnPropDataTypeGet, sizeof type, &type);
  type.lKind = 1;
  ChnPropertyAccess(channel_, eChnPropDataTypeSet, sizeof type, &type);
  PropertySet(ePropChnCode, channel_, 0, AnsiFromWide(name_).c_str());
  PropertySet(ePropChnComment, channel_, 0, AnsiFromWide(comment_).c_str());
  PropertySet(ePropChnUnit, channel_, 0, AnsiFromWide(unit_).c_str());
  DataSetFileInfoSet(channel_, channel_, source_);
  // nextRow_ is the next free row: after three values it is 4 and the length 3, and without values
  // the length is 0.
  LONG length[2] = {nextRow_ - 1, nextRow_ - 1};
  ChnPropertyAccess(channel_, eChnPropValueCountSet, sizeof length, length);
}

void ToDataReceiver::Unexpected(const char* text) const { throw text; }

// A positive number gives a generated name such as "CombChannel2". Otherwise the slot must hold a
// text; an empty slot or an empty text keeps the present name, and a number in the slot makes
// TextGet throw.
void ToDataReceiver::NameSet(int32_t number) {
  if (number > 0) {
    char name[64];
    std::snprintf(name, sizeof name, "CombChannel%d", number);
    name_ = Ascii(name);
    return;
  }
  if (input_ != nullptr && input_->KindGet() != ToDataVar::eEmpty && !input_->TextGet().empty()) {
    name_ = input_->TextGet();
  }
}

void ToDataReceiver::UnitSet() {
  if (input_ != nullptr && input_->KindGet() != ToDataVar::eEmpty) unit_ = input_->TextGet();
}

void ToDataReceiver::CommentSet() {
  if (input_ != nullptr && input_->KindGet() != ToDataVar::eEmpty) comment_ = input_->TextGet();
}

void ToDataReceiver::TextRegisterSet(int32_t index) {
  if (input_ != nullptr && input_->KindGet() != ToDataVar::eEmpty) {
    ChnStringValueSet(channel_, index, AnsiFromWide(input_->TextGet()).c_str());
  }
}

void ToDataReceiver::RealRegisterSet(int32_t index) {
  if (input_ != nullptr && input_->KindGet() != ToDataVar::eEmpty) {
    ChnDoubleValueSet(channel_, index, input_->NumberGet());
  }
}

void ToDataReceiver::IntRegisterSet(int32_t index) {
  if (input_ != nullptr && input_->KindGet() != ToDataVar::eEmpty) {
    // Cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    const double v = std::trunc(input_->NumberGet());
    // Beyond 32 bits the register keeps its limit.
    ChnLongValueSet(channel_, index, v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1
                                                                                          : static_cast<LONG>(v));
  }
}

// An open receiver is closed before the delete, since Close still writes to the channel. Zeroing
// channel_ makes a second call harmless.
void ToDataReceiver::ChannelDelete() {
  if (state_ == 1) Close();
  if (channel_ != 0) ChnDelete(channel_);
  channel_ = 0;
}

void ToNumericReceiver::ChannelDataWrite() {
  if (state_ != 1 || input_ == nullptr) return;
  switch (input_->KindGet()) {
    case ToDataVar::eEmpty: ValueWrite(noValue_); return;
    case ToDataVar::eNumber: ValueWrite(input_->NumberGet()); return;
    case ToDataVar::eCommand:
      if (input_->CommandGet() == 0) {
        Close();
        return;
      }
      // A command other than 0 is refused in the same way as a text.
      [[fallthrough]];
    default: Unexpected("ToNumericReceiver::ChannelDataWrite: unexpected information in the buffer");
  }
}

ToDateTimeReceiver::ToDateTimeReceiver(int32_t index, double noValue) : ToDataReceiver(index, noValue) {
  headerFlag_ = 1;
}

// A row runs through BufferReset, BufferChanged for its date cells and then ChannelDataWrite.
// Without the reset the parts of the row before would be merged into the new one.
void ToDateTimeReceiver::BufferReset() {
  if (state_ != 1) return;
  invalid_ = false;
  for (LONG& f : fields_) f = 0;
  fraction_ = 0.0;
}

void ToDateTimeReceiver::BufferChanged() {
  if (state_ != 1 || input_ == nullptr) return;
  switch (input_->KindGet()) {
    // One empty cell makes the whole row NoValue, as invalid_ stays set until the next
    // BufferReset.
    case ToDataVar::eEmpty: invalid_ = true; return;
    // A text neither adds a part nor spoils the row.
    case ToDataVar::eText: return;
    case ToDataVar::eCommand:
      if (input_->CommandGet() == 0) Close();
      return;
    case ToDataVar::eNumber: break;
  }
  if (invalid_) return;
  double serial = input_->NumberGet();
  int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  double fraction = 0.0;
  // Workbooks have no serial below 0; a date the calendar refuses (y -1)
  // is no date either.
  if (!(serial >= 0.0) || !ExcelSerialToParts(&serial, &y, &mo, &d, &h, &mi, &s, &fraction, true) || y < 0) {
    invalid_ = true;
    return;
  }
  // Rounded to milliseconds because a serial rarely holds its fraction exactly, and two fractions
  // are compared for equality below: 0.2499999 becomes 0.25.
  fraction = std::floor(fraction * 1000.0 + 0.5) / 1000.0;
  if (std::floor(serial) <= 1.0) y = mo = d = 0;  // a time without date
  // If one side is 0 the sum is simply the other one; two fractions above 0 must be equal.
  if (fraction_ == 0.0 || fraction == 0.0) {
    fraction_ += fraction;
  } else if (fraction_ != fraction) {
    invalid_ = true;
    return;
  }
  // Merged as year, month, day, hour, minute, second: a part set twice
  // must agree.
  LONG* order[6] = {&fields_[2], &fields_[1], &fields_[0], &fields_[3], &fields_[4], &fields_[5]};
  const int32_t parts[6] = {y, mo, d, h, mi, s};
  // Zero counts as not set. A date cell 2024, 5, 17 and a time cell 8, 30 fill different fields
  // and merge into 17 May 2024, 8:30. A further cell with day 18 contradicts the 17 and makes the
  // row invalid.
  for (int k = 0; k < 6; ++k) {
    if (*order[k] == 0 || parts[k] == 0) {
      *order[k] += parts[k];
    } else if (*order[k] != parts[k]) {
      invalid_ = true;
      return;
    }
  }
}

void ToDateTimeReceiver::ChannelDataWrite() {
  if (state_ != 1) return;
  if (invalid_) {
    ValueWrite(noValue_);
    return;
  }
  if (fields_[2] == 0) {
    // A time without date: the host keeps a time of day as its seconds
    // from midnight (the same number as that time on 1 January 1900).
    ValueWrite(fields_[3] * 3600.0 + fields_[4] * 60.0 + fields_[5] + fraction_);
    return;
  }
  // The host leaves the value alone for a date it cannot hold.
  double value = std::nan("");
  DateTimeToValue(fields_, &value);
  // The fields carry whole seconds only, so the fraction is added after the conversion.
  ValueWrite(std::isnan(value) ? noValue_ : value + fraction_);
}

void ToTextNormalReceiver::ChannelCreate() {
  channel_ = lChnTextCreate(u"", planned_, 1, 1);
  if (channel_ == 0) {
    state_ = 2;
    throw new ToImportException{0};
  }
}

void ToTextNormalReceiver::ChannelDataWrite() {
  if (state_ != 1 || input_ == nullptr) return;
  switch (input_->KindGet()) {
    case ToDataVar::eText: ChnTextValueSet(channel_, nextRow_++, input_->TextGet().c_str()); return;
    // An empty cell still uses up a row, which keeps the texts level with the rows of the other
    // channels.
    case ToDataVar::eEmpty: ChnTextValueSet(channel_, nextRow_++, nullptr); return;
    case ToDataVar::eCommand:
      if (input_->CommandGet() == 0) Close();
      return;
    default: Unexpected("ToTextNormalReceiver::ChannelDataWrite: unexpected information in the buffer");
  }
}

// The name comes first, the directory second. A directory without a closing backslash gets one
// only from four characters on; a shorter one such as "C:" is dropped and the name stands alone.
std::u16string PathJoin(const std::u16string& name, const std::u16string& directory) {
  if (!directory.empty() && directory.back() == u'\\') return directory + name;
  if (directory.size() >= 4) return directory + u"\\" + name;
  return name;
}

// A target with a folder keeps it, and a bare file name goes to the user's data folder.
std::string TextFilePathGet(const std::u16string& targetName) {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  const std::string target = AnsiFromWide(targetName);
  _splitpath(target.c_str(), drive, dir, fname, ext);
  std::u16string directory, name = targetName;
  if (dir[0] != '\0') {
    directory = WideFromAnsi(std::string(drive) + dir);
    name = WideFromAnsi(std::string(fname) + ext);
  } else {
    // The buffer carries the variable's name in and its value out.
    char buf[511] = "DATADRVUSER";
    nKelVarValueGet(buf, sizeof buf);
    directory = WideFromAnsi(buf);
  }
  return AnsiFromWide(PathJoin(name, directory));
}

ToTextTargetReceiver::ToTextTargetReceiver(int32_t index, Target target, const std::u16string& name, double noValue)
    : ToDataReceiver(index, noValue), number_(index + 1), target_(target), targetName_(name) {}

std::string ToTextTargetReceiver::WithoutValuesWords() const {
  // An empty string tells the caller that there is nothing to report.
  if (!withoutValues_) return {};
  return "Kanal " + std::to_string(number_) + " hat keine Werte: die Textdatei \"" + path_.substr(0, 160) +
         "\" konnte nicht angelegt werden.";
}

ToTextTargetReceiver::~ToTextTargetReceiver() { FileAbandon(); }  // a file not closed by Close is not complete

// Closes the stream and puts the file in the place of the old one; a
// failed write, close or commit leaves the old file as it was.
bool ToTextTargetReceiver::FileClose() {
  // Buffered output may fail only when it is flushed, so the result of fclose decides as well. The
  // stream has to be closed before the commit, or the last lines could be missing from the new
  // file.
  const bool closed = file_ == nullptr || std::fclose(file_) == 0;
  file_ = nullptr;
  HANDLE replacement = replacement_;
  // The member is cleared before the handle is used up, so the destructor does not abandon it a
  // second time.
  replacement_ = INVALID_HANDLE_VALUE;
  if (replacement == INVALID_HANDLE_VALUE) return closed;
  if (!closed) {
    SafeWriteAbandon(replacement);
    return false;
  }
  return SafeWriteCommit(replacement) != FALSE;
}

// Abandons the file being written (the old one stays as it was).
void ToTextTargetReceiver::FileAbandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  SafeWriteAbandon(replacement_);
  replacement_ = INVALID_HANDLE_VALUE;
}

void ToTextTargetReceiver::LineWrite(const std::u16string& text) {
  if (file_ != nullptr && std::fprintf(file_, "%s\n", LineText(text).c_str()) < 0) TextFileFailure(path_);
}

void ToTextTargetReceiver::Open() {
  ToDataReceiver::Open();
  counter_ = 1;
  texts_.clear();
  index_.clear();
  if (target_ == eVariable) return;
  path_ = TextFilePathGet(targetName_);
  // The plain file in text mode (CR LF lines), the compressed one in
  // binary mode (LF lines), written into the platform's safe write: the
  // user's file is replaced only when the channel is complete.
  replacement_ = SafeWriteBegin(path_.c_str());
  if (replacement_ != INVALID_HANDLE_VALUE) {
    char temporary[MAX_PATH * 4];
    const DWORD length = SafeWriteTempName(replacement_, temporary, sizeof temporary);
    // A length of 0 or one that fills the buffer gives no usable path; file_ then stays null and
    // the case ends like a failed open.
    if (length > 0 && length < sizeof temporary) {
      file_ = _fsopen(temporary, target_ == eFile ? "w" : "wb", _SH_DENYWR);
    }
    if (file_ != nullptr) return;
    FileAbandon();
  }
  // The channel already exists at this point. State 2 stops later writes to it, so if the user
  // confirms, the import goes on with a channel without values; otherwise the open fails with an
  // exception.
  state_ = 2;
  ToAskDlg ask;
  ask.FileNameSet(path_);
  if (ask.DoModal() == IDOK) {
    withoutValues_ = true;
    return;
  }
  throw target_ == eFile ? "ToTextWithoutCompressReceiver::Open: cannot create a file"
                         : "ToTextCompressReceiver::Open: Cannot create file";
}

void ToTextTargetReceiver::Close() {
  if (target_ != eVariable) {
    // Returns quietly, unlike the base class, because Open itself may have put the receiver into
    // state 2.
    if (state_ != 1) return;
    ToDataReceiver::Close();
    // What the file could not take is lost: the import says so.
    if (!FileClose()) TextFileFailure(path_);
    return;
  }
  ToDataReceiver::Close();
  const std::string name = AnsiFromWide(targetName_);
  // The variable is created only now, as its size is the number of collected texts.
  const LONG dimensions[2] = {static_cast<LONG>(texts_.size()), 0};
  if (DynVariableCreate(name.c_str(), 48, dimensions) != 0) {
    throw "ToTextIntoKelVarReceiver::Close: cannot register dyn. Kel-Variable!!!";
  }
  for (size_t i = 0; i < texts_.size(); ++i) {
    const std::string text = AnsiFromWide(texts_[i]);
    // Elements count from 0 and the channel's values from 1, so value 3 in the channel stands for
    // element 2.
    DynVariableIndexSet(name.c_str(), static_cast<LONG>(i), text.c_str());
  }
  counter_ = 1;
  texts_.clear();
}

void ToTextTargetReceiver::ChannelDataWrite() {
  if (state_ != 1 || input_ == nullptr) return;
  switch (input_->KindGet()) {
    // An empty cell adds no text and leaves the counter alone, so the numbers of later texts have
    // no gap.
    case ToDataVar::eEmpty: ValueWrite(noValue_); return;
    case ToDataVar::eCommand:
      if (input_->CommandGet() == 0) Close();
      return;
    case ToDataVar::eNumber:
      Unexpected(target_ == eVariable ? "ToTextIntoKelVarReceiver::ChannelDataWrite: unexpected information in the buffer"
                 : target_ == eFile   ? "ToTextWithoutCompressReceiver::ChannelDataWrite: unexpected information in the buffer"
                                      : "ToTextCompressReceiver::ChannelDataWrite: unexpected information in the buffer");
    case ToDataVar::eText: break;
  }
  const std::u16string& text = input_->TextGet();
  switch (target_) {
    case eVariable:
      // The variable takes at most 254 characters of a text; the rest is cut off. The file targets
      // write the text in full.
      texts_.push_back(text.substr(0, 254));
      ValueWrite(counter_++);
      return;
    case eFile:
      LineWrite(text);
      ValueWrite(counter_++);
      return;
    case eCompressedFile: {
      // Equal texts share one line: "a", "b", "a" write two lines and the channel values 1, 2, 1.
      // The size is taken before the insertion, so a new text gets the next free index.
      auto [it, added] = index_.emplace(text, static_cast<int32_t>(index_.size()));
      if (added) LineWrite(text);
      ValueWrite(it->second + 1);
      return;
    }
  }
}

void DataSetFileInfoSet(LONG channel, LONG number, const ToImportSource& source) {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  const std::string path = AnsiFromWide(source.file);
  _splitpath(path.c_str(), drive, dir, fname, ext);
  char driver[256] = "KelFileDriver";
  nKelVarValueGet(driver, sizeof driver);
  char origin[300];
  const std::string sheet = AnsiFromWide(source.sheet);
  // With a sheet name the origin reads like "Werte 5", without one it is the number alone. A
  // longer text is cut to the buffer.
  if (sheet.empty()) {
    std::snprintf(origin, sizeof origin, "%ld", static_cast<long>(number));
  } else {
    std::snprintf(origin, sizeof origin, "%s %ld", sheet.c_str(), static_cast<long>(number));
  }
  const struct {
    LONG id;
    std::string text;
  } props[] = {{ePropChnFileName, fname},
               {ePropChnFileNameExt, std::string(fname) + ext},
               {ePropChnDirectory, std::string(drive) + dir},
               {ePropChnFileDriver, driver},
               {ePropChnOriginText, origin},
               {ePropChnOriginIndex, "0"},
               {ePropChnOrigin, ""}};
  for (const auto& p : props) PropertySet(p.id, channel, 0, WideFromAnsi(p.text).c_str());
}

}  // namespace xls
