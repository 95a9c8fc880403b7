// A small reader of the data sections of physical files, independent of
// the cache's own scanner and parser, for the tests that compare a file
// with the file a root writes back: every record as its entity name and
// its parameter tree, and a comparison of two files record by record.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace p21 {

// One parameter: a list, a typed value NAME(...), or a single token.
struct Node {
  enum Kind { List, Typed, Text, Enum, Number, Ref, Unset, Derived, Binary } kind = Unset;
  std::string text;          // the token (a text decoded; a name upper-case)
  std::vector<Node> items;   // a list's items; a typed value's one list
};

struct Record {
  std::string entity;  // upper-case; empty for a record of several entities
  Node params;         // the parameter list (for several entities: typed nodes)
  int line = 0;
};

struct File {
  std::map<long long, Record> records;
  std::string error;  // empty when the data sections were read whole
};

inline std::string Upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

class Reader {
 public:
  explicit Reader(const std::string& text) : t_(text) {}

  File Read() {
    File f;
    size_t data = Find("DATA");
    while (data != std::string::npos && f.error.empty()) {
      pos_ = data;
      Skip();
      if (Peek() == '(') {  // DATA('name', ('schema'))
        Node ignored;
        if (!List(ignored)) f.error = "bad section head";
      }
      Skip();
      if (Peek() != ';') f.error = "';' after DATA";
      ++pos_;
      for (;;) {
        Skip();
        if (t_.compare(pos_, 6, "ENDSEC") == 0) {
          pos_ += 6;
          break;
        }
        if (!RecordRead(f)) {
          if (f.error.empty()) f.error = "bad record at line " + std::to_string(line_);
          return f;
        }
      }
      data = Find("DATA");
    }
    return f;
  }

 private:
  // The next section keyword at or after the position, outside texts and
  // remarks, followed by white space, '(' or ';'.
  size_t Find(const char* keyword) {
    const size_t n = std::string(keyword).size();
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (c == '\'') {
        Node ignored;
        TextRead(ignored);
        continue;
      }
      if (c == '/' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '*') {
        Skip();
        continue;
      }
      if (c == '\n') ++line_;
      if (t_.compare(pos_, n, keyword) == 0 && (pos_ == 0 || !IsWord(t_[pos_ - 1]))) {
        size_t after = pos_ + n;
        while (after < t_.size() && (t_[after] == ' ' || t_[after] == '\r' || t_[after] == '\n')) ++after;
        if (after < t_.size() && (t_[after] == ';' || t_[after] == '(')) {
          pos_ += n;
          return pos_;
        }
      }
      ++pos_;
    }
    return std::string::npos;
  }
  static bool IsWord(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }
  char Peek() const { return pos_ < t_.size() ? t_[pos_] : '\0'; }
  void Skip() {
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (c == '\n') ++line_;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '*') {
        size_t end = t_.find("*/", pos_ + 2);
        for (size_t i = pos_; i < (end == std::string::npos ? t_.size() : end); ++i) line_ += t_[i] == '\n';
        pos_ = end == std::string::npos ? t_.size() : end + 2;
      } else {
        return;
      }
    }
  }
  bool RecordRead(File& f) {
    if (Peek() != '#') return false;
    size_t start = ++pos_;
    while (Peek() >= '0' && Peek() <= '9') ++pos_;
    if (pos_ == start) return false;
    long long number = std::atoll(t_.substr(start, pos_ - start).c_str());
    Skip();
    if (Peek() != '=') return false;
    ++pos_;
    Skip();
    Record r;
    r.line = line_;
    if (Peek() == '(') {
      // (A(...) B(...)): the partial entities as typed values
      ++pos_;
      r.params.kind = Node::List;
      for (;;) {
        Skip();
        if (Peek() == ')') break;
        Node part;
        if (!Typed(part)) return false;
        r.params.items.push_back(std::move(part));
      }
      ++pos_;
    } else {
      r.entity = Upper(Word());
      Skip();
      if (r.entity.empty() || !List(r.params)) return false;
    }
    Skip();
    if (Peek() != ';') return false;
    ++pos_;
    if (!f.records.emplace(number, std::move(r)).second) {
      f.error = "#" + std::to_string(number) + " twice";
      return false;
    }
    return true;
  }
  std::string Word() {
    size_t start = pos_;
    while (pos_ < t_.size() && IsWord(t_[pos_])) ++pos_;
    return t_.substr(start, pos_ - start);
  }
  bool Typed(Node& node) {
    node.kind = Node::Typed;
    node.text = Upper(Word());
    Skip();
    node.items.emplace_back();
    return !node.text.empty() && List(node.items.back());
  }
  bool List(Node& node) {
    if (Peek() != '(') return false;
    ++pos_;
    node.kind = Node::List;
    Skip();
    if (Peek() == ')') {
      ++pos_;
      return true;
    }
    for (;;) {
      Skip();
      Node item;
      if (!Parameter(item)) return false;
      node.items.push_back(std::move(item));
      Skip();
      if (Peek() == ')') {
        ++pos_;
        return true;
      }
      if (Peek() != ',') return false;
      ++pos_;
    }
  }
  bool TextRead(Node& node) {
    // 'text' with '' for an apostrophe; /X/hh (the cache's own escape of
    // a byte) decoded, every other sequence kept as it stands.
    node.kind = Node::Text;
    ++pos_;
    std::string raw;
    for (;;) {
      if (pos_ >= t_.size()) return false;
      char c = t_[pos_++];
      if (c == '\'') {
        if (Peek() != '\'') break;
        ++pos_;
      }
      raw.push_back(c);
    }
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 3, "/X/") == 0 && i + 4 < raw.size()) {
        node.text.push_back(static_cast<char>(std::strtol(raw.substr(i + 3, 2).c_str(), nullptr, 16)));
        i += 4;
      } else {
        node.text.push_back(raw[i]);
      }
    }
    return true;
  }
  bool Parameter(Node& node) {
    char c = Peek();
    if (c == '(') return List(node);
    if (c == '\'') return TextRead(node);
    if (c == '$' || c == '*') {
      node.kind = c == '$' ? Node::Unset : Node::Derived;
      ++pos_;
      return true;
    }
    if (c == '#') {
      size_t start = ++pos_;
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
      node.kind = Node::Ref;
      node.text = t_.substr(start, pos_ - start);
      return pos_ > start;
    }
    if (c == '"') {
      size_t end = t_.find('"', pos_ + 1);
      if (end == std::string::npos) return false;
      node.kind = Node::Binary;
      node.text = t_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return true;
    }
    if (c == '.') {
      size_t end = t_.find('.', pos_ + 1);
      if (end == std::string::npos) return false;
      if (pos_ + 1 < t_.size() && !(t_[pos_ + 1] >= '0' && t_[pos_ + 1] <= '9')) {
        node.kind = Node::Enum;
        node.text = Upper(t_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
        return true;
      }
    }
    if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
      size_t start = pos_;
      while (pos_ < t_.size() && (std::string("0123456789+-.eE").find(t_[pos_]) != std::string::npos)) ++pos_;
      node.kind = Node::Number;
      node.text = t_.substr(start, pos_ - start);
      return true;
    }
    return Typed(node);
  }

  const std::string& t_;
  size_t pos_ = 0;
  int line_ = 1;
};

inline const char* KindName(Node::Kind k) {
  static const char* const kNames[] = {"list", "typed value", "text", "enumeration", "number",
                                       "reference", "$", "*", "binary"};
  return kNames[k];
}

// Two files whose records of each entity are matched in their order:
// the k-th record of an entity in one with the k-th in the other. The
// parameters compare literally (texts, enumerations, "$", "*", nesting,
// type names), numbers by value, references by the entity and rank of the
// record they name. Returns the differences, at most `limit`.
inline std::vector<std::string> Compare(const File& a, const File& b, size_t limit = 10) {
  std::vector<std::string> out;
  auto ranks = [](const File& f) {
    std::map<long long, std::pair<std::string, int>> at;
    std::map<std::string, int> counts;
    for (const auto& [n, r] : f.records) at[n] = {r.entity, counts[r.entity]++};
    return at;
  };
  auto ra = ranks(a), rb = ranks(b);
  std::map<std::string, std::vector<long long>> ea, eb;
  for (const auto& [n, r] : a.records) ea[r.entity].push_back(n);
  for (const auto& [n, r] : b.records) eb[r.entity].push_back(n);
  if (ea.size() != eb.size() || a.records.size() != b.records.size()) {
    out.push_back(std::to_string(a.records.size()) + " records against " + std::to_string(b.records.size()));
  }
  std::string path;
  std::string why;
  std::function<bool(const Node&, const Node&)> same = [&](const Node& x, const Node& y) -> bool {
    if (x.kind != y.kind) {
      why = std::string(KindName(x.kind)) + " '" + x.text + "' became " + KindName(y.kind) + " '" + y.text + "'";
      return false;
    }
    switch (x.kind) {
      case Node::List:
      case Node::Typed:
        if (x.text != y.text || x.items.size() != y.items.size()) {
          why = std::string(KindName(x.kind)) + " " + x.text + " of " + std::to_string(x.items.size()) +
                " items became " + y.text + " of " + std::to_string(y.items.size());
          return false;
        }
        for (size_t i = 0; i < x.items.size(); ++i) {
          if (!same(x.items[i], y.items[i])) return false;
        }
        return true;
      case Node::Number:
        if (std::strtod(x.text.c_str(), nullptr) == std::strtod(y.text.c_str(), nullptr)) return true;
        why = "number " + x.text + " became " + y.text;
        return false;
      case Node::Ref: {
        auto px = ra.find(std::atoll(x.text.c_str()));
        auto py = rb.find(std::atoll(y.text.c_str()));
        bool ok = px != ra.end() && py != rb.end() && px->second == py->second;
        if (!ok) why = "reference #" + x.text + " became #" + y.text;
        return ok;
      }
      default:
        if (x.text == y.text) return true;
        why = std::string(KindName(x.kind)) + " '" + x.text + "' became '" + y.text + "'";
        return false;
    }
  };
  for (const auto& [entity, numbers] : ea) {
    auto other = eb.find(entity);
    size_t there = other == eb.end() ? 0 : other->second.size();
    if (there != numbers.size()) {
      out.push_back(entity + ": " + std::to_string(numbers.size()) + " records against " + std::to_string(there));
      if (out.size() >= limit) return out;
      continue;
    }
    for (size_t k = 0; k < numbers.size(); ++k) {
      const Record& x = a.records.at(numbers[k]);
      const Record& y = b.records.at(other->second[k]);
      if (!same(x.params, y.params)) {
        out.push_back("#" + std::to_string(numbers[k]) + "=" + entity + " (line " + std::to_string(x.line) +
                      "): " + why);
        if (out.size() >= limit) return out;
      }
    }
  }
  return out;
}

}  // namespace p21
