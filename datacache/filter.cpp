/*
 * Turns a list of filter tokens into a tree and tests instances against it. Tokens and conditions
 * are added first; Compile then splits dotted paths, resolves them against an entity and links the
 * tokens into a tree, and Evaluate walks that tree for one instance. The filter owns the tokens,
 * while the tree's links are plain pointers to them, so they are valid only as long as the token
 * list is. WildcardMatch is a separate text comparison that relies on none of this state.
 */
#include "datacache/filter.h"

#include <new>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

// TcDispatch picks the C++ type for the element type, and the values are copied into a vector of
// it. Null data gives that many default values, and a negative count gives an empty list. If the
// dispatch reports failure, type and count are not set.
ToValueListDa::ToValueListDa(int32_t type, int32_t count, const void* data) {
  if (count < 0) count = 0;
  bool made = TcDispatch(type, false, [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* in = static_cast<const T*>(data);
    std::vector<T> v;
    if (in != nullptr) v.assign(in, in + count);
    else v.resize(static_cast<size_t>(count));
    m_values = std::move(v);
    return true;
  });
  if (made) {
    m_type = type;
    m_count = count;
  }
}

const void* ToValueListDa::DataGet() const {
  return std::visit(
      [](const auto& v) -> const void* {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) return nullptr;
        else return v.data();
      },
      m_values);
}

void ToValueListDa::TextsLower() {
  if (auto* texts = std::get_if<std::vector<DcText>>(&m_values)) {
    for (DcText& t : *texts) t = DcLower(t);
  }
}

ToFilterConditionDa::ToFilterConditionDa(const ToFilterConditionDa& other) { *this = other; }

// The values and the rest of the path are copied in depth, so the two conditions share nothing.
// The copy of the next link runs through this same operator.
ToFilterConditionDa& ToFilterConditionDa::operator=(const ToFilterConditionDa& other) {
  if (this == &other) return *this;
  caseSensitive = other.caseSensitive;
  wildcardOneChar = other.wildcardOneChar;
  wildcardManyChars = other.wildcardManyChars;
  wildcardEscape = other.wildcardEscape;
  attributeName = other.attributeName;
  op = other.op;
  values = other.values ? std::make_unique<ToValueListDa>(*other.values) : nullptr;
  next = other.next ? std::make_unique<ToFilterConditionDa>(*other.next) : nullptr;
  return *this;
}

ToFilterConditionDa::~ToFilterConditionDa() = default;

int32_t ToFilterConditionDa::ConditionSet(const DcText& path, int32_t op_, int32_t type, const void* data,
                                          int32_t count) {
  try {
    // The new values are built before anything is changed, so running out of memory here leaves
    // the old condition intact. An earlier split is dropped at the end, as the new path may have
    // dots again.
    auto made = std::make_unique<ToValueListDa>(type, count, data);
    attributeName = path;
    op = op_;
    values = std::move(made);
    next.reset();
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  return kDcOk;
}

int32_t ToFilterConditionDa::ConditionGet(DcText* path, int32_t* op_, int32_t* type, const void** data,
                                          int32_t* count) const {
  const ToValueListDa* v = ValuesGet();
  *path = PathTextGet();
  *op_ = op;
  if (v == nullptr || v->TypeGet() == 0) {
    *type = 0;
    *data = nullptr;
    *count = 0;
    return kDcFilterNoValues;
  }
  *type = v->TypeGet();
  *data = v->DataGet();
  *count = v->CountGet();
  return kDcOk;
}

// This undoes Split for callers: the links "owner" and "name" are shown as "owner.name".
DcText ToFilterConditionDa::PathTextGet() const {
  DcText text = attributeName;
  for (const ToFilterConditionDa* c = next.get(); c != nullptr; c = c->next.get()) text += u"." + c->attributeName;
  return text;
}

void ToFilterConditionDa::CaseSensitiveSet(int32_t flag) {
  // The setting goes to the whole chain because, after a split, the values sit in the last link
  // and not in the one the caller holds.
  for (ToFilterConditionDa* c = this; c != nullptr; c = c->next.get()) c->caseSensitive = flag;
}

void ToFilterConditionDa::WildcardsSet(char oneChar, char manyChars, char escape) {
  for (ToFilterConditionDa* c = this; c != nullptr; c = c->next.get()) {
    c->wildcardOneChar = oneChar;
    c->wildcardManyChars = manyChars;
    c->wildcardEscape = escape;
  }
}

const ToValueListDa* ToFilterConditionDa::ValuesGet() const {
  // After a split the values belong to the last attribute of the path, so they are looked up
  // there.
  const ToFilterConditionDa* c = this;
  while (c->next) c = c->next.get();
  return c->values.get();
}

// Each call cuts off the first name and leaves the rest to the next link: "a.b.c" becomes "a" and
// "b.c", then "b" and "c". A condition already split has no dot left in its first name and returns
// at once, so compiling again does no harm.
int32_t ToFilterConditionDa::Split() {
  size_t point = attributeName.find(u'.');
  if (point == DcText::npos) return kDcOk;
  try {
    auto rest = std::make_unique<ToFilterConditionDa>();
    rest->attributeName = attributeName.substr(point + 1);
    rest->caseSensitive = caseSensitive;
    rest->op = op;
    rest->wildcardOneChar = wildcardOneChar;
    rest->wildcardManyChars = wildcardManyChars;
    rest->wildcardEscape = wildcardEscape;
    // The allocation and the copy of the name come before these moves, so if memory runs out the
    // condition still has its values.
    rest->values = std::move(values);
    rest->next = std::move(next);
    attributeName.resize(point);
    next = std::move(rest);
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  return next->Split();
}

int32_t ToFilterConditionDa::Resolve(ToEntityDa* entity, bool rootEntity) {
  ToDataBaseDa* db = entity->DataBaseGet();
  if (db->CaseSensitiveGet() == 0) attributeName = DcLower(attributeName);
  int32_t n = entity->AttributeIndexGet(attributeName);
  if (n == 0) {
    if (rootEntity) return kDcNoAttribute;
    // Reached through a reference: the attribute may be a subtype's.
    for (int32_t k = 1; k <= entity->SubtypeCount(); ++k) {
      // The first subtype that can resolve the condition ends the search. The first name of a path
      // gets no such search and must belong to the root entity itself.
      if (Resolve(entity->SubtypeGet(k), false) == kDcOk) return kDcOk;
    }
    return kDcNoAttribute;
  }
  if (next) {
    if (entity->AttributeTypeGet(n) != eTcRef) return kDcBadSlot;
    // A reference may allow several entities, and it is enough that one of them has the rest of
    // the path.
    for (ToEntityDa* target : entity->ReferencedEntitiesGet(n)) {
      if (next->Resolve(target, false) == kDcOk) return kDcOk;
    }
    return kDcNoAttribute;
  }
  // This is reached in the last link, which holds the values. They are lowered once here instead
  // of at each test.
  if (caseSensitive == 0 && values) values->TextsLower();
  return kDcOk;
}

// Only AND and OR have sides. Other kinds refuse the link and return 0. The pointer does not take
// ownership.
int32_t ToFilterElementDa::LeftSet(ToFilterElementDa* e) {
  if (kind != kFilterAnd && kind != kFilterOr) return 0;
  left = e;
  return 1;
}

int32_t ToFilterElementDa::RightSet(ToFilterElementDa* e) {
  if (kind != kFilterAnd && kind != kFilterOr) return 0;
  right = e;
  return 1;
}

// The error must be kDcOk on entry, which ToFilterDa::Evaluate sees to. The right side is skipped
// when the left one already decides, and an error gives 0 before the negation, so NOT can't turn a
// failure into a match.
int32_t ToFilterElementDa::Evaluate(ToInstDa* instance, int32_t* error) const {
  int32_t result = 0;
  if (kind == kFilterCondition) {
    result = instance->ConditionTest(condition.get(), error);
  } else if (kind == kFilterAnd) {
    result = left->Evaluate(instance, error);
    if (*error == kDcOk && result == 1) result = right->Evaluate(instance, error);
  } else if (kind == kFilterOr) {
    result = left->Evaluate(instance, error);
    if (*error == kDcOk && result == 0) result = right->Evaluate(instance, error);
  }
  if (*error != kDcOk) return 0;
  return negated != 0 ? 1 - result : result;
}

ToFilterDa::ToFilterDa(const ToFilterDa& other) { *this = other; }

ToFilterDa& ToFilterDa::operator=(const ToFilterDa& other) {
  if (this == &other) return *this;
  Clear();
  // The tree is not copied, since its pointers lead to the other filter's tokens. Fresh tokens are
  // made and then compiled for the same entity.
  for (const auto& t : other.tokens) {
    tokens.push_back(t->kind == kFilterCondition ? std::make_unique<ToFilterElementDa>(*t->condition)
                                                 : std::make_unique<ToFilterElementDa>(t->kind));
  }
  conditionCount = other.conditionCount;
  bracketDepth = other.bracketDepth;
  flag = other.flag;
  if (other.entity != nullptr) Compile(other.entity);
  return *this;
}

void ToFilterDa::Clear() {
  tokens.clear();
  entity = nullptr;
  root = nullptr;
  conditionCount = bracketDepth = hasReferencePath = 0;
}

int32_t ToFilterDa::AddToken(int32_t kind) {
  // A condition needs its data with it, so it has to come in through AddCondition, which also
  // keeps the condition count right.
  if (kind == kFilterCondition) return kDcFilterNoCondition;
  if (kind < 0 || kind > kFilterClose) return kDcFilterKind;
  if (kind == kFilterOpen) ++bracketDepth;
  if (kind == kFilterClose && --bracketDepth < 0) return kDcFilterBracket;
  try {
    tokens.push_back(std::make_unique<ToFilterElementDa>(kind));
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  return kDcOk;
}

int32_t ToFilterDa::AddCondition(const ToFilterConditionDa& condition) {
  try {
    tokens.push_back(std::make_unique<ToFilterElementDa>(condition));
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  ++conditionCount;
  return kDcOk;
}

int32_t ToFilterDa::TokenGet(int32_t n, int32_t* kind, const ToFilterConditionDa** condition) const {
  if (n < 1 || n > TokenCount()) return kDcRange;
  const ToFilterElementDa& t = *tokens[static_cast<size_t>(n - 1)];
  *kind = t.kind;
  *condition = t.kind == kFilterCondition ? t.condition.get() : nullptr;
  return kDcOk;
}

int32_t ToFilterDa::ConditionGet(int32_t n, const ToFilterConditionDa** condition) const {
  if (n < 1 || n > conditionCount) return kDcRange;
  int32_t seen = 0;
  for (const auto& t : tokens) {
    // n counts conditions from 1 and passes over operators and brackets. In the tokens NOT a AND
    // b, condition 2 is b, although it is token 4.
    if (t->kind == kFilterCondition && ++seen == n) {
      *condition = t->condition.get();
      return kDcOk;
    }
  }
  return kDcRange;
}

int32_t ToFilterDa::Primary(size_t& pos, ToFilterElementDa** node) {
  if (pos >= tokens.size()) return kDcFilterSyntax;
  ToFilterElementDa* t = tokens[pos].get();
  switch (t->kind) {
    case kFilterCondition:
      ++pos;
      *node = t;
      return kDcOk;
    case kFilterNot: {
      ++pos;
      if (int32_t rc = Primary(pos, node); rc != kDcOk) return rc;
      (*node)->negated = 1 - (*node)->negated;
      return kDcOk;
    }
    case kFilterOpen: {
      ++pos;
      if (int32_t rc = Expression(pos, node); rc != kDcOk) return rc;
      if (pos >= tokens.size() || tokens[pos]->kind != kFilterClose) return kDcFilterSyntax;
      ++pos;
      return kDcOk;
    }
    default: return kDcFilterSyntax;
  }
}

int32_t ToFilterDa::Expression(size_t& pos, ToFilterElementDa** node) {
  // No precedence between AND and OR; the right side binds: a AND b OR c
  // is a AND (b OR c). Iterative over the operators, so long token lists
  // need no deep recursion.
  ToFilterElementDa* first = nullptr;
  if (int32_t rc = Primary(pos, &first); rc != kDcOk) return rc;
  *node = first;
  ToFilterElementDa* open = nullptr;  // the last operator, waiting for its right side
  ToFilterElementDa* operand = first;
  while (pos < tokens.size() && (tokens[pos]->kind == kFilterAnd || tokens[pos]->kind == kFilterOr)) {
    ToFilterElementDa* op = tokens[pos++].get();
    // For a AND b OR c, AND takes a as its left side and becomes the root, then OR takes b and
    // becomes the right side of AND. After the loop, c goes to the right of OR.
    op->LeftSet(operand);
    if (open != nullptr) open->RightSet(op);
    else *node = op;
    open = op;
    if (int32_t rc = Primary(pos, &operand); rc != kDcOk) return rc;
  }
  if (open != nullptr) open->RightSet(operand);
  return kDcOk;
}

int32_t ToFilterDa::Compile(ToEntityDa* target) {
  if (target == nullptr) return kDcNoEntity;
  if (bracketDepth != 0) return kDcFilterUnbalanced;
  entity = nullptr;
  root = nullptr;
  hasReferencePath = 0;
  for (auto& t : tokens) {
    // Results of an earlier compile are cleared, because Primary flips the negation and a second
    // compile would otherwise undo the first.
    t->negated = 0;
    t->left = t->right = nullptr;
    if (t->kind != kFilterCondition) continue;
    if (int32_t rc = t->condition->Split(); rc != kDcOk) return rc;
    if (int32_t rc = t->condition->Resolve(target, true); rc != kDcOk) return rc;
    hasReferencePath |= t->condition->HasNext();
  }
  size_t pos = 0;
  if (int32_t rc = Expression(pos, &root); rc != kDcOk) return rc;
  // Tokens left over, as in two conditions without an operator between them, make the filter
  // invalid.
  if (pos != tokens.size()) return kDcFilterSyntax;
  // The entity is set last. Evaluate refuses a filter without one, so a compile that failed
  // halfway can't be run.
  entity = target;
  return kDcOk;
}

int32_t ToFilterDa::Evaluate(ToInstDa* instance, int32_t* error) const {
  *error = kDcOk;
  if (instance == nullptr) {
    *error = kDcMissing;
    return 0;
  }
  // The instance must be of exactly the compiled entity; one of a subtype is refused with an
  // error, not treated as a mismatch.
  if (entity == nullptr || instance->EntityGet() != entity || root == nullptr) {
    *error = kDcNoEntity;
    return 0;
  }
  return root->Evaluate(instance, error);
}

// Returns 1 if the pattern covers the whole text. For "abc" and "a%c", with % for many characters,
// the star first stands for nothing, c fails against b, the star then takes b and c matches.
// Letters are compared exactly, so ignoring case needs both sides lowered beforehand.
int32_t WildcardMatch(const char* text, const char* pattern, char oneChar, char manyChars, char escape) {
  // The usual star backtracking: on a mismatch the pattern goes back to
  // just after the last star and the text one character further than the
  // last try, which gives the results of trying every split.
  size_t i = 0, j = 0;
  size_t starI = static_cast<size_t>(-1), starJ = 0;
  const size_t pn = std::char_traits<char>::length(pattern);
  while (text[j] != '\0') {
    if (i < pn && pattern[i] == manyChars) {
      if (i + 1 == pn) return 1;
      starI = i++;
      starJ = j;
      continue;
    }
    // An escape makes the next pattern character literal. If that one differs, or the escape ends
    // the pattern, it counts as a mismatch and goes to the backtracking below.
    if (i < pn && pattern[i] == escape) {
      if (i + 1 < pn && pattern[i + 1] == text[j]) {
        i += 2;
        ++j;
        continue;
      }
    } else if (i < pn && (pattern[i] == oneChar || pattern[i] == text[j])) {
      ++i;
      ++j;
      continue;
    }
    if (starI == static_cast<size_t>(-1)) return 0;
    i = starI + 1;
    j = ++starJ;
  }
  while (i < pn && pattern[i] == manyChars) ++i;
  // The text is used up here. Stars left at the end match nothing and are skipped, but other
  // leftover characters mean no match.
  return i == pn ? 1 : 0;
}
