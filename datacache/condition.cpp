// The test of one filter condition against one instance.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/filter.h"
#include "datacache/inst.h"

namespace {

// A three-way comparison of two values of one type; `unordered` for a NaN.
template <class T>
int Compare(const T& a, const T& b, bool* unordered) {
  // NaN compares false both ways, so without the flag it would come out as 0 and pass for equal.
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(a) || std::isnan(b)) {
      *unordered = true;
      return 0;
    }
  }
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Tests one condition on one attribute and answers 1 or 0. A failure is reported through the error
// pointer along with a 0, so a 0 means "no match" only while the error is kDcOk. It borrows all
// its pointers and lives for a single test.
class ToConditionTestDa {
 public:
  ToConditionTestDa(ToInstDa* instance, const ToFilterConditionDa* c, int32_t attr, int32_t* error)
      : m_instance(instance), m_entity(instance->EntityGet()), m_c(c), m_attr(attr), m_error(error) {}

  // Expects a positive operator; ConditionTest has already turned the negated ones into these.
  int32_t Run(int32_t op);

 private:
  template <class T>
  int32_t Compared(int32_t op, int32_t n, const T* values, const T* operands, int32_t m);
  int32_t Like(int32_t n, int32_t m);
  bool Enumerated() const { return m_entity->IsEnumeration(m_attr) != 0; }
  // Position of an enumeration text, -1 with the error set when none.
  int32_t ItemIndex(const DcText& text) {
    int32_t e = 0;
    int32_t index = m_entity->EnumerationItemIndexGet(m_attr, text, &e);
    if (e != kDcOk) *m_error = e;
    return index;
  }

  ToInstDa* m_instance;
  ToEntityDa* m_entity;
  const ToFilterConditionDa* m_c;
  int32_t m_attr;
  int32_t* m_error;
};

template <class T>
int32_t ToConditionTestDa::Compared(int32_t op, int32_t n, const T* values, const T* operands, int32_t m) {
  constexpr bool kText = std::is_same_v<T, DcText>;
  constexpr bool kRef = std::is_same_v<T, ToInstDa*>;
  bool enumerated = false;
  if constexpr (kText) enumerated = Enumerated();
  // Equality as the operator kind wants it.
  auto equal = [&](const T& a, const T& b, bool bytes) -> bool {
    if constexpr (kText) {
      // Enumeration texts match without regard to case, whatever the condition says about case.
      if (enumerated) return DcEqualNoCase(a, b);
      return a == b;
    } else if constexpr (kRef || std::is_same_v<T, DataCache::ToTimeDa>) {
      return a == b;
    } else {
      // The equality operator compares bytes, so 0.0 and -0.0 differ and a NaN equals one with the
      // same bits. Membership compares by value: there the two zeros match and a NaN matches
      // nothing.
      if (bytes) return std::memcmp(&a, &b, sizeof(T)) == 0;
      bool unordered = false;
      return Compare(a, b, &unordered) == 0 && !unordered;
    }
  };
  auto order = [&](const T& a, const T& b, bool* unordered) -> int {
    if constexpr (kText) {
      if (enumerated) {
        // Enumeration items rank by their position in the enumeration. With the items low, mid,
        // high, "low" is less than "high", although the alphabet says otherwise.
        int32_t x = ItemIndex(a), y = ItemIndex(b);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
    } else if constexpr (kRef) {
      *unordered = true;
      return 0;
    } else {
      return Compare(a, b, unordered);
    }
  };
  switch (op) {
    case kOpEqual:
      // Arrays match element by element and must be equally long; two empty ones are equal.
      if (n != m) return 0;
      for (int32_t i = 0; i < n; ++i) {
        if (!equal(values[i], operands[i], true)) return 0;
      }
      return 1;
    case kOpLess:
    case kOpLessEqual:
    case kOpGreater:
    case kOpGreaterEqual:
      if constexpr (kRef) {
        *m_error = kDcBadType;
        return 0;
      } else {
        if (n != m) return 0;
        for (int32_t i = 0; i < n; ++i) {
          bool unordered = false;
          int c = order(values[i], operands[i], &unordered);
          // The order of enumeration texts can fail on an unknown item, so the error is checked
          // before c is used.
          if (*m_error != kDcOk || unordered) return 0;
          // Each pair has to satisfy the operator. Values 1, 5 against operands 2, 4 fail "less"
          // at the second pair, though the first one holds.
          bool ok = op == kOpLess ? c < 0 : op == kOpLessEqual ? c <= 0 : op == kOpGreater ? c > 0 : c >= 0;
          if (!ok) return 0;
        }
        return 1;
      }
    case kOpIn:
    case kOpContains: {
      // "In" asks that each value be among the operands, "contains" that each operand be among the
      // values. Values 1, 2 with operands 1, 2, 3 satisfy "in" but not "contains", as 3 is
      // missing. An empty outer side satisfies either.
      const T* outer = op == kOpIn ? values : operands;
      const T* inner = op == kOpIn ? operands : values;
      int32_t no = op == kOpIn ? n : m, ni = op == kOpIn ? m : n;
      for (int32_t i = 0; i < no; ++i) {
        bool found = false;
        for (int32_t k = 0; k < ni && !found; ++k) {
          if constexpr (kText) {
            if (enumerated) {
              // Two unknown texts would both give -1 and look alike, so the error is checked
              // before the match counts.
              found = ItemIndex(outer[i]) == ItemIndex(inner[k]);
              if (*m_error != kDcOk) return 0;
              continue;
            }
          }
          found = equal(outer[i], inner[k], false);
        }
        if (!found) return 0;
      }
      return 1;
    }
    default: return 0;
  }
}

// Compares value i with pattern i, both as text, so it needs as many patterns as values and all
// pairs must match.
int32_t ToConditionTestDa::Like(int32_t n, int32_t m) {
  if (n != m) return 0;
  const ToValueListDa* operands = m_c->ValuesGet();
  std::vector<DcText> texts(static_cast<size_t>(n));
  if (n > 0) {
    if (int32_t rc = m_instance->StorageGet()->GetVal(m_attr, 1, n, texts.data(), eTcText); rc != kDcOk) {
      *m_error = rc;
      return 0;
    }
  }
  std::vector<DcText> patterns(static_cast<size_t>(m));
  // The patterns are copied because they may be lowered below, and the condition's own list must
  // stay as it is. Operands of another type are converted to text by the database.
  if (operands->TypeGet() == eTcText) {
    const DcText* p = static_cast<const DcText*>(operands->DataGet());
    patterns.assign(p, p + m);
  } else if (m > 0) {
    int32_t rc = m_instance->DataBaseGet()->ValuesConvert(patterns.data(), eTcText, operands->DataGet(),
                                                           operands->TypeGet(), m, DcText(), m_entity, m_attr);
    if (rc != kDcOk) {
      *m_error = rc;
      return 0;
    }
  }
  bool enumerated = Enumerated();
  char one = 0, many = 0, escape = 0;
  m_c->WildcardsGet(&one, &many, &escape);
  for (int32_t i = 0; i < n; ++i) {
    DcText& t = texts[static_cast<size_t>(i)];
    DcText& p = patterns[static_cast<size_t>(i)];
    // For an enumeration the whole item name has to match; wildcards have no effect.
    if (enumerated) {
      if (!DcEqualNoCase(t, p)) return 0;
      continue;
    }
    if (m_c->CaseSensitiveGet() == 0) {
      t = DcLower(t);
      p = DcLower(p);
    }
    if (WildcardMatch(DcNarrow(t).c_str(), DcNarrow(p).c_str(), one, many, escape) != 1) return 0;
  }
  return 1;
}

int32_t ToConditionTestDa::Run(int32_t op) {
  const ToValueListDa* operands = m_c->ValuesGet();
  int32_t n = m_instance->ChannelLengthGet(m_attr);
  int32_t m = operands->CountGet();
  int32_t t = operands->TypeGet();
  if (op == kOpLike) return Like(n, m);
  // A difference in length settles these operators before any value is read. "In" and "contains"
  // accept different lengths.
  if ((op == kOpEqual || (op >= kOpLess && op <= kOpGreaterEqual)) && n != m) return 0;
  if (t < eTcByte || t > eTcRef) {
    *m_error = kDcNoMemory;
    return 0;
  }
  // The operand type picks T, and the values are requested in that type too, so Compared gets two
  // arrays of one type.
  return TcDispatch(t, 0, [&](auto tag) -> int32_t {
    using T = typename decltype(tag)::type;
    std::vector<T> values;
    try {
      values.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      *m_error = kDcNoMemory;
      return 0;
    }
    if (n > 0) {
      if (int32_t rc = m_instance->StorageGet()->GetVal(m_attr, 1, n, values.data(), t); rc != kDcOk) {
        *m_error = rc;
        return 0;
      }
    }
    if constexpr (std::is_same_v<T, DcText>) {
      // Only the values are lowered, so the operands of a condition that ignores case must already
      // be in lower case. Enumerations are skipped, since their comparison ignores case anyway.
      if (m_c->CaseSensitiveGet() == 0 && !Enumerated()) {
        for (DcText& v : values) v = DcLower(v);
      }
    }
    return Compared<T>(op, n, values.data(), static_cast<const T*>(operands->DataGet()), m);
  });
}

}  // namespace

int32_t ToInstDa::ConditionTest(const ToFilterConditionDa* condition, int32_t* error) {
  *error = kDcOk;
  if (condition == nullptr) {
    *error = kDcFilterNoCondition;
    return 0;
  }
  std::string name = DcNarrow(condition->AttributeNameGet());
  int32_t attr = AttributeIndexFind(name.c_str());
  // Attribute indexes start at 1, which leaves 0 to mean "not found".
  if (attr == 0) {
    *error = kDcNoAttribute;
    return 0;
  }
  ToChaRefDa* accessor = ChannelGet(attr);
  if (accessor != nullptr && accessor->ArrayKindGet() == 2) {
    *error = kDcBadKind;
    return 0;
  }
  // A condition with a next step stands for a path: this attribute must be a reference, and the
  // remaining conditions are tested on its targets by recursion.
  if (condition->OwnValuesGet() == nullptr || condition->HasNext()) {
    // A path step: the rest of the path on each referenced instance.
    if (ElementTypeGet(attr) != eTcRef || !condition->HasNext()) {
      *error = kDcBadType;
      return 0;
    }
    int32_t n = ChannelLengthGet(attr);
    ToInstDa* chunk[100];
    // Reads the references in pieces of up to 100 to keep the buffer on the stack: 250 of them go
    // as 1 to 100, 101 to 200 and 201 to 250.
    for (int32_t start = 1; start <= n; start += 100) {
      int32_t count = n - start + 1 < 100 ? n - start + 1 : 100;
      if (int32_t rc = StorageGet()->GetVal(attr, start, count, chunk, eTcRef); rc != kDcOk) {
        *error = rc;
        return 0;
      }
      for (int32_t k = 0; k < count; ++k) {
        // One matching target is enough. Null references are skipped, and an empty array gives 0.
        if (chunk[k] != nullptr && chunk[k]->ConditionTest(condition->NextGet(), error) == 1) return 1;
      }
    }
    return 0;
  }
  int32_t op = condition->OperatorGet();
  if (op < kOpEqual || op > kOpNotLike) {
    *error = kDcFilterKind;
    return 0;
  }
  bool negated = op == kOpNotEqual || op == kOpNotIn || op == kOpNotContains || op == kOpNotLike;
  // Relies on each negated operator having the value right after its positive one, so that order
  // must be kept in the operator enumeration.
  int32_t base = negated ? op - 1 : op;
  int32_t result = ToConditionTestDa(this, condition, attr, error).Run(base);
  // Has to come before the negation, which would turn the 0 of a failed test into a match.
  if (*error != kDcOk) return 0;
  // "Not equal" therefore holds for arrays of different length, because the plain test answers 0
  // for them.
  return negated ? 1 - result : result;
}
