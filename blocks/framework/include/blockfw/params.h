// A block's named parameters and commands as the remote-control protocol
// exchanges them: a name, a value type and the block's own get and set.
// A set that fails the parameter's check returns false and changes nothing.
#pragma once

#include <host/acqblock.h>

#include <functional>
#include <string>
#include <vector>

struct TOParam {
  std::string name;
  WORD type = eACQTYPEINT;  // eACQTYPEDOUBLE, eACQTYPEINT, eACQTYPEBOOL, eACQTYPETEXT
  std::function<double()> getDouble;
  std::function<bool(double)> setDouble;
  std::function<LONG()> getLong;  // int and boolean
  std::function<bool(LONG)> setLong;
  std::function<std::string()> getText;
  std::function<bool(const std::string&)> setText;
};

class TOParamList {
 public:
  // Names are compared without regard to case unless the list says so.
  explicit TOParamList(bool caseSensitive = false) : m_bCaseSensitive(caseSensitive) {}
  void SetCaseSensitive(bool on) { m_bCaseSensitive = on; }
  void AddDouble(const char* name, std::function<double()> get, std::function<bool(double)> set);
  void AddLong(const char* name, std::function<LONG()> get, std::function<bool(LONG)> set);
  void AddBool(const char* name, std::function<LONG()> get, std::function<bool(LONG)> set);
  void AddText(const char* name, std::function<std::string()> get, std::function<bool(const std::string&)> set);
  const std::vector<TOParam>& Items() const { return m_items; }
  const TOParam* Find(const char* name) const;

 private:
  std::vector<TOParam> m_items;
  bool m_bCaseSensitive;
};

struct TOCommandArgValue {
  WORD type = eACQTYPEINT;
  const void* value = nullptr;  // int32, double or text, as type says; null when the host left it out
};

struct TOCommand {
  std::string name;
  std::vector<std::pair<std::string, WORD>> params;  // name and value type
  // The arguments in the command's parameter order.
  std::function<void(const std::vector<TOCommandArgValue>&)> run;
};

class TOCommandList {
 public:
  void Add(TOCommand command) { m_items.push_back(std::move(command)); }
  const std::vector<TOCommand>& Items() const { return m_items; }

 private:
  std::vector<TOCommand> m_items;
};
