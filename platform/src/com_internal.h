// The classes the platform serves itself.
#pragma once

namespace winplat::com {

// Registers the XML DOM document class once per process.
void RegisterBuiltinClasses();

}  // namespace winplat::com
