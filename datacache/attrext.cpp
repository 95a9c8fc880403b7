/*
 * Keeps a list of named text items and finds them by name or by position. Positions count from 1,
 * and setting an existing name replaces the item in place, so other positions stay put. The
 * position getters go through At, whose null result they turn into an empty text or 0.
 */
#include "datacache/attrext.h"

int32_t ToAttrExtensionDa::ItemSet(const DcText& name, const DcText& text) {
  // The new item is made in full before it takes a slot, so a failed
  // allocation leaves the list as it was.
  auto item = std::make_unique<ToNamedValueDa>(name);
  item->SetString(text);
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i]->NameGet() == name) {
      m_items[i] = std::move(item);
      return static_cast<int32_t>(i + 1);
    }
  }
  if (static_cast<int32_t>(m_items.size()) >= m_capacity) {
    // Capacity grows by 20, so a full list of 20 goes to 40. The counter is raised after reserve,
    // which can throw, so both stay in step.
    m_items.reserve(static_cast<size_t>(m_capacity) + 20);
    m_capacity += 20;
  }
  m_items.push_back(std::move(item));
  return static_cast<int32_t>(m_items.size());
}

int32_t ToAttrExtensionDa::ItemTextGet(const DcText& name, DcText& text) const {
  for (const auto& item : m_items) {
    if (item->NameGet() == name) {
      text = item->GetString();
      return kDcOk;
    }
  }
  return kDcNoFormat;
}

const ToNamedValueDa* ToAttrExtensionDa::At(int32_t position) const {
  if (position < 1 || position > ItemCountGet()) return nullptr;
  return m_items[static_cast<size_t>(position - 1)].get();
}

DcText ToAttrExtensionDa::ItemNameGet(int32_t position) const {
  const ToNamedValueDa* item = At(position);
  return item ? item->NameGet() : DcText();
}

DcText ToAttrExtensionDa::ItemTextAt(int32_t position) const {
  const ToNamedValueDa* item = At(position);
  return item ? item->GetString() : DcText();
}

int32_t ToAttrExtensionDa::ItemTypeGet(int32_t position) const {
  const ToNamedValueDa* item = At(position);
  return item ? item->TypeGet() : 0;
}

// Items are merged by name through ItemSet, in the other list's order.
int32_t ToAttrExtensionDa::CopyFrom(const ToAttrExtensionDa* other) {
  if (other == nullptr) return kDcNoFormat;
  if (other == this) return kDcOk;
  m_sideText = other->m_sideText;
  m_mainText = other->m_mainText;
  for (int32_t i = 1; i <= other->ItemCountGet(); ++i) ItemSet(other->ItemNameGet(i), other->ItemTextAt(i));
  return kDcOk;
}
