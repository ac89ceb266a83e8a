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

namespace {

// Kept apart from the exported name: some compilers give a cloned function's
// chooser another symbol name, which callers in other files would not find.
SINES_CLONES void sinCosLoop(const double *angles, int count, double *cosines, double *sines)
{
    for (int i = 0; i < count; ++i) {
        const double x = angles[i];
        cosines[i] = std::cos(x);
        sines[i] = std::sin(x);
    }
}

} // namespace

void SinCosAll(const double *angles, int count, double *cosines, double *sines)
{
    sinCosLoop(angles, count, cosines, sines);
}
