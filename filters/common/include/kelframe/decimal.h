// The filters' decimal reader is the platform layer's.
#pragma once

#include <winplat/decimal.h>

namespace kelframe {

using winplat::ParseDecimal;

}  // namespace kelframe
