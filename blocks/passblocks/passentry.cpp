// passblocks: a package of one pass-through block on the block framework,
// for trying the stand-in host's diagram runner and the framework itself:
// its table of types, its strings and the framework's exports.
#include <afxwin.h>
#include <blockfw/package.h>

#include "passblock.h"

namespace {

const TOBlockType kTypes[] = {{kPassType, 1, 2, &NewPassBlock}};

AfxStringRegistrar strings{{1, "Durchreicher"}, {2, "Pass"}};

}  // namespace

TOPackage& BlockPackage() {
  static TOPackage package{{.firstType = kPassType, .typeCount = 1, .types = kTypes}};
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()
