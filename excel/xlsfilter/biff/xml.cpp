/*
 * Holds an XML element tree in memory and turns it into text. Each element owns its children, so
 * adding or copying one duplicates the whole subtree below it. XmlStringGet supplies a single
 * output string, and Append recurses through the tree adding to it.
 */
#include <biff8/xml.h>

namespace XML {
namespace {

// Double quotes need replacing only inside attribute values, because Append delimits those with
// them. For example, a"<b becomes a&quot;&lt;b in an attribute but a"&lt;b in element text, where
// the quote falls through to default.
void Escape(std::string& out, const std::string& text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
}

}  // namespace

ToElement::ToElement(const ToElement& other)
    : name_(other.name_),
      attributeNames_(other.attributeNames_),
      attributeValues_(other.attributeValues_),
      text_(other.text_) {
  for (const auto& c : other.children_) children_.push_back(std::make_unique<ToElement>(*c));
}

ToElement& ToElement::operator=(const ToElement& other) {
  if (this != &other) {
    // The full copy comes first because other may be a descendant of this element, which replacing
    // children_ destroys. It also leaves this element unchanged if copying throws.
    ToElement copy(other);
    name_ = std::move(copy.name_);
    attributeNames_ = std::move(copy.attributeNames_);
    attributeValues_ = std::move(copy.attributeValues_);
    text_ = std::move(copy.text_);
    children_ = std::move(copy.children_);
  }
  return *this;
}

// Both vectors must grow together, since an index pairs name and value. Duplicate names are kept:
// Append writes each one, while AttributeGet returns the first.
void ToElement::AttributeAdd(const std::string& name, const std::string& value) {
  attributeNames_.push_back(name);
  attributeValues_.push_back(value);
}

void ToElement::ChildAdd(const ToElement& child) { children_.push_back(std::make_unique<ToElement>(child)); }

const std::string* ToElement::AttributeGet(const std::string& name) const {
  for (size_t i = 0; i < attributeNames_.size(); ++i)
    if (attributeNames_[i] == name) return &attributeValues_[i];
  return nullptr;
}

const ToElement* ToElement::ChildFind(const std::string& name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

std::string ToElement::XmlStringGet() const {
  std::string out;
  Append(out);
  return out;
}

void ToElement::Append(std::string& out) const {
  out += '<';
  out += name_;
  for (size_t i = 0; i < attributeNames_.size(); ++i) {
    out += ' ';
    out += attributeNames_[i];
    out += "=\"";
    Escape(out, attributeValues_[i], true);
    out += '"';
  }
  out += '>';
  Escape(out, text_, false);
  for (const auto& c : children_) c->Append(out);
  out += "</";
  out += name_;
  out += '>';
}

}  // namespace XML
