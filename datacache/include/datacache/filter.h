// Filters of an entity: a flat list of tokens (conditions on attribute
// values, AND, OR, NOT, brackets) compiled into a tree for one entity.
// While the root's filter switch is 1 an entity counts and lists only the
// instances for which its filter yields 1.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "datacache/dctext.h"
#include "datacache/elementtypes.h"

class ToEntityDa;
class ToInstDa;

// Codes of the filter operations.
constexpr int32_t kDcFilterNoCondition = 151;
constexpr int32_t kDcFilterNull = 152;
constexpr int32_t kDcFilterBracket = 154;
constexpr int32_t kDcFilterUnbalanced = 155;
constexpr int32_t kDcFilterSyntax = 156;
constexpr int32_t kDcFilterKind = 157;
constexpr int32_t kDcFilterNoValues = 158;

// Token kinds.
enum : int32_t { kFilterCondition = 0, kFilterAnd = 1, kFilterOr = 2, kFilterNot = 3, kFilterOpen = 4, kFilterClose = 5 };

// Condition operators.
enum : int32_t {
  kOpEqual = 0, kOpNotEqual = 1, kOpLess = 2, kOpLessEqual = 3, kOpGreater = 4, kOpGreaterEqual = 5,
  kOpIn = 6, kOpNotIn = 7, kOpContains = 8, kOpNotContains = 9, kOpLike = 10, kOpNotLike = 11
};

// The operand values of a condition: one element type, a count, the values.
class ToValueListDa {
 public:
  ToValueListDa() = default;
  // Copies count values of the type; a type outside 1 to 9 gives an empty list.
  ToValueListDa(int32_t type, int32_t count, const void* data);
  int32_t TypeGet() const { return m_type; }
  int32_t CountGet() const { return m_count; }
  const void* DataGet() const;
  // Lower-cases the texts of a text list.
  void TextsLower();

 private:
  int32_t m_type = 0;
  int32_t m_count = 0;
  std::variant<std::monostate, std::vector<uint8_t>, std::vector<int16_t>, std::vector<int32_t>, std::vector<int64_t>,
               std::vector<float>, std::vector<double>, std::vector<DataCache::ToTimeDa>, std::vector<DcText>,
               std::vector<ToInstDa*>>
      m_values;
};

// One condition, and at once one element of an attribute path through
// references ("owner.name").
class ToFilterConditionDa {
 public:
  ToFilterConditionDa() = default;
  ToFilterConditionDa(const ToFilterConditionDa& other);
  ToFilterConditionDa& operator=(const ToFilterConditionDa& other);
  ~ToFilterConditionDa();

  // 0, or 81 when the values cannot be copied.
  int32_t ConditionSet(const DcText& path, int32_t op, int32_t type, const void* values, int32_t count);
  // 0; 158 without values (the outputs are then empty and 0).
  int32_t ConditionGet(DcText* path, int32_t* op, int32_t* type, const void** values, int32_t* count) const;
  DcText PathTextGet() const;
  void CaseSensitiveSet(int32_t flag);
  void WildcardsSet(char oneChar, char manyChars, char escape);
  int32_t CaseSensitiveGet() const { return caseSensitive; }
  void WildcardsGet(char* oneChar, char* manyChars, char* escape) const {
    *oneChar = wildcardOneChar;
    *manyChars = wildcardManyChars;
    *escape = wildcardEscape;
  }
  const ToValueListDa* ValuesGet() const;
  int32_t HasNext() const { return next ? 1 : 0; }
  const ToFilterConditionDa* NextGet() const { return next.get(); }
  const DcText& AttributeNameGet() const { return attributeName; }
  int32_t OperatorGet() const { return op; }
  const ToValueListDa* OwnValuesGet() const { return values.get(); }

  // Compilation: the path split at its points, then resolved on an entity.
  int32_t Split();
  int32_t Resolve(ToEntityDa* entity, bool rootEntity);

 private:
  std::unique_ptr<ToFilterConditionDa> next;
  int32_t caseSensitive = 0;
  char wildcardOneChar = '?';
  char wildcardManyChars = '*';
  char wildcardEscape = '\\';
  DcText attributeName;
  int32_t op = 0;
  std::unique_ptr<ToValueListDa> values;
};

// One token and, after compilation, one node of the tree.
class ToFilterElementDa {
 public:
  explicit ToFilterElementDa(int32_t kind) : kind(kind) {}
  explicit ToFilterElementDa(const ToFilterConditionDa& c)
      : kind(kFilterCondition), condition(std::make_unique<ToFilterConditionDa>(c)) {}
  int32_t LeftSet(ToFilterElementDa* e);
  int32_t RightSet(ToFilterElementDa* e);
  int32_t Evaluate(ToInstDa* instance, int32_t* error) const;

  int32_t negated = 0;
  int32_t kind;
  std::unique_ptr<ToFilterConditionDa> condition;
  ToFilterElementDa* left = nullptr;
  ToFilterElementDa* right = nullptr;
};

class ToFilterDa {
 public:
  ToFilterDa() = default;
  ToFilterDa(const ToFilterDa& other);
  ToFilterDa& operator=(const ToFilterDa& other);
  ~ToFilterDa() = default;

  void Clear();
  int32_t AddToken(int32_t kind);
  int32_t AddCondition(const ToFilterConditionDa& condition);
  int32_t TokenCount() const { return static_cast<int32_t>(tokens.size()); }
  int32_t TokenGet(int32_t n, int32_t* kind, const ToFilterConditionDa** condition) const;
  int32_t ConditionGet(int32_t n, const ToFilterConditionDa** condition) const;
  int32_t Compile(ToEntityDa* target);
  int32_t Evaluate(ToInstDa* instance, int32_t* error) const;
  int32_t IsCompiled() const { return entity != nullptr ? 1 : 0; }
  int32_t HasReferencePath() const { return hasReferencePath; }
  ToEntityDa* EntityGet() const { return entity; }
  // The flag byte: 1 (the default) when a driver's answer to the filter is
  // tested here once more, 0 when the driver's answer is taken as it is.
  uint8_t FlagGet() const { return flag; }
  void FlagSet(uint8_t value) { flag = value; }

 private:
  int32_t Expression(size_t& pos, ToFilterElementDa** node);
  int32_t Primary(size_t& pos, ToFilterElementDa** node);

  ToEntityDa* entity = nullptr;
  ToFilterElementDa* root = nullptr;
  int32_t conditionCount = 0;
  int32_t bracketDepth = 0;
  int32_t hasReferencePath = 0;
  uint8_t flag = 1;
  std::vector<std::unique_ptr<ToFilterElementDa>> tokens;
};

class ToDataBaseDa;
// Builds the filter model in a root (normally a new one): the schema of
// the file at path, or "FILTER11" for an empty path. 0, 80 (not a STEP
// file), 81, or the code of an attribute creation.
int32_t FilterModelBuild(ToDataBaseDa* root, const DcText& path);

// 1 when the 8-bit text matches the whole pattern: oneChar matches one
// character, manyChars any run, escape makes the next pattern character
// literal. Time is linear in the text for patterns with one star and at
// most text × pattern otherwise.
int32_t WildcardMatch(const char* text, const char* pattern, char oneChar, char manyChars, char escape);
