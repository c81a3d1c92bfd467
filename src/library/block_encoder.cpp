#include "library/block_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "library/block_decoder.h"
#include "library/format.h"

// Per block, a few starts compete and the best one or two are polished:
// - one colour for the whole block;
// - the ends of the pixels' spread along their principal axis;
// - the partitions of the pixels, ordered along that axis, into runs of the four palette
//   entries that least squares fits best (every partition is scored), each solved exactly.
// Polishing alternates indices against the real decoded palette with endpoints solved by least
// squares and searched exactly, channel by channel, among the neighbouring 5:6:5 values. The best
// fit then takes single steps of its endpoints while they lower the error, which catches what
// rounding a continuous fit would find and fixed-index solving misses. Every error is that of the
// block as the decoder shows it.

namespace kao::library {
namespace {

constexpr int kPixels = 16;
constexpr int kChannels = 3;  // blue, green, red: the grid's order
const uint8_t* const kExpand[kChannels] = {kExpand5.data(), kExpand6.data(), kExpand5.data()};
constexpr int kFieldMax[kChannels] = {31, 63, 31};
constexpr int kFieldShift[kChannels] = {0, 5, 11};

constexpr int kCandidatePartitions = 2;  // best-scoring partitions solved exactly
constexpr int kMaxRounds = 4;            // index/endpoint rounds of one polish
constexpr int kRefinePasses = 2;         // passes of endpoint steps over the best fit
constexpr int kRefineFrom = 16;          // error above which the steps are tried
// Below this error (summed over pixels and channels) the ends of the axis, polished, leave
// too little to gain for the partition search to pay for itself.
constexpr int kEasyError = 256;
// The ends are polished too unless their start is this much worse than the partitions' best.
constexpr int kEndsWorsePercent = 150;

// Entries 2 and 3 of the decoder's palette from two expanded endpoint values.
constexpr int Third(int a, int b) { return (2 * a + b + 1) / 3; }  // (2a + b + 1) / 3

// Partitions of up to 16 ordered points into runs i | j - i | k - j | n - k (entries 0, 2, 3, 1)
// are scored in lanes, one per pair (j, k) with j descending, the loop over i running across
// them: the share of the points' spread along the axis that least squares explains is
// weight * (P_i + P_j + P_k)^2, P being the prefix sums of the centred positions.
constexpr int kPairs = (kPixels + 1) * (kPixels + 2) / 2;
constexpr int kLanes = (kPairs + 3) / 4 * 4;  // whole groups of four lanes

float PartitionWeight(int n, int i, int j, int k)
{
    const double n0 = i, n2 = j - i, n3 = k - j, n1 = n - k;
    // normal equations: endpoint 0 weighs 1, 0, 2/3, 1/3 on the four runs, endpoint 1 the rest
    const double a = n0 + (4 * n2 + n3) / 9, b = 2 * (n2 + n3) / 9, c = n1 + (n2 + 4 * n3) / 9;
    const double det = a * c - b * b;
    // one run alone leaves the endpoints undetermined: never a candidate
    return det < 1e-6 ? 0.f : static_cast<float>((a + 2 * b + c) / (9 * det));
}

struct Tables {
    uint8_t nearest[kChannels][256];  // field whose expansion is nearest to a value
    uint8_t below[kChannels][256];    // largest field whose expansion does not exceed a value
    uint8_t flatA[kChannels][256];    // a pair of fields whose entry 2 comes nearest to a value,
    uint8_t flatB[kChannels][256];    //   the closest such pair
    uint8_t laneJ[kLanes], laneK[kLanes];
    int lanesFrom[kPixels + 1];                  // lanes with j >= i, in whole groups
    alignas(16) float weight[kPixels + 1][kLanes];  // for 16 points; 0 where i > j

    Tables()
    {
        for (int ch = 0; ch < kChannels; ++ch) {
            const uint8_t* e = kExpand[ch];
            const int top = kFieldMax[ch];
            int field = 0;
            for (int v = 0; v < 256; ++v) {
                while (field < top && e[field + 1] <= v) ++field;
                below[ch][v] = static_cast<uint8_t>(field);
                const bool up = field < top && e[field + 1] - v < v - e[field];
                nearest[ch][v] = static_cast<uint8_t>(field + up);
            }
            // Every value entry 2 can take, with its closest pair; then each value takes the
            // nearest one of those.
            int spread[256];
            std::fill(std::begin(spread), std::end(spread), -1);
            for (int a = 0; a <= top; ++a)
                for (int b = 0; b <= top; ++b) {
                    const int p = Third(e[a], e[b]);
                    if (spread[p] >= 0 && std::abs(a - b) >= spread[p]) continue;
                    spread[p] = std::abs(a - b);
                    flatA[ch][p] = static_cast<uint8_t>(a), flatB[ch][p] = static_cast<uint8_t>(b);
                }
            for (int v = 0; v < 256; ++v) {
                int p = v;
                for (int d = 1; spread[p] < 0; ++d)
                    p = v - d >= 0 && spread[v - d] >= 0 ? v - d : v + d < 256 && spread[v + d] >= 0 ? v + d : v;
                if (p != v) flatA[ch][v] = flatA[ch][p], flatB[ch][v] = flatB[ch][p];
            }
        }
        int lane = 0;
        for (int j = kPixels; j >= 0; --j)
            for (int k = j; k <= kPixels; ++k, ++lane)
                laneJ[lane] = static_cast<uint8_t>(j), laneK[lane] = static_cast<uint8_t>(k);
        for (; lane < kLanes; ++lane) laneJ[lane] = 0, laneK[lane] = 0;
        for (int i = 0; i <= kPixels; ++i) {
            lanesFrom[i] = ((kPixels - i + 1) * (kPixels - i + 2) / 2 + 3) / 4 * 4;
            for (int l = 0; l < kLanes; ++l)
                weight[i][l] = l < kPairs && i <= laneJ[l] ? PartitionWeight(kPixels, i, laneJ[l], laneK[l]) : 0.f;
        }
    }
};

const Tables& Table()
{
    static const Tables tables;
    return tables;
}

struct Block {
    float value[kChannels][kPixels];  // channel-major; exact small integers
    int ivalue[kChannels][kPixels];
    int mask[kPixels];                // -1 for a visible pixel, 0 for padding
    int visible[kPixels];             // positions of the visible pixels
    int count;                        // of visible pixels
    int squares;                      // their squared channel values, summed
};

struct Fit {
    int f0[kChannels], f1[kChannels];  // endpoint fields per channel
    int index[kPixels];
    int error;                         // over the visible pixels of the decoded block
};

// A start: endpoints and the error of the decoded block with indices of its own, which the
// nearest entries can only lower.
struct Start {
    int f0[kChannels], f1[kChannels];
    int error;
};

// Each pixel takes the nearest entry of the palette exactly as the decoder builds it.
int Assign(const Block& b, const int* f0, const int* f1, int* index)
{
    float palette[4][kChannels];
    for (int ch = 0; ch < kChannels; ++ch) {
        const int a = kExpand[ch][f0[ch]], c = kExpand[ch][f1[ch]];
        palette[0][ch] = a, palette[1][ch] = c, palette[2][ch] = Third(a, c), palette[3][ch] = Third(c, a);
    }
    int distance[4][kPixels];
    for (int e = 0; e < 4; ++e) {
        const float q0 = palette[e][0], q1 = palette[e][1], q2 = palette[e][2];
        for (int i = 0; i < kPixels; ++i) {
            const float d0 = b.value[0][i] - q0, d1 = b.value[1][i] - q1, d2 = b.value[2][i] - q2;
            distance[e][i] = static_cast<int>(d0 * d0 + d1 * d1 + d2 * d2);
        }
    }
    int nearest[kPixels], error = 0;
    for (int i = 0; i < kPixels; ++i) {
        int best = distance[0][i], x = 0;
        const bool to1 = distance[1][i] < best;
        x = to1 ? 1 : x, best = to1 ? distance[1][i] : best;
        const bool to2 = distance[2][i] < best;
        x = to2 ? 2 : x, best = to2 ? distance[2][i] : best;
        const bool to3 = distance[3][i] < best;
        x = to3 ? 3 : x, best = to3 ? distance[3][i] : best;
        nearest[i] = x;
        error += best & b.mask[i];
    }
    std::memcpy(index, nearest, sizeof nearest);
    return error;
}

Fit Evaluate(const Block& b, const int* f0, const int* f1)
{
    Fit fit;
    std::memcpy(fit.f0, f0, sizeof fit.f0);
    std::memcpy(fit.f1, f1, sizeof fit.f1);
    fit.error = Assign(b, f0, f1, fit.index);
    return fit;
}

// Per palette entry: how many visible pixels take it, and their sum per channel.
struct EntrySums {
    int count[4];
    int sum[kChannels][4];
};

EntrySums SumsFor(const Block& b, const int* index)
{
    EntrySums s;
    for (int e = 0; e < 4; ++e) {
        int n = 0, s0 = 0, s1 = 0, s2 = 0;
        for (int i = 0; i < kPixels; ++i) {
            const int m = -(index[i] == e) & b.mask[i];
            n -= m, s0 += m & b.ivalue[0][i], s1 += m & b.ivalue[1][i], s2 += m & b.ivalue[2][i];
        }
        s.count[e] = n, s.sum[0][e] = s0, s.sum[1][e] = s1, s.sum[2][e] = s2;
    }
    return s;
}

// One channel's error for fixed indices, less the constant sum of squares:
// sum over entries of p * (count * p - 2 * sum).
inline int ChannelCost(const uint8_t* e, int fa, int fb, const int* count, const int* sum)
{
    const int a = e[fa], b = e[fb], p2 = Third(a, b), p3 = Third(b, a);
    return a * (count[0] * a - 2 * sum[0]) + b * (count[1] * b - 2 * sum[1]) + p2 * (count[2] * p2 - 2 * sum[2]) +
           p3 * (count[3] * p3 - 2 * sum[3]);
}

// The best endpoints for fixed indices: the least-squares solution, then, per channel (the error
// is separable once the indices are fixed), the fields bracketing it that decode best. Starting
// fields (may be null) stay unless something decodes better. Returns the error of the decoded
// block less the pixels' sum of squares.
int Solve(const EntrySums& s, const int* start0, const int* start1, int* f0, int* f1)
{
    const int* count = s.count;
    // Normal equations: endpoint 0 weighs 1, 0, 2/3, 1/3 on the four entries, endpoint 1 the rest.
    const float a = count[0] + (4 * count[2] + count[3]) / 9.f, bb = 2 * (count[2] + count[3]) / 9.f,
                c = count[1] + (count[2] + 4 * count[3]) / 9.f, det = a * c - bb * bb;
    const float inverse = det > 1e-3f ? 1 / det : 0.f;
    const Tables& t = Table();
    int total = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        const uint8_t* e = kExpand[ch];
        const int* sum = s.sum[ch];
        int best = 1 << 30, best0 = 0, best1 = 0;
        if (start0) best0 = start0[ch], best1 = start1[ch], best = ChannelCost(e, best0, best1, count, sum);
        if (inverse > 0) {
            const float x = sum[0] + (2 * sum[2] + sum[3]) / 3.f, y = sum[1] + (sum[2] + 2 * sum[3]) / 3.f;
            const float end0 = std::clamp((c * x - bb * y) * inverse, 0.f, 255.f);
            const float end1 = std::clamp((a * y - bb * x) * inverse, 0.f, 255.f);
            const int lo0 = t.below[ch][static_cast<int>(end0)], lo1 = t.below[ch][static_cast<int>(end1)];
            const int hi0 = std::min(lo0 + 1, kFieldMax[ch]), hi1 = std::min(lo1 + 1, kFieldMax[ch]);
            for (const int u : {lo0, hi0})
                for (const int v : {lo1, hi1}) {
                    const int cost = ChannelCost(e, u, v, count, sum);
                    const bool lower = cost < best;
                    best = lower ? cost : best, best0 = lower ? u : best0, best1 = lower ? v : best1;
                }
        }
        f0[ch] = best0, f1[ch] = best1;
        total += best;
    }
    return total;
}

// Alternates endpoints for the indices and indices for the endpoints while the error falls.
Fit Polish(const Block& b, Fit fit)
{
    for (int round = 0; round < kMaxRounds; ++round) {
        int f0[kChannels], f1[kChannels];
        Solve(SumsFor(b, fit.index), fit.f0, fit.f1, f0, f1);
        const Fit next = Evaluate(b, f0, f1);
        if (next.error >= fit.error) break;
        fit = next;
    }
    return fit;
}

// Endpoint steps tried by Refine: one channel of one endpoint; one endpoint along the grey axis;
// one channel of both endpoints, towards or away from each other.
enum class Moves { First, Second, Apart };
struct Step {
    Moves moves;
    int delta[kChannels];
};
constexpr Step kSteps[] = {
    {Moves::First, {-1, 0, 0}},   {Moves::First, {1, 0, 0}},   {Moves::First, {0, -1, 0}},   {Moves::First, {0, 1, 0}},
    {Moves::First, {0, 0, -1}},   {Moves::First, {0, 0, 1}},   {Moves::Second, {-1, 0, 0}},  {Moves::Second, {1, 0, 0}},
    {Moves::Second, {0, -1, 0}},  {Moves::Second, {0, 1, 0}},  {Moves::Second, {0, 0, -1}},  {Moves::Second, {0, 0, 1}},
    {Moves::First, {-1, -1, -1}}, {Moves::First, {1, 1, 1}},   {Moves::Second, {-1, -1, -1}}, {Moves::Second, {1, 1, 1}},
    {Moves::Apart, {-1, 0, 0}},   {Moves::Apart, {1, 0, 0}},   {Moves::Apart, {0, -1, 0}},   {Moves::Apart, {0, 1, 0}},
    {Moves::Apart, {0, 0, -1}},   {Moves::Apart, {0, 0, 1}},
};

// Steps the endpoints while the decoded block's error falls, the indices following: solving for
// fixed indices cannot see a step that pays only once some pixels change entries.
Fit Refine(const Block& b, Fit fit)
{
    for (int pass = 0; pass < kRefinePasses && fit.error > kRefineFrom; ++pass) {
        bool moved = false;
        for (const Step& step : kSteps) {
            int f[2][kChannels];
            std::memcpy(f[0], fit.f0, sizeof f[0]);
            std::memcpy(f[1], fit.f1, sizeof f[1]);
            bool inside = true;
            for (int ch = 0; ch < kChannels; ++ch) {
                if (step.moves != Moves::Second) f[0][ch] += step.delta[ch];
                if (step.moves == Moves::Second) f[1][ch] += step.delta[ch];
                if (step.moves == Moves::Apart) f[1][ch] -= step.delta[ch];
                for (int e = 0; e < 2; ++e) inside = inside && f[e][ch] >= 0 && f[e][ch] <= kFieldMax[ch];
            }
            if (!inside) continue;
            const Fit next = Evaluate(b, f[0], f[1]);
            if (next.error < fit.error) fit = next, moved = true;
        }
        if (!moved) break;
    }
    return fit;
}

// The partitions of the visible pixels, ordered along the axis, that least squares fits best,
// each solved exactly. Returns how many (at most kCandidatePartitions).
int PartitionStarts(const Block& b, const float* axis, Start* out)
{
    const int n = b.count;
    float t[kPixels], mean = 0;
    int order[kPixels];
    for (int m = 0; m < n; ++m) {
        const int i = b.visible[m];
        t[m] = b.value[0][i] * axis[0] + b.value[1][i] * axis[1] + b.value[2][i] * axis[2];
        mean += t[m];
        order[m] = m;
    }
    mean /= static_cast<float>(n);
    for (int m = 1; m < n; ++m) {
        const int o = order[m];
        int q = m;
        for (; q > 0 && t[order[q - 1]] > t[o]; --q) order[q] = order[q - 1];
        order[q] = o;
    }
    float prefix[kPixels + 1] = {};
    int channelPrefix[kChannels][kPixels + 1] = {};
    for (int m = 0; m < n; ++m) {
        const int i = b.visible[order[m]];
        prefix[m + 1] = prefix[m] + (t[order[m]] - mean);
        for (int ch = 0; ch < kChannels; ++ch) channelPrefix[ch][m + 1] = channelPrefix[ch][m] + b.ivalue[ch][i];
    }
    for (int m = n + 1; m <= kPixels; ++m) prefix[m] = prefix[n];

    // Fewer visible pixels (a block cut by the picture's edge) need weights of their own.
    const Tables& tables = Table();
    const float(*weight)[kLanes] = tables.weight;
    float ownWeight[kPixels + 1][kLanes];
    if (n != kPixels) {
        for (int i = 0; i <= kPixels; ++i)
            for (int l = 0; l < kLanes; ++l) {
                const int j = tables.laneJ[l], k = tables.laneK[l];
                ownWeight[i][l] = l < kPairs && i <= j && k <= n ? PartitionWeight(n, i, j, k) : 0.f;
            }
        weight = ownWeight;
    }

    // Per lane (j, k), the best i. The loop runs over whole groups of four lanes without a branch,
    // which the compiler turns into vector operations.
    alignas(16) float pairSum[kLanes];
    int lane = 0;
    for (int j = kPixels; j >= 0; --j)
        for (int k = j; k <= kPixels; ++k) pairSum[lane++] = prefix[j] + prefix[k];
    for (; lane < kLanes; ++lane) pairSum[lane] = 0;
    alignas(16) float laneScore[kLanes] = {};
    alignas(16) int laneI[kLanes] = {};
    for (int i = 0; i <= n; ++i) {
        const float p = prefix[i];
        const float* w = weight[i];
        for (int group = 0; group < tables.lanesFrom[i]; group += 4)
            for (int l = group; l < group + 4; ++l) {
                const float x = p + pairSum[l];
                const float score = w[l] * x * x;
                const float old = laneScore[l];
                const int better = -(score > old);
                laneScore[l] = score > old ? score : old;
                laneI[l] = (i & better) | (laneI[l] & ~better);
            }
    }

    // The best lanes, best first.
    float score[kCandidatePartitions];
    int split[kCandidatePartitions][3];
    int found = 0;
    float floor = 0;  // a lane must score above this: the last kept one, once all are taken
    for (int l = 0; l < kLanes; ++l) {
        const float f = laneScore[l];
        if (f <= floor) continue;
        int q = found < kCandidatePartitions ? found++ : kCandidatePartitions - 1;
        for (; q > 0 && score[q - 1] < f; --q) {
            score[q] = score[q - 1];
            std::memcpy(split[q], split[q - 1], sizeof split[q]);
        }
        score[q] = f, split[q][0] = laneI[l], split[q][1] = tables.laneJ[l], split[q][2] = tables.laneK[l];
        if (found == kCandidatePartitions) floor = score[kCandidatePartitions - 1];
    }

    for (int c = 0; c < found; ++c) {
        const int i = split[c][0], j = split[c][1], k = split[c][2];
        EntrySums s;
        s.count[0] = i, s.count[1] = n - k, s.count[2] = j - i, s.count[3] = k - j;
        for (int ch = 0; ch < kChannels; ++ch) {
            const int* p = channelPrefix[ch];
            s.sum[ch][0] = p[i], s.sum[ch][1] = p[n] - p[k], s.sum[ch][2] = p[j] - p[i], s.sum[ch][3] = p[k] - p[j];
        }
        out[c].error = Solve(s, nullptr, nullptr, out[c].f0, out[c].f1) + b.squares;
    }
    return found;
}

Fit FitBlock(const Block& b)
{
    const Tables& tables = Table();
    float mean[kChannels];
    int total[kChannels];
    bool flat = true;
    for (int ch = 0; ch < kChannels; ++ch) {
        int sum = 0, lo = 255, hi = 0;
        for (int m = 0; m < b.count; ++m) {
            const int v = b.ivalue[ch][b.visible[m]];
            sum += v, lo = std::min(lo, v), hi = std::max(hi, v);
        }
        total[ch] = sum;
        mean[ch] = static_cast<float>(sum) / static_cast<float>(b.count);
        flat = flat && lo == hi;
    }

    // One colour for the whole block: entry 2 of the pair that comes nearest to the mean.
    Start one;
    one.error = b.squares;
    for (int ch = 0; ch < kChannels; ++ch) {
        const int v = static_cast<int>(mean[ch] + 0.5f);
        one.f0[ch] = tables.flatA[ch][v], one.f1[ch] = tables.flatB[ch][v];
        const int count[4] = {0, 0, b.count, 0}, sum[4] = {0, 0, total[ch], 0};
        one.error += ChannelCost(kExpand[ch], one.f0[ch], one.f1[ch], count, sum);
    }
    if (flat) return Evaluate(b, one.f0, one.f1);

    // Principal axis by power iteration, from the covariance column of the widest channel (the
    // channels' ranges could be orthogonal to the axis).
    float c00 = 0, c01 = 0, c02 = 0, c11 = 0, c12 = 0, c22 = 0;
    for (int m = 0; m < b.count; ++m) {
        const int i = b.visible[m];
        const float d0 = b.value[0][i] - mean[0], d1 = b.value[1][i] - mean[1], d2 = b.value[2][i] - mean[2];
        c00 += d0 * d0, c01 += d0 * d1, c02 += d0 * d2, c11 += d1 * d1, c12 += d1 * d2, c22 += d2 * d2;
    }
    const float cov[3][3] = {{c00, c01, c02}, {c01, c11, c12}, {c02, c12, c22}};
    const int widest = c11 >= c00 && c11 >= c22 ? 1 : c22 >= c00 ? 2 : 0;
    float axis[3] = {cov[0][widest], cov[1][widest], cov[2][widest]};
    for (int round = 0; round < 8; ++round) {
        float next[3];
        for (int r = 0; r < 3; ++r) next[r] = cov[r][0] * axis[0] + cov[r][1] * axis[1] + cov[r][2] * axis[2];
        const float scale = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
        if (scale < 1e-6f) break;
        for (int r = 0; r < 3; ++r) axis[r] = next[r] / scale;
    }

    // The ends of the pixels' spread along the axis.
    const float length2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    float tmin = 0, tmax = 0;
    for (int m = 0; m < b.count; ++m) {
        const int i = b.visible[m];
        const float t = ((b.value[0][i] - mean[0]) * axis[0] + (b.value[1][i] - mean[1]) * axis[1] +
                         (b.value[2][i] - mean[2]) * axis[2]) / length2;
        tmin = std::min(tmin, t), tmax = std::max(tmax, t);
    }
    int f0[kChannels], f1[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) {
        f0[ch] = tables.nearest[ch][static_cast<int>(std::clamp(mean[ch] + tmax * axis[ch] + 0.5f, 0.f, 255.f))];
        f1[ch] = tables.nearest[ch][static_cast<int>(std::clamp(mean[ch] + tmin * axis[ch] + 0.5f, 0.f, 255.f))];
    }
    const Fit ends = Evaluate(b, f0, f1);
    if (ends.error <= kEasyError) {
        Fit best = Polish(b, ends);
        if (one.error < best.error) {
            const Fit flatFit = Evaluate(b, one.f0, one.f1);
            if (flatFit.error < best.error) best = flatFit;
        }
        return Refine(b, best);
    }

    Start starts[kCandidatePartitions + 1];
    int count = PartitionStarts(b, axis, starts);
    starts[count++] = one;
    const Start& pick =
        *std::min_element(starts, starts + count, [](const Start& x, const Start& y) { return x.error < y.error; });
    Fit best = Polish(b, Evaluate(b, pick.f0, pick.f1));
    if (ends.error * 100 < pick.error * kEndsWorsePercent) {
        const Fit fromEnds = Polish(b, ends);
        if (fromEnds.error < best.error) best = fromEnds;
    }
    return Refine(b, best);
}

void Gather(const uint8_t* src, std::size_t pitch, int visibleColumns, int visibleRows, Block& b)
{
    b.count = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int i = y * 4 + x;
            const uint8_t* p = src + y * pitch + x * 4;
            for (int ch = 0; ch < kChannels; ++ch) b.ivalue[ch][i] = p[ch], b.value[ch][i] = p[ch];
            const bool shown = x < visibleColumns && y < visibleRows;
            b.mask[i] = shown ? -1 : 0;
            if (shown) b.visible[b.count++] = i;
        }
    if (b.count == 0) {
        // Nothing of it shows: fit the padding as it is.
        for (int i = 0; i < kPixels; ++i) b.mask[i] = -1, b.visible[i] = i;
        b.count = kPixels;
    }
    b.squares = 0;
    for (int m = 0; m < b.count; ++m)
        for (int ch = 0; ch < kChannels; ++ch) b.squares += b.ivalue[ch][b.visible[m]] * b.ivalue[ch][b.visible[m]];
}

// Colour 0 is stored as the larger value; swapping the endpoints swaps entries 0 with 1 and 2
// with 3. Equal endpoints come with index 0 throughout (the nearest entry on a four-way tie),
// the one entry that reads the same in every mode.
void Store(const Fit& fit, uint8_t* block)
{
    uint16_t c0 = 0, c1 = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        c0 = static_cast<uint16_t>(c0 | fit.f0[ch] << kFieldShift[ch]);
        c1 = static_cast<uint16_t>(c1 | fit.f1[ch] << kFieldShift[ch]);
    }
    const int flip = c0 < c1 ? 1 : 0;
    if (flip) std::swap(c0, c1);
    block[8] = static_cast<uint8_t>(c0), block[9] = static_cast<uint8_t>(c0 >> 8);
    block[10] = static_cast<uint8_t>(c1), block[11] = static_cast<uint8_t>(c1 >> 8);
    for (int row = 0; row < 4; ++row) {
        int bits = 0;
        for (int col = 0; col < 4; ++col) bits |= (fit.index[row * 4 + col] ^ flip) << (2 * col);
        block[12 + row] = static_cast<uint8_t>(bits);
    }
}

}  // namespace

void EncodeColourHalves(const uint8_t* grid, int side, int width, int height, uint8_t* blocks)
{
    const int n = side / 4;
    const std::size_t pitch = static_cast<std::size_t>(side) * kPixelBytes;
    Block b;
    for (int by = 0; by < n; ++by)
        for (int bx = 0; bx < n; ++bx, blocks += kBlockBytes) {
            Gather(grid + by * 4 * pitch + static_cast<std::size_t>(bx) * 4 * kPixelBytes, pitch, width - bx * 4,
                   height - by * 4, b);
            Store(FitBlock(b), blocks);
        }
}

std::vector<uint8_t> EncodeBlocks(const uint8_t* grid, int side)
{
    const Tables& tables = Table();
    std::vector<uint8_t> blocks(static_cast<std::size_t>(BlockPayloadBytes(side)), 0xFF);
    const int n = side / 4;
    const std::size_t pitch = static_cast<std::size_t>(side) * kPixelBytes;
    uint8_t* out = blocks.data();
    Block b;
    for (int by = 0; by < n; ++by)
        for (int bx = 0; bx < n; ++bx, out += kBlockBytes) {
            Gather(grid + by * 4 * pitch + static_cast<std::size_t>(bx) * 4 * kPixelBytes, pitch, 4, 4, b);
            int dark = 0, bright = 0, low = 1 << 30, high = -1;
            for (int i = 0; i < kPixels; ++i) {
                const int luma = b.ivalue[0][i] + 2 * b.ivalue[1][i] + b.ivalue[2][i];
                if (luma < low) low = luma, dark = i;
                if (luma > high) high = luma, bright = i;
            }
            int f0[kChannels], f1[kChannels];
            for (int ch = 0; ch < kChannels; ++ch)
                f0[ch] = tables.nearest[ch][b.ivalue[ch][bright]], f1[ch] = tables.nearest[ch][b.ivalue[ch][dark]];
            Store(Evaluate(b, f0, f1), out);
        }
    return blocks;
}

}  // namespace kao::library
