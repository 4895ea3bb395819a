#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Single-precision sine and hyperbolic tangent for the audio path, within one
// unit in the last place of the correctly rounded result (the tests measure
// how far they lie from libm's). They have no branches, so loops that call
// them vectorise; glibc's tanhf goes through expm1f and is several times slower.
//
// The polynomial coefficients are Chebyshev fits of the remainders named in
// the comments over the stated ranges, rounded to float.
//
// The loops that call them are compiled twice, for AVX2 and for any x86-64,
// and the loader picks the one the CPU can run. AVX2 brings no fused
// multiply-add, so both give the same results to the bit. ThreadSanitizer
// builds keep one version: the loader's choice runs before its runtime starts.
#if defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define FERNOVALE_THREAD_SANITIZER 1
 #endif
#elif defined (__SANITIZE_THREAD__)
 #define FERNOVALE_THREAD_SANITIZER 1
#endif

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__)) && ! defined (FERNOVALE_THREAD_SANITIZER)
 #define FERNOVALE_VECTORISED __attribute__ ((target_clones ("avx2", "default")))
#else
 #define FERNOVALE_VECTORISED
#endif

namespace FastMath
{
namespace detail
{
    inline std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    inline float fromBits (std::uint32_t bits) noexcept
    {
        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    // Adding this rounds a float below 2^22 in magnitude to an integer, which
    // then sits in the lowest mantissa bits.
    constexpr float roundingShifter = 0x1.8p23f;
} // namespace detail

// condition ? ifTrue : ifFalse, but on bits: with ?: the compiler works out
// ifFalse only when it is needed, and a loop with such a branch does not vectorise.
inline float select (bool condition, float ifTrue, float ifFalse) noexcept
{
    const auto mask = 0u - static_cast<std::uint32_t> (condition);
    return detail::fromBits ((detail::bitsOf (ifTrue) & mask) | (detail::bitsOf (ifFalse) & ~mask));
}

// sin x for |x| up to 7; the oscillators feed it 0 to 2 pi. Further out the
// three-part pi/2 no longer keeps results near the zeros exact.
inline float sin (float x) noexcept
{
    // x = q pi/2 + r with |r| <= pi/4; pi/2 in three parts keeps r exact near
    // the zeros at pi and 2 pi, where the result is tiny.
    const auto shifted = x * 0.636619772f + detail::roundingShifter;
    const auto q = shifted - detail::roundingShifter;
    const auto r = ((x - q * 1.5703125f) - q * 4.837512969970703125e-4f) - q * 7.549790126404332e-8f;
    const auto u = r * r;

    // (sin r - r) / r^3 and (cos r - 1 + r^2/2) / r^4 as polynomials in r^2.
    const auto sine = r + r * u * (-0.1666666666f + u * (0.008333331875f + u * (-0.0001984008674f + u * 2.72499258e-6f)));
    const auto cosine = (1.0f - 0.5f * u) + u * u * (0.04166666466f + u * (-0.001388830304f + u * 2.454794209e-5f));

    // Quadrants 1 and 3 take the cosine, quadrants 2 and 3 the minus sign.
    const auto quadrant = detail::bitsOf (shifted);
    const auto value = select ((quadrant & 1u) != 0, cosine, sine);
    return detail::fromBits (detail::bitsOf (value) ^ ((quadrant & 2u) << 30));
}

// False for NaN and for +-infinity. A plain comparison, where std::isfinite
// may become a library call that keeps its loop from vectorising.
inline bool isFinite (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max();
}

// tanh x for every float: exact at 0 and -0, +-1 at +-infinity, NaN stays NaN.
inline float tanh (float x) noexcept
{
    const auto a = std::abs (x);

    // Below 0.75: a + a^3 g(a^2), g the polynomial for (tanh a - a) / a^3.
    // Tiny magnitudes come out as a itself.
    const auto u = a * a;
    const auto u2 = u * u;
    const auto g = (-0.333333321f + u * 0.133331796f)
                 + u2 * ((-0.0539358536f + u * 0.0216153189f) + u2 * (-0.00793380762f + u * 0.00190950245f));
    const auto nearZero = a + a * (u * g);

    // From 0.75: 1 - 2 / (1 + e^2a), with e^y = 2^k e^r and |r| <= ln 2 / 2.
    // Past 10 the result is 1; NaN fails the comparison and stays NaN.
    const auto y = 2.0f * select (a > 10.0f, 10.0f, a);
    const auto shifted = y * 1.44269504f + detail::roundingShifter;
    const auto k = shifted - detail::roundingShifter;
    const auto r = (y - k * 0.693359375f) + k * 2.12194440e-4f; // ln 2 in two parts
    const auto r2 = r * r;

    // (e^r - 1 - r) / r^2 as a polynomial in r.
    const auto h = (0.5f + r * 0.16666667f)
                 + r2 * ((0.041666465f + r * 0.0083333109f) + r2 * (0.0013933641f + r * 0.00019890981f));
    const auto twoToTheK = detail::fromBits ((detail::bitsOf (shifted) + 127u) << 23); // k sits in the low bits
    const auto exponential = ((1.0f + r) + r2 * h) * twoToTheK;
    const auto farFromZero = 1.0f - 2.0f / (1.0f + exponential);

    return std::copysign (select (a < 0.75f, nearZero, farFromZero), x);
}
} // namespace FastMath
