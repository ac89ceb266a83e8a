// Sines and cosines of many angles in one call.
//
// Where the processor has AVX, the C library's sine and cosine are built
// for it (VEX-encoded) while the callers here are built for the baseline
// instruction set. When some library has left the upper halves of the
// vector registers in use (Qt's pixel fills do), every change between the
// two encodings costs the processor a save or restore of those halves,
// twice per call: a tight loop of sines in baseline code then runs several
// times slower than the sines themselves. SinCosAll runs its loop in the
// library's encoding, so that a batch of angles changes encoding only on
// entry and return. The results are the library's own, bit for bit.
#pragma once

// cosines[i] = cos(angles[i]) and sines[i] = sin(angles[i]) for i < count;
// nothing for a count of 0 or less.
void SinCosAll(const double *angles, int count, double *cosines, double *sines);
