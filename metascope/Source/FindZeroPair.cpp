// The zero-pair search under every start-code search, in the widest vector code the
// processor offers. In compressed video zero bytes are rare and zero pairs rarer, so the
// loops test 64 positions per branch and only look closer when a block holds a pair.
#include <MetaScope/PatternSearch.h>

#include <bit>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#    define METASCOPE_X86 1
#    include <immintrin.h>
#endif

namespace MEDIA_PARSER
{

namespace
{

// Searches pair starts p through last inclusive. Like the vector versions, it reads byte last + 1,
// so the caller must own that byte.
const unsigned char* FindZeroPairScalar(const unsigned char* p, const unsigned char* last)
{
    // (word - kOnes) & ~word & kHighs is nonzero exactly when some byte of word is zero; only then
    // are the eight starts checked one by one.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    while (last - p >= 8)
    {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        // A pair starting at p + 7 needs p[7] == 0, so a word without zeros rules all eight out.
        if (((word - kOnes) & ~word & kHighs) != 0)
            for (int k = 0; k < 8; ++k)
                if (p[k] == 0 && p[k + 1] == 0)
                    return p + k;
        p += 8;
    }
    // Fewer than eight starts remain, so each is checked directly.
    for (; p <= last; ++p)
        if (p[0] == 0 && p[1] == 0)
            return p;
    return nullptr;
}

#if defined(METASCOPE_X86) && (defined(__GNUC__) || defined(__clang__))

__attribute__((target("sse2"))) const unsigned char* FindZeroPairSse2(const unsigned char* p, const unsigned char* last)
{
    const __m128i zero = _mm_setzero_si128();
    // Byte k of the result is all ones when at[k] and at[k + 1] are both zero, that is, when a
    // pair starts at at + k.
    auto pairsAt = [zero](const unsigned char* at) __attribute__((target("sse2")))
    {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(here, zero), _mm_cmpeq_epi8(next, zero));
    };
    while (last - p >= 64)
    {
        // The four blocks read up to p + 64, which the loop condition keeps at or below last.
        const __m128i any =
            _mm_or_si128(_mm_or_si128(pairsAt(p), pairsAt(p + 16)), _mm_or_si128(pairsAt(p + 32), pairsAt(p + 48)));
        // A hit breaks out so that the 16-byte loop below finds its exact first position.
        if (_mm_movemask_epi8(any) != 0)
            break;
        p += 64;
    }
    while (last - p >= 16)
    {
        if (const int pairs = _mm_movemask_epi8(pairsAt(p)))
            return p + std::countr_zero(static_cast<unsigned int>(pairs));
        p += 16;
    }
    return FindZeroPairScalar(p, last);
}

__attribute__((target("avx2"))) const unsigned char* FindZeroPairAvx2(const unsigned char* p, const unsigned char* last)
{
    const __m256i zero = _mm256_setzero_si256();
    auto pairsAt = [zero](const unsigned char* at) __attribute__((target("avx2")))
    {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        return _mm256_and_si256(_mm256_cmpeq_epi8(here, zero), _mm256_cmpeq_epi8(next, zero));
    };
    while (last - p >= 64)
    {
        // testz against all ones is true only when no lane of the OR is set.
        if (!_mm256_testz_si256(_mm256_or_si256(pairsAt(p), pairsAt(p + 32)), _mm256_set1_epi8(-1)))
            break;
        p += 64;
    }
    while (last - p >= 32)
    {
        if (const int pairs = _mm256_movemask_epi8(pairsAt(p)))
            return p + std::countr_zero(static_cast<unsigned int>(pairs));
        p += 32;
    }
    // Fewer than 32 starts remain; the SSE2 version finishes them and then hands the rest to the
    // scalar one.
    return FindZeroPairSse2(p, last);
}

using Search = const unsigned char* (*)(const unsigned char*, const unsigned char*);

Search ChooseSearch()
{
    // Probes the processor; FindZeroPair caches the pointer returned here.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return FindZeroPairAvx2;
    if (__builtin_cpu_supports("sse2"))
        return FindZeroPairSse2;
    return FindZeroPairScalar;
}

#else

using Search = const unsigned char* (*)(const unsigned char*, const unsigned char*);

Search ChooseSearch()
{
    return FindZeroPairScalar;
}

#endif

} // namespace

const unsigned char* FindZeroPair(const unsigned char* first, const unsigned char* last)
{
    // A function-local static is initialised once, thread-safely, on the first call.
    static const Search search = ChooseSearch();
    // An empty range, with first past last, has no starts.
    if (first > last)
        return nullptr;
    return search(first, last);
}

} // namespace MEDIA_PARSER
