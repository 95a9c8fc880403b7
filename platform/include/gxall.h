// The grid kit's umbrella header.
#pragma once

#include <winplat/grid.h>
#include <winplat/gxtab.h>
