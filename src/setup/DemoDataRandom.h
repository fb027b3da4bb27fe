#pragma once

#include <QtGlobal>
#include <cstdint>

// The random source of the demo business: splitmix64, so one seed gives the same sequence on every
// platform and compiler. Only integer arithmetic decides a draw; the few real-valued draws come from
// 53 bits of one integer, which every IEEE double reproduces exactly.
class DemoRandom
{
public:
    explicit DemoRandom(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // 0 <= result < n (n > 0). Multiply-high, no modulo bias worth speaking of for our ranges.
    int below(int n)
    {
        if (n <= 1)
            return 0;
        return int((unsigned __int128)next() * quint64(n) >> 64);
    }
    // lo <= result <= hi
    int between(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    // True with the chance of `perMille` in a thousand.
    bool chance(int perMille) { return below(1000) < perMille; }
    // 0 <= result < 1
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // An index below n that favours small indices: index i is drawn about as often as a power law of
    // its rank says (the best clients and goods make most of the business).
    int skewed(int n)
    {
        const double u = unit();
        const int i = int(u * u * n);
        return i < n ? i : n - 1;
    }

private:
    quint64 m_state;
};
