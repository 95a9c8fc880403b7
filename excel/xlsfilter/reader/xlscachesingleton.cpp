// The one workbook cache of the process, its database and reload flag.
#include "xlscache.h"

#include <datacache/database.h>

namespace xls {

namespace {

// Deletes the database at unload. Built before the cache and so destroyed
// after it: the cache disconnects while its database still exists.
class ToCashDBSingletonDestructor {
 public:
  virtual ~ToCashDBSingletonDestructor() { delete database_; }
  void DatabaseSet(ToDataBaseDa* database) { database_ = database; }

 private:
  ToDataBaseDa* database_ = nullptr;
};

ToCashDBSingletonDestructor g_destructor;
ToCashDB g_cache;
ToDataBaseDa* g_database = nullptr;
bool g_initialized = false;
bool g_reload = true;

}  // namespace

ToCashDBSingleton::ToCashDBSingleton() {
  if (!g_initialized) Initialize();
}

void ToCashDBSingleton::Reset() {
  g_reload = true;
  g_cache.Disconnect();
  delete g_database;
  g_database = nullptr;
  g_destructor.DatabaseSet(nullptr);
  g_initialized = false;
}

void ToCashDBSingleton::Initialize() {
  Reset();
  g_database = new ToDataBaseDa();
  g_destructor.DatabaseSet(g_database);
  if (g_cache.Connect(g_database) != 0) throw "ToCashDBSingleton constructor: Error! Cannot initialize CashDB";
  g_initialized = true;
}

ToCashDB& ToCashDBSingleton::CashDBGet() { return g_cache; }
bool ToCashDBSingleton::ReloadGet() { return g_reload; }
void ToCashDBSingleton::ReloadSet(bool reload) { g_reload = reload; }

}  // namespace xls
