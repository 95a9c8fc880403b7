// The spectrum block's radix-2 transform: the twiddle tables of one size,
// kept between calls, and the decimation in frequency over them.
#pragma once

#include <windows.h>

// Builds the twiddle tables for n values (a power of two) unless they are
// of that size: sine and cosine of 2 pi k / n as float32 in the
// environment record, and from them each stage's rotation factors in the
// order the stage uses them. False when there is no memory for them.
bool FftTables(DWORD n);
// The size the twiddle tables were built for (0: none).
DWORD& FftTableSize();
// SetInit kind 3: the twiddle tables go.
void FreeFftTables();

// The decimation in frequency of the n values of re and im in place, over
// the tables FftTables built for n; sign -1 for the inverse. Each butterfly
// takes the float32 sum and difference of its pair and rotates the
// difference in double: every value comes out as the stage-by-stage loop
// leaves it, whatever order the independent butterflies run in. The result
// is in bit-reversed order.
//
// The stages run on the widest vector units the processor has (eight
// lanes with AVX2 and FMA), or on the baseline ones every x86-64 processor
// has; both give the same bits.
//
// With a real input the imaginary parts are not read: the first pass takes
// them as +0.0 in registers (what cleared memory would hold, so the bits
// are the same) and writes im, which need hold nothing before.
enum class FftUnits { kWidest, kBaseline };
enum class FftInput { kComplex, kReal };
void DecimateInFrequency(float* re, float* im, DWORD n, float sign, FftUnits units = FftUnits::kWidest,
                         FftInput input = FftInput::kComplex);
// True when this processor has the wide units.
bool FftHasWideUnits();
// The forward decimation in frequency of re and im, then the power
// (re² + im²) / norm of every value (each product and the sum in float32)
// in place of re, still in bit-reversed order; im is left as scratch.
void DecimateToPower(float* re, float* im, DWORD n, float norm, FftUnits units = FftUnits::kWidest,
                     FftInput input = FftInput::kComplex);

// dst[l] = src[BitReversed(l)] for the 2^bits values.
void ReorderInto(const float* __restrict src, float* __restrict dst, unsigned bits);

unsigned Log2(DWORD n);
