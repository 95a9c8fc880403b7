// What the host learns from the plug-in at load time, and the variables
// and codes of the file-driver function.
#include <kelframe/frame.h>
#include <gtest/gtest.h>

#include <cstring>

#include "rpc3fixture.h"

namespace rpc3test {
namespace {

// Gives these tests a suite name of their own. The loaded plug-in is a static member of the base
// class, so deriving from it does not load the library again.
class Rpc3Frame : public PluginTest {};

TEST_F(Rpc3Frame, ItemsAndTheirDescriptions) {
  struct Item {
    const char* name;
    SHORT kind;
    LONG_PTR id;
    SHORT varType;  // variables
  } expected[] = {
      {"RPC3TimeType", eKelVARIABLE, 0x100000, eKelVARTYPELONG},
      {"RPC3ChannelNo", eKelVARIABLE, 0x100001, eKelVARTYPELONG},
      {"RPC3TimeInc", eKelVARIABLE, 0x100002, eKelVARTYPEDOUBLE},
      {"RPC3File", eKelVARIABLE, 0x100003, eKelVARTYPESTRING},
      {"RPC3Load", eKelCOMMAND, 0x200000, 0},
      {"rpc3filter", eKelFILEDRIVER, 0x500000, 0},
  };
  const auto& items = P().Items();
  // Fatal on a mismatch, because the loop indexes the expected table by item and the lines after
  // it take items 4 and 5 by position.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const hostsim::PluginItem& it = items[i];
    EXPECT_EQ(it.name, expected[i].name);
    EXPECT_EQ(it.kind, expected[i].kind);
    EXPECT_EQ(it.id, expected[i].id);
    EXPECT_TRUE(it.described);
    if (it.kind == eKelVARIABLE) {
      // The plus sign makes a temporary copy of the field, so the macro's reference parameter does
      // not bind to the member inside the host's struct. The same is done for the other numeric
      // fields.
      EXPECT_EQ(+it.var.nType, expected[i].varType);
      EXPECT_EQ(+it.var.lRows, 0);
      EXPECT_EQ(+it.var.lColumns, 0);
      // "RPC3FILTER.DLL" does not fit the 13-byte field: the name that
      // still loads the library.
      EXPECT_STREQ(it.var.szDllName, "RPC3FILTER");
      EXPECT_STREQ(it.var.szFunction, "fVariableDo");
    }
  }
  // Position 4 is the command and 5 the file driver, in the order of the table above.
  const TCmdDescr& cmd = items[4].cmd;
  EXPECT_STREQ(cmd.szDllName, "RPC3FILTER");
  EXPECT_STREQ(cmd.szFunction, "RPC3Load");
  EXPECT_EQ(+cmd.nFlags, 0);
  // Fatal, since the first parameter is looked at next.
  ASSERT_EQ(+cmd.nNumOfParams, 1);
  EXPECT_STREQ(cmd.aParam[0].szName, "RPC3File");
  EXPECT_EQ(+cmd.aParam[0].nType, eKelVARTYPESTRING);
  const TFileDriverDescr& file = items[5].file;
  EXPECT_STREQ(file.szDllName, "");
  EXPECT_STREQ(file.szFunction, "rpc3filterFct");
  EXPECT_EQ(+file.lFlags, 15);
  EXPECT_EQ(+file.lReserved100, 100);
  EXPECT_EQ(+file.nReserved1, 1);
  EXPECT_STREQ(file.szFilter, "RPC3-Files (*.RSP)");
  EXPECT_STREQ(file.szExtension, "RSP");
}

TEST_F(Rpc3Frame, VariablesWithTheirDefaultsAndLimits) {
  // Calls the exported function as a host would, with the variable's id built from its index. The
  // last argument is untyped, so the caller must pass what the variable and the action call for: a
  // LONG, a double, or a BYTE for the string length.
  auto call = [&](LONG index, UINT action, void* value) {
    return P().CallExport("fVariableDo", static_cast<void*>(nullptr), static_cast<LONG_PTR>(0x100000 + index), action, 0, 0, value);
  };
  struct Limits {
    LONG index;
    double min, max;  // longs compared as doubles
    bool isDouble;
  } limits[] = {{0, 1, 2, false}, {1, 1, 1028, false}, {2, -1000000, 1000000, true}};
  for (const Limits& l : limits) {
    SCOPED_TRACE(l.index);
    // The buffer has to match the variable's type, because the plug-in writes through the bare
    // pointer.
    if (l.isDouble) {
      double lo = 0, hi = 0;
      EXPECT_EQ(call(l.index, eKelVARGETMIN, &lo), 1);
      EXPECT_EQ(call(l.index, eKelVARGETMAX, &hi), 1);
      EXPECT_EQ(lo, l.min);
      EXPECT_EQ(hi, l.max);
    } else {
      LONG lo = 0, hi = 0;
      EXPECT_EQ(call(l.index, eKelVARGETMIN, &lo), 1);
      EXPECT_EQ(call(l.index, eKelVARGETMAX, &hi), 1);
      EXPECT_EQ(lo, l.min);
      EXPECT_EQ(hi, l.max);
    }
  }
  BYTE len = 0;
  EXPECT_EQ(call(3, eKelVARGETSTRLEN, &len), 1);
  EXPECT_EQ(len, 254);
  EXPECT_EQ(P().VariableGet("RPC3TimeType"), "1");
  EXPECT_EQ(P().VariableGet("RPC3ChannelNo"), "1");
  // Compared as a number, so the test does not depend on how a double is printed.
  EXPECT_EQ(std::stod(P().VariableGet("RPC3TimeInc")), 1.0);
  EXPECT_EQ(P().VariableGet("RPC3File"), "");
}

TEST_F(Rpc3Frame, FileDriverCodesWithoutWork) {
  // Code 4 is offered but does nothing (rpc3dlg_test checks that no
  // dialog opens); unknown codes do nothing either.
  for (UINT code : {4u, 16u, 0u, 0x10000u | 4u}) {
    // The path names a file that loads with three channels under the load code, so the empty store
    // checked below shows that none of these codes started an import.
    EXPECT_EQ(P().FileFct(code, DataFile("short_last_group.rsp")), 0) << code;
  }
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  EXPECT_TRUE(hostsim::Messages().empty());
  // Load and save answer 0 even when they fail.
  EXPECT_EQ(P().FileFct(eKelFILELOAD, Temp("missing.rsp")), 0);
  // The store is still empty at this point, so the export has nothing to write and logs its
  // message. The variable stays at 2 in the plug-in until the next SetUp puts it back.
  P().VariableSet("RPC3TimeType", "2");
  EXPECT_EQ(P().FileFct(eKelFILESAVE, Temp("nothing.rsp")), 0);
  // Since the return value is 0 either way, the logged numbers are the way to see a failure: 3
  // from the load, then 12 from the save.
  EXPECT_EQ(ErrorNumbers(), (std::vector<LONG>{3, 12}));
}

}  // namespace
}  // namespace rpc3test
