// The batch import: one sheet of the workbook cache into host channels,
// configured by the EXCEL* variables alone. A plan tells each line of the
// table its role (data, names, units, comments, registers, data-set
// texts); a parser per channel reads its cell of the line through one
// shared cursor into a value slot; a receiver per channel writes the slot
// into a host channel, a text file or a dynamic variable.
#pragma once

#include "xlsseams.h"
#include "xlsvarshell.h"

#include <host/hostrecords.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xls {

class ToCashDB;

// The value slot of one parser.
class ToDataVar {
 public:
  enum Kind : int32_t { eEmpty = 0, eNumber = 1, eText = 2, eCommand = 3 };
  void Reset() { kind_ = eEmpty; }
  Kind KindGet() const { return kind_; }
  void NumberSet(double v);
  void TextSet(std::u16string v);
  void CommandSet(int32_t v);
  double NumberGet() const;
  const std::u16string& TextGet() const;
  int32_t CommandGet() const;

 private:
  Kind kind_ = eEmpty;
  double number_ = 0.0;
  std::u16string text_;
  int32_t command_ = 0;
};

// Walks the selected sheet line by line, one cell per channel.
class ToSheetCursor {
 public:
  // Cursor results.
  enum : int32_t { eDone = 0, eNoFit = 1, eEnd = 2, eIsText = 4 };
  void Configure(const ToKelVarShell& variables, int32_t channels);
  // 0, or 3 when the sheet cannot be selected.
  int32_t Attach(ToCashDB* cache);
  void MaskSet(std::vector<bool> mask) { mask_ = std::move(mask); }
  bool AtEnd() const;
  int32_t Skip();
  int32_t TextRead(std::u16string& text);
  int32_t NumberRead(double& value);
  int32_t DateRead(double& value);
  int32_t LineTextRead(std::u16string& text);
  int32_t LinesGet() const { return lines_; }

 private:
  void Advance();
  std::u16string sheet_;
  ToCashDB* cache_ = nullptr;
  int32_t cellsPerLine_ = 0;
  int32_t lines_ = 0;
  bool alongRows_ = true;
  int32_t row_ = 1, column_ = 1, firstRow_ = 1, firstColumn_ = 1;
  std::vector<bool> mask_;
};

// The number rules of a numeric text: decimal separator, exponent letter,
// the characters allowed and those removed.
struct ToNumberRules {
  char separator = '.';
  char exponent = 'e';
  std::string accepted;
  std::string removed;
};
// The number of a cell text by the rules; false when it is none.
bool NumberSyntax(const std::u16string& text, const ToNumberRules& rules, double* value);

// One parser per channel.
class ToDataChannel {
 public:
  ToDataChannel(ToSheetCursor* cursor) : cursor_(cursor) {}
  virtual ~ToDataChannel() = default;
  virtual void TextRead();
  virtual void DataRead() {}
  void Skip();
  void NumberRead(const ToNumberRules& rules);
  bool Finished() const { return finished_; }
  ToDataVar* Slot() { return &slot_; }

 protected:
  void EndSet();
  // The cell as a number: a number cell, or a text by the number rules.
  void NumberParse(const ToNumberRules& rules, const char* failure, bool floatRange);
  bool finished_ = false;
  ToSheetCursor* cursor_;
  ToDataVar slot_;
};

class ToDigitChannel final : public ToDataChannel {
 public:
  ToDigitChannel(ToSheetCursor* cursor, char separator, char exponent);
  void DataRead() override;

 private:
  ToNumberRules rules_;
};
class ToTextChannel final : public ToDataChannel {
 public:
  using ToDataChannel::ToDataChannel;
  void DataRead() override;
};
class ToDateChannel final : public ToDataChannel {
 public:
  using ToDataChannel::ToDataChannel;
  void DataRead() override;
};
class ToIgnoreChannel final : public ToDataChannel {
 public:
  using ToDataChannel::ToDataChannel;
  void DataRead() override;
  void TextRead() override { DataRead(); }
};

// One receiver per channel: a host channel with its header, statistics,
// properties and length.
class ToDataReceiver {
 public:
  ToDataReceiver(int32_t index, double noValue);
  virtual ~ToDataReceiver() = default;
  virtual void Open();
  virtual void Close();
  virtual void ChannelDataWrite() = 0;
  virtual void BufferReset() {}
  virtual void BufferChanged() {}
  void InputSet(ToDataVar* input) { input_ = input; }
  // The workbook and sheet the channel's source-file properties name.
  void SourceSet(const ToImportSource& source) { source_ = source; }
  void LengthSet(int32_t length) { planned_ = length; }
  int32_t LengthGet() const { return planned_; }
  void NameSet(int32_t number);
  void UnitSet();
  void CommentSet();
  void TextRegisterSet(int32_t index);
  void RealRegisterSet(int32_t index);
  void IntRegisterSet(int32_t index);
  void ChannelDelete();
  bool IsOpen() const { return state_ == 1; }
  LONG ChannelGet() const { return channel_; }
  // Why the channel holds no values when the user let the import go on
  // without them (Windows-1252); empty otherwise.
  virtual std::string WithoutValuesWords() const { return {}; }

 protected:
  virtual void ChannelCreate();
  virtual void StatisticsStart();
  virtual void StatisticsStore();
  void HeaderInit();
  void ValueWrite(double value);
  [[noreturn]] void Unexpected(const char* text) const;

  int32_t planned_ = 0;
  ToDataVar* input_ = nullptr;
  ToImportSource source_;
  std::u16string name_, unit_, comment_;
  int32_t state_ = 0;
  LONG channel_ = 0;
  int32_t nextRow_ = 1;
  TStatistics statistics_{};
  LONG headerFlag_ = 0;
  double noValue_ = 0.0;
};

class ToNumericReceiver final : public ToDataReceiver {
 public:
  using ToDataReceiver::ToDataReceiver;
  void ChannelDataWrite() override;
};

class ToDateTimeReceiver final : public ToDataReceiver {
 public:
  ToDateTimeReceiver(int32_t index, double noValue);
  void ChannelDataWrite() override;
  void BufferReset() override;
  void BufferChanged() override;
  void NameTextSet(const std::u16string& name) { name_ = name; }

 private:
  bool invalid_ = false;
  LONG fields_[6] = {};  // day, month, year, hour, minute, second
  double fraction_ = 0.0;
};

// Texts of "Textchannel" channels: a host text channel.
class ToTextNormalReceiver final : public ToDataReceiver {
 public:
  explicit ToTextNormalReceiver(int32_t index) : ToDataReceiver(index, 0.0) {}
  void ChannelDataWrite() override;

 protected:
  void ChannelCreate() override;
  void StatisticsStart() override {}
  void StatisticsStore() override {}
};

// Texts of "Text" channels kept outside the store: the channel holds the
// number of each row's text.
class ToTextTargetReceiver final : public ToDataReceiver {
 public:
  enum Target { eVariable, eFile, eCompressedFile };
  ToTextTargetReceiver(int32_t index, Target target, const std::u16string& name, double noValue);
  ~ToTextTargetReceiver() override;
  void Open() override;
  void Close() override;
  void ChannelDataWrite() override;
  std::string WithoutValuesWords() const override;

 private:
  // False when the file could not take what was written.
  bool FileClose();
  void FileAbandon();
  void LineWrite(const std::u16string& text);
  int32_t number_;  // the channel's, from 1
  Target target_;
  bool withoutValues_ = false;  // its file could not be created and the user went on
  std::u16string targetName_;
  std::string path_;
  int32_t counter_ = 1;
  std::vector<std::u16string> texts_;
  std::map<std::u16string, int32_t> index_;
  FILE* file_ = nullptr;
  HANDLE replacement_ = INVALID_HANDLE_VALUE;  // the safe write file_ writes into
};

// The source-file properties of a channel (ids 80, 76, 78, 74, 72, 70, 68)
// from the import's workbook and sheet.
void DataSetFileInfoSet(LONG channel, LONG number, const ToImportSource& source);

// The file-name rule of the text files: "dir\" + name, "dir" (4 or more
// characters) + "\" + name, else the name alone.
std::u16string PathJoin(const std::u16string& name, const std::u16string& directory);
// The path a text file of the import is written to: a name with a
// directory stays there, a bare name goes into the host's user data folder.
std::string TextFilePathGet(const std::u16string& name);

// The plan of lines: 1-based line number -> message. Lines not planned
// are "not configured"; it holds only the lines the variables name, so
// its size follows them and never a line number.
struct ToGuruMessage {
  uint32_t code = 0;
  uint16_t argument = 0;
};

class ToDataGuru {
 public:
  void ConfigurationSet(const ToKelVarShell& variables);
  // The sheet's lines behind the plan's start: the planned length of the
  // channels then counts only data lines that exist.
  void SheetLinesSet(int32_t available);
  ToGuruMessage Next();
  int32_t DataLineCountGet() const { return dataLines_; }
  // The lines a run walks: the plan's up to the sheet's end, and every
  // line of the sheet behind the plan for an open last range.
  int32_t WalkedLineCountGet() const { return walkedLines_; }

 private:
  ToGuruMessage At(int64_t line) const;
  std::map<int32_t, ToGuruMessage> lines_;     // names, units, registers, texts
  std::vector<std::pair<int32_t, int32_t>> ranges_;  // closed data ranges
  std::map<int32_t, ToGuruMessage> headers_;   // data-set header lines
  int32_t last_ = 0;
  bool openEnd_ = false;
  int64_t position_ = 1;
  int32_t dataLines_ = 0;
  int32_t walkedLines_ = 0;
};

// Configures and runs one import of the source's workbook: 0, 100 or 106
// (status); throws texts, codes (long) and ToImportException* as the front
// end expects.
int32_t ImportEngineRun(const ToKelVarShell& variables, const ToImportSource& source);

}  // namespace xls
