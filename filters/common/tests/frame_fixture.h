// Loading the frame's test plug-ins through the stand-in host's loader.
#pragma once

#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace frametest {

inline std::string BinDir() {
  const char* dir = std::getenv("KEL_BIN_DIR");
  return dir != nullptr ? dir : ".";
}

inline std::unique_ptr<hostsim::Plugin> LoadPlugin(const std::string& name) {
  std::string error;
  auto plugin = hostsim::Plugin::Load(BinDir() + "/" + name + ".so", &error);
  EXPECT_NE(plugin, nullptr) << error;
  return plugin;
}

// An export of the plug-in, by name, as a function pointer of type F.
template <class F>
F Export(const hostsim::Plugin& plugin, const char* name) {
  FARPROC p = GetProcAddress(plugin.Module(), name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// The text at an offset of a record, read up to its terminator within the
// field's size.
template <class R>
std::string FieldText(const R& record, size_t offset, size_t size) {
  const char* p = reinterpret_cast<const char*>(&record) + offset;
  return std::string(p, strnlen(p, size));
}

template <class T, class R>
T FieldValue(const R& record, size_t offset) {
  T value;
  memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
  return value;
}

}  // namespace frametest
