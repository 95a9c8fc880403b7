// The block catalogue: one row per block type with everything the parts of
// the driver look up by the type (names and pins, the record's defaults,
// file layout and checks, the named parameters, the block dialog, the
// type's part of the board program).
// An empty entry means the type has none of it.
#pragma once

#include <cstdint>
#include <string>

#include "records.h"

namespace dap {

struct FieldList;
struct RemoteKeyList;
struct RangeFault;
struct TDapBlockEntry;
struct TDapPipe;
struct RecordDefaults;

// A dialog procedure (DLGPROC).
using DialogProc = INT_PTR(CALLBACK*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The section of the board program a block runs in.
enum TDapCategory : LONG { eDapCatNone = 0, eDapCatInput, eDapCatProc, eDapCatOutput };

// What GetInfo item 6 answers for the type.
enum class TypeOffer : uint8_t {
  Always,      // 1
  Never,       // 0
  BoardClass,  // 0 on a board of class 1, else -1
};

// The variable tail of a record: where its count stands in the head, the
// bytes of one item and the most items; no item bytes: a fixed record.
struct TailLayout {
  uint16_t countOffset = 0;
  uint16_t itemBytes = 0;
  int limit = 0;
  bool text = false;  // a text: an empty one still gets room for its terminator
};

// How the pipes out of a block stand to the pipe into it (its last
// connected input).
enum class OutputPipes : uint8_t {
  Own,           // pipes of their own
  FromAD,        // pipes of their own that carry the A/D inputs' data
  Tied,          // tied to the input pipe
  TiedTriggers,  // tied to the input pipe when the block copies triggers (bit 0 of its flags)
};

// What the pipe out of a block is once the block produces it.
enum class ProducedPipe : uint8_t {
  Kept,        // as the consumer left it
  Long,        // 32-bit words
  Undeclared,  // never declared in the program
};

struct TDapTypeRow {
  LONG type;
  // The catalogue's items: names, and the pin text of a block without a record.
  const char* longName;
  const char* shortName;
  const char* pins;
  // The pin text from the block's record; null: always the pins above.
  std::string (*pinsOf)(const void* record, const char* pins) = nullptr;
  TypeOffer offer = TypeOffer::Always;

  // The block's record: the defaults of a new one (null: the type owns no
  // record), its fields in the layout file in file order (null: none), its
  // tail, what records of earlier versions need after reading, and what a
  // single field's range does not say (false with the fault).
  const RecordDefaults* record = nullptr;
  const FieldList* fields = nullptr;
  TailLayout tail{};
  void (*afterRead)(int16_t version, char* record) = nullptr;
  bool (*rules)(const char* record, SIZE_T bytes, RangeFault* fault) = nullptr;

  // The named parameters: the global group of the input and output blocks,
  // then the type's own keys.
  const RemoteKeyList* keyGroup = nullptr;
  const RemoteKeyList* keys = nullptr;

  // The block dialog: the template and its procedure (null: the type has
  // no dialog).
  const char* dialog = nullptr;
  DialogProc dialogProc = nullptr;

  // The board program. How the block's output pipes stand to its input.
  OutputPipes outputs = OutputPipes::Own;
  // The block's section: the category it runs in (an input counts one
  // input entry, a processing block one processing line), or a function
  // that decides and counts from the record.
  TDapCategory category = eDapCatProc;
  void (*classify)(TDapBlockEntry& b, void* record) = nullptr;
  // What the block makes of a pipe into it (its word size, its name, the
  // suffix of its declaration; declare false: the pipe is not declared) and
  // of a pipe out of it.
  void (*consumes)(TDapPipe& p, void* record, bool& declare, std::string& suffix) = nullptr;
  ProducedPipe (*produces)(const void* record) = nullptr;
  // The block's variables and vectors, and its commands in the processing
  // section.
  void (*declares)(LONG index, const TDapBlockEntry& b, void* record) = nullptr;
  void (*commands)(LONG index, const TDapBlockEntry& b, void* record) = nullptr;
};

// The row of the type; null for a type outside the catalogue.
const TDapTypeRow* TypeRow(LONG type);
// The type's name in the block catalogue ("A/D-Kanal"); empty for an unknown type.
const char* BlockTypeName(LONG type);

}  // namespace dap
