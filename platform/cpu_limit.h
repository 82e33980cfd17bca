// One switch for every vector kernel of the project: ZV_NO_AVX512 set in the
// environment (to anything) keeps them to what a processor without AVX-512
// and VAES runs, so that such machines can be measured and tested on any
// other. It is read once, at the first question.
#ifndef PLATFORM_CPU_LIMIT_H_
#define PLATFORM_CPU_LIMIT_H_

namespace platform {

// False when the switch is set: kernels using AVX-512 (any width) or VAES
// must then take their AVX2/AES-NI or portable paths.
bool Avx512AndVaesAllowed();

}  // namespace platform

#endif  // PLATFORM_CPU_LIMIT_H_
