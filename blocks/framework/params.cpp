// Parameter lists of the remote-control protocol.
#include <blockfw/params.h>

#include <windows.h>

#include <cstring>

// Keeps named parameters with their getter and setter callbacks and finds them again by name. The
// typed functions append an entry here, directly or through AddLong, and then fill in its
// callbacks. The returned reference is to the newest element of m_items, so use it before anything
// else is added.
TOParam& TOParamList::Add(const char* name, WORD type) {
  TOParam p;
  p.name = name;
  p.type = type;
  m_items.push_back(std::move(p));
  return m_items.back();
}

void TOParamList::AddDouble(const char* name, std::function<double()> get, std::function<bool(double)> set) {
  TOParam& p = Add(name, eACQTYPEDOUBLE);
  p.getDouble = std::move(get);
  p.setDouble = std::move(set);
}

void TOParamList::AddLong(const char* name, std::function<LONG()> get, std::function<bool(LONG)> set) {
  TOParam& p = Add(name, eACQTYPEINT);
  p.getLong = std::move(get);
  p.setLong = std::move(set);
}

void TOParamList::AddBool(const char* name, std::function<LONG()> get, std::function<bool(LONG)> set) {
  AddLong(name, std::move(get), std::move(set));
  // AddLong has just appended this entry, so back() is the one whose type changes; the callbacks
  // stay the LONG ones.
  m_items.back().type = eACQTYPEBOOL;
}

void TOParamList::AddText(const char* name, std::function<std::string()> get,
                          std::function<bool(const std::string&)> set) {
  TOParam& p = Add(name, eACQTYPETEXT);
  p.getText = std::move(get);
  p.setText = std::move(set);
}

// The first match in order of adding wins, so a later duplicate name is not reached.
const TOParam* TOParamList::Find(const char* name) const {
  for (const TOParam& p : m_items) {
    bool same = m_bCaseSensitive ? std::strcmp(p.name.c_str(), name) == 0 : _stricmp(p.name.c_str(), name) == 0;
    if (same) return &p;
  }
  return nullptr;
}
