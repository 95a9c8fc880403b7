// The extension every attribute descriptor owns: a main text (the format of
// the attribute's values), a side text (the format note) and a list of named
// text items. It belongs to the attribute, not to one instance.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "datacache/dctext.h"
#include "datacache/namedvalue.h"

class ToAttrExtensionDa {
 public:
  ToAttrExtensionDa(const DcText& mainText, int32_t kind) : m_kind(kind), m_mainText(mainText) {}

  int32_t KindGet() const { return m_kind; }
  void MainTextSet(const DcText& text) { m_mainText = text; }
  DcText MainTextGet() const { return m_mainText; }
  void SideTextSet(const DcText& text) { m_sideText = text; }
  DcText SideTextGet() const { return m_sideText; }

  // Sets the text of the item of that name (a new one at the end); the
  // item's 1-based position.
  int32_t ItemSet(const DcText& name, const DcText& text);
  // 0 and the text of the first item of that name; 30 when none has it.
  int32_t ItemTextGet(const DcText& name, DcText& text) const;
  int32_t ItemCountGet() const { return static_cast<int32_t>(m_items.size()); }
  int32_t ItemCapacityGet() const { return m_capacity; }
  // Positions outside 1 to the count give an empty name and text and type 0.
  DcText ItemNameGet(int32_t position) const;
  DcText ItemTextAt(int32_t position) const;
  int32_t ItemTypeGet(int32_t position) const;

  // Copies both texts and sets every item of the other; 30 for null.
  int32_t CopyFrom(const ToAttrExtensionDa* other);

 private:
  const ToNamedValueDa* At(int32_t position) const;

  int32_t m_kind;
  DcText m_sideText;
  DcText m_mainText;
  int32_t m_capacity = 0;  // item slots, grown by 20
  std::vector<std::unique_ptr<ToNamedValueDa>> m_items;
};
