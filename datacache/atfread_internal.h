// The state of one ATF read, shared by the parser and the value store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "atfscan.h"
#include "datacache/atffile.h"
#include "datacache/dctext.h"
#include "datacache/odsmodel.h"

class ToChaRefDa;
class ToDataBaseDa;
class ToEntityDa;
class ToInstDa;

namespace atf {

struct ComponentFile {
  std::string path;  // in the ATF file's folder
  DcText component;
  // True when the declared file exists; ComponentBytes clears it again if reading fails, so later
  // lookups pass over the entry.
  bool valid = false;
  bool loaded = false;
  std::string bytes;
};

struct ComponentParams {
  int32_t type = 0;
  int64_t length = 0;
  int64_t iniOffset = 0;
  int64_t blockSize = 0;
  int64_t valPerBlock = 0;
  // Byte offsets inside one block, one for each value; ComponentValue rejects the set unless it
  // holds exactly valPerBlock entries.
  std::vector<int64_t> offsets;
};

// A reference by id whose target may not have been read yet. The pair of entityPosition and id is
// looked up in ReadState::ids at the end; position is the 1-based place in the attribute's array.
struct DeferredRef {
  ToInstDa* instance;
  int32_t attribute;
  int32_t position;
  int32_t entityPosition;
  int64_t id;
  int32_t line;
};

// The attribute whose values are being read.
struct ValueState {
  DcText fileName;
  std::string model;
  // 0 when the entity has no attribute of this name; accessor then stays null until a holder is
  // made.
  int32_t index = 0;
  int32_t type = 0;
  bool id = false;
  bool localColumn = false;
  bool unknown = false;
  // Position of the last value taken, counted from 1, including values that could not be stored.
  int32_t count = 0;
  int32_t capacity = 0;
  ToChaRefDa* accessor = nullptr;
  ToInstDa* holder = nullptr;
  ToEntityDa* refTarget = nullptr;
};

struct ReadState {
  ToDataBaseDa* db = nullptr;
  std::string folder;
  FILE* log = nullptr;
  std::string version;
  bool v13 = false;
  std::unique_ptr<ToAsamModelDa> model;
  int32_t entitiesAtStart = 0;
  ToAtfDiagDa diag;
  std::vector<std::pair<DcText, DcText>> renames;        // upper-case old name, new name
  std::vector<std::pair<DcText, DcText>> deferredBases;  // application name, base name
  ToEntityDa* element = nullptr;
  DcText elementName;
  DcText elementBase;
  std::unordered_map<ToEntityDa*, DcText> idAttributes;
  // Keyed by entity position and id, the id cut to 32 bits. A repeated key replaces the earlier
  // instance.
  std::map<std::pair<int32_t, int32_t>, ToInstDa*> ids;
  std::vector<DeferredRef> deferred;
  std::unordered_map<std::u16string, ToEntityDa*> entityByAlias;
  bool modelDone = false;
  ToInstDa* instance = nullptr;
  ToEntityDa* instanceEntity = nullptr;
  int32_t instancePosition = 0;
  ValueState value;
  int32_t holderCounter = 0;
  std::vector<ComponentFile> files;

  void Log(const std::string& text) const {
    if (log != nullptr) {
      std::fputs(text.c_str(), log);
      // Flushed with each text, so the log is complete up to the last message even if the process
      // stops.
      std::fflush(log);
    }
  }
  // Counts every problem but keeps only the first text and its line in diag; later ones reach the
  // log alone.
  void NonFatal(const std::string& text, int32_t line) {
    Log(text);
    ++diag.nonFatal;
    if (diag.message.empty()) {
      diag.line = line;
      diag.message = text;
    }
  }
};

// Values, components and references (atfvalues.cpp).
void ValueStore(ReadState& s, const Token& t);
void DataTypeValue(ReadState& s, const std::string& name);
void RefTypeValue(ReadState& s, const std::string& name);
void ComponentValue(ReadState& s, const ComponentParams& c, const DcText& component, int32_t line);
void AttributeValueBegin(ReadState& s, const DcText& fileName);
void AttributeValueEnd(ReadState& s, bool empty);
void FileDeclare(ReadState& s, const DcText& component, const std::string& name, int32_t line);
int32_t ReferencesResolve(ReadState& s);

DcText Upper(const DcText& t);
DcText Lower(const DcText& t);

}  // namespace atf
