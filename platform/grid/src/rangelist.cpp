// Row and column lists, the selection's range list and the parameter
// object of a grid.

#include <winplat/gxgrid.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// CRowColArray

void CRowColArray::RemoveAt(INT_PTR i, INT_PTR count) {
  // An index outside the list is ignored, while a count that is too large is cut off: with 5
  // entries, removing 10 from index 3 removes the last 2.
  if (i < 0 || count <= 0 || i >= GetSize()) return;
  INT_PTR end = std::min(GetSize(), i + count);
  m_items.erase(m_items.begin() + i, m_items.begin() + end);
}

void CRowColArray::InsertAt(INT_PTR i, ROWCOL v, INT_PTR count) {
  if (count <= 0) return;
  // A negative index inserts at the front. One beyond the end first fills the gap with zeros: with
  // 2 entries, inserting at 5 leaves entries 2 to 4 as 0.
  if (i < 0) i = 0;
  if (i > GetSize()) m_items.resize(static_cast<size_t>(i));
  m_items.insert(m_items.begin() + i, static_cast<size_t>(count), v);
}

// ---------------------------------------------------------------------------
// CGXRangeList: a position is the address of its range.

namespace {

// The list stores pointers, so a range keeps its address, and its position, when others are added
// or removed.
POSITION PositionOf(CGXRange* r) { return reinterpret_cast<POSITION>(r); }

}  // namespace

CGXRangeList::CGXRangeList(const CGXRangeList& other) : CObject() { *this = other; }

CGXRangeList& CGXRangeList::operator=(const CGXRangeList& other) {
  if (this == &other) return *this;
  // The old ranges are deleted and the others copied one by one, so pointers and positions taken
  // from this list before are no longer valid, and those of the source do not work here.
  m_ranges.clear();
  for (const auto& r : other.m_ranges) m_ranges.push_back(std::make_unique<CGXRange>(*r));
  return *this;
}

CGXRangeList::~CGXRangeList() = default;

POSITION CGXRangeList::AddTail(CGXRange* range) {
  if (range == nullptr) return nullptr;
  // The list takes ownership: the range must come from new and must not belong to another owner. A
  // null pointer is refused above.
  m_ranges.emplace_back(range);
  return PositionOf(range);
}

POSITION CGXRangeList::AddHead(CGXRange* range) {
  if (range == nullptr) return nullptr;
  m_ranges.emplace(m_ranges.begin(), range);
  return PositionOf(range);
}

CGXRange* CGXRangeList::GetHead() const { return m_ranges.empty() ? nullptr : m_ranges.front().get(); }
CGXRange* CGXRangeList::GetTail() const { return m_ranges.empty() ? nullptr : m_ranges.back().get(); }
POSITION CGXRangeList::GetHeadPosition() const { return m_ranges.empty() ? nullptr : PositionOf(GetHead()); }
POSITION CGXRangeList::GetTailPosition() const { return m_ranges.empty() ? nullptr : PositionOf(GetTail()); }

// The position is looked up and not simply cast back, so one whose range has been removed gives
// nullptr instead of a dangling pointer.
CGXRange* CGXRangeList::GetAt(POSITION pos) const {
  for (const auto& r : m_ranges) {
    if (PositionOf(r.get()) == pos) return r.get();
  }
  return nullptr;
}

// Returns the range at pos and moves pos on, to null after the last one. An unknown position also
// ends the walk, with nullptr.
CGXRange* CGXRangeList::GetNext(POSITION& pos) const {
  for (size_t i = 0; i < m_ranges.size(); ++i) {
    if (PositionOf(m_ranges[i].get()) == pos) {
      pos = i + 1 < m_ranges.size() ? PositionOf(m_ranges[i + 1].get()) : nullptr;
      return m_ranges[i].get();
    }
  }
  pos = nullptr;
  return nullptr;
}

CGXRange* CGXRangeList::GetPrev(POSITION& pos) const {
  for (size_t i = 0; i < m_ranges.size(); ++i) {
    if (PositionOf(m_ranges[i].get()) == pos) {
      pos = i > 0 ? PositionOf(m_ranges[i - 1].get()) : nullptr;
      return m_ranges[i].get();
    }
  }
  pos = nullptr;
  return nullptr;
}

// Deletes the range as well; an unknown position changes nothing.
void CGXRangeList::RemoveAt(POSITION pos) {
  m_ranges.erase(std::remove_if(m_ranges.begin(), m_ranges.end(),
                                [pos](const std::unique_ptr<CGXRange>& r) { return PositionOf(r.get()) == pos; }),
                 m_ranges.end());
}

void CGXRangeList::DeleteTail() {
  if (!m_ranges.empty()) m_ranges.pop_back();
}

void CGXRangeList::DeleteAll() { m_ranges.clear(); }

BOOL CGXRangeList::IsAnyCellFromRow(ROWCOL row) const {
  for (const auto& r : m_ranges) {
    if (!r->IsValid()) continue;
    // A column range or the table reaches every row, so the row bounds are compared only for the
    // other kinds.
    if (r->IsCols() || r->IsTable() || (row >= r->top && row <= r->bottom)) return TRUE;
  }
  return FALSE;
}

BOOL CGXRangeList::IsAnyCellFromCol(ROWCOL col) const {
  for (const auto& r : m_ranges) {
    if (!r->IsValid()) continue;
    if (r->IsRows() || r->IsTable() || (col >= r->left && col <= r->right)) return TRUE;
  }
  return FALSE;
}

BOOL CGXRangeList::IsCellInList(ROWCOL row, ROWCOL col) const {
  for (const auto& r : m_ranges) {
    if (r->IsCellInRange(row, col)) return TRUE;
  }
  return FALSE;
}

// Returns copies, so the caller may change the list while going through them.
std::vector<CGXRange> CGXRangeList::Ranges() const {
  std::vector<CGXRange> out;
  for (const auto& r : m_ranges) out.push_back(*r);
  return out;
}

// ---------------------------------------------------------------------------
// CGXGridParam

CGXGridParam::CGXGridParam() : m_properties(new CGXProperties()) {}

CGXGridParam::~CGXGridParam() {
  if (m_ownProperties) delete m_properties;
}

void CGXGridParam::SetProperties(CGXProperties* properties, BOOL mustDelete) {
  // For the object already held only the ownership changes; deleting it here would leave the
  // pointer dangling.
  if (properties == m_properties) {
    m_ownProperties = mustDelete;
    return;
  }
  // The previous object is deleted only if owned. One set with mustDelete FALSE stays with the
  // caller and has to outlive its use here.
  if (m_ownProperties) delete m_properties;
  m_properties = properties;
  m_ownProperties = mustDelete;
}
