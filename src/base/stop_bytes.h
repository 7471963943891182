// Finding the first of a few bytes in a run of text: the loops of the tokenizer and of the
// writers that quote or escape a text.
#pragma once

#include <emmintrin.h>

#include <array>

// Both builds have SSE2 (kestrel.exe is built for it): one implementation of the loops.
#if !defined(__SSE2__)
#error "Kestrel is built with SSE2"
#endif

namespace kestrel {

// A table of byte classes, 0 for the bytes a loop passes over.
using ByteClasses = std::array<unsigned char, 256>;

constexpr unsigned char ClassOf(const ByteClasses& classes, char c) {
    return classes[static_cast<unsigned char>(c)];
}

// The first byte from p on whose class is not 0, or end. Four bytes a step while all four are
// of class 0: most runs are short, and one test per step costs less than one per byte.
inline const char* SkipPlain(const ByteClasses& classes, const char* p, const char* end) {
    while (end - p >= 4 && (ClassOf(classes, p[0]) | ClassOf(classes, p[1]) |
                            ClassOf(classes, p[2]) | ClassOf(classes, p[3])) == 0) {
        p += 4;
    }
    while (p < end && ClassOf(classes, *p) == 0) ++p;
    return p;
}

// The bytes a loop stops at: found sixteen at a time, then byte by byte through a table.
template <unsigned char... Bytes>
struct StopBytes {
    static constexpr ByteClasses kTable = [] {
        ByteClasses t{};
        ((t[Bytes] = 1), ...);
        return t;
    }();
    // The first of the bytes from p on, or end.
    static const char* Find(const char* p, const char* end) {
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int hits = _mm_movemask_epi8(
                (_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Bytes))) | ...));
            if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
            p += 16;
        }
        return SkipPlain(kTable, p, end);
    }
};

}  // namespace kestrel
