// The pass-through block of the passblocks package.
#pragma once

#include <blockfw/block.h>

constexpr LONG kPassType = 5000;

TOBlock* NewPassBlock();
