// The values a block's named parameter takes, found through lRemoteControl
// alone. The protocol names a parameter and its type, not its range: the
// host sets candidate values and reads each back (a value the block kept
// otherwise is one it refuses), and puts the block's own value back at
// the end.
#pragma once

#include <hostsim/diagram.h>

#include <string>

namespace hostsim {

struct ParamValues {
  std::string name;
  WORD type = 0;
  std::string typeName;  // "number", "integer", "yes/no", "text"
  std::string current;   // the block's value before the probe
  std::string accepted;  // "1 to 131", "0 or 1", "above 0 and below 500", "any number", "any text"
};

// The parameter's type, value and the values it takes. Integers are tried
// one by one from -4 to 260 and beyond at powers of two, the limits of an
// interval found between two tries by halving; numbers at a ladder of
// magnitudes, each limit found by halving and named with six digits.
HOSTSIM_API ParamValues DescribeParamValues(Diagram& diagram, int node, const TAcqParamDesc& desc);

// "which takes 1 to 131": the words a refusal of a parameter adds; empty
// when the block has no such parameter.
HOSTSIM_API std::string TakesText(Diagram& diagram, int node, const std::string& name);

}  // namespace hostsim
