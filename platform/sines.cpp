#include "platform/sines.h"

#include <cmath>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__ELF__) && defined(__GNUC__)
// Chosen when the library loads: the AVX build where the processor has it.
// The loop is scalar, so the AVX build leaves the vector registers' upper
// halves as it found them.
#define SINES_CLONES __attribute__((target_clones("avx", "default")))
#else
#define SINES_CLONES
#endif

SINES_CLONES void SinCosAll(const double *angles, int count, double *cosines, double *sines)
{
    for (int i = 0; i < count; ++i) {
        const double x = angles[i];
        cosines[i] = std::cos(x);
        sines[i] = std::sin(x);
    }
}
