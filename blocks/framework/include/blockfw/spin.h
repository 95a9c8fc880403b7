// Spin-step helpers of the block dialogs: the next "round" value up or down
// on a ladder of powers of a base kept on 1-2-5 decades, a ladder of typical
// integer levels and a ladder of standard sampling rates.
#pragma once

#include <cstdint>

int32_t lSpinPowerUp(int32_t value, int32_t base);
int32_t lSpinPowerDown(int32_t value, int32_t base);
int32_t nSpinLevelUp(int32_t value);
int32_t nSpinLevelDown(int32_t value);
int32_t lSpinRateUp(int32_t value);
int32_t lSpinRateDown(int32_t value);
