// Converting the 40 name labels of a page, against copying the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "text/code_tables.h"

namespace {

// 40 names of two to four characters, as a page of the grid shows them; every fifth holds a
// character outside GB2312, as about one name in seven of the game's list does.
std::vector<std::string> PageNames()
{
    const std::vector<std::string> family = {"曹", "刘", "孙", "诸葛", "司马", "夏侯", "关", "张", "赵", "马"};
    const std::vector<std::string> given = {"操", "备", "权", "亮", "懿", "惇", "羽", "飞", "云", "超",
                                            "丕", "禅", "坚", "瑾", "昭", "渊", "兴", "苞", "统", "岱"};
    std::vector<std::string> names;
    // Ten family names against twenty given ones: for i = 3 this yields 诸葛 + 亮, then, since 3 % 3
    // == 0, given[21 % 20] = 备, giving 诸葛亮备.
    for (int i = 0; i < 40; ++i) {
        std::string name = family[static_cast<std::size_t>(i) % family.size()] + given[static_cast<std::size_t>(i) % given.size()];
        if (i % 3 == 0) name += given[static_cast<std::size_t>(i * 7) % given.size()];
        // Names 0, 5, … 35 gain this character, 8 of the 40.
        if (i % 5 == 0) name += "丂";
        names.push_back(name);
    }
    return names;
}

kao::text::CodeTables& Tables()
{
    // Built once on the first call, under the language's thread-safe static initialisation, and
    // shared by every benchmark; each benchmark calls Tables() before its timed loop, so the
    // loading never counts in a round.
    static kao::text::CodeTables tables = [] {
        kao::text::CodeTables t({KAO_DATA_DIR_FOR_BENCH});
        // Without tables no conversion benchmark can run, so the process exits with 1 rather than
        // report figures.
        if (!t.load()) {
            std::fprintf(stderr, "text_bench: no code tables in %s\n", KAO_DATA_DIR_FOR_BENCH);
            std::exit(1);
        }
        return t;
    }();
    return tables;
}

void SetBytes(benchmark::State& state, const std::vector<std::string>& names)
{
    std::size_t bytes = 0;
    for (const auto& n : names) bytes += n.size();
    // Counts the input bytes of one iteration, so the rate is iterations × bytes over the time;
    // the Big5 benchmark passes its labels, not the names.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_CopyPageNames(benchmark::State& state)
{
    // Built before the loop, untimed, as in every benchmark here, so each round measures only
    // per-name work.
    const auto names = PageNames();
    for (auto _ : state) {
        for (const auto& name : names) {
            std::string copy(name);
            // Keeps the compiler from dropping a copy nobody reads.
            benchmark::DoNotOptimize(copy);
        }
    }
    SetBytes(state, names);
}
BENCHMARK(BM_CopyPageNames);

void BM_GbToBig5PageNames(benchmark::State& state)
{
    const auto names = PageNames();
    auto& tables = Tables();
    for (auto _ : state) {
        for (const auto& name : names) {
            std::string label = tables.GbToBig5(name);
            benchmark::DoNotOptimize(label);
        }
    }
    SetBytes(state, names);
}
BENCHMARK(BM_GbToBig5PageNames);

void BM_Big5ToGbPageNames(benchmark::State& state)
{
    auto& tables = Tables();
    std::vector<std::string> labels;
    // The labels are converted once, untimed, so the loop measures Big5ToGb alone.
    for (const auto& name : PageNames()) labels.push_back(tables.GbToBig5(name));
    for (auto _ : state) {
        for (const auto& label : labels) {
            std::string name = tables.Big5ToGb(label);
            benchmark::DoNotOptimize(name);
        }
    }
    SetBytes(state, labels);
}
BENCHMARK(BM_Big5ToGbPageNames);

// The table walk alone, on GBK bytes: what the conversion costs without iconv on either side.
void BM_GbToBig5BytesPageNames(benchmark::State& state)
{
    auto& tables = Tables();
    kao::text::Codec gbk = kao::text::Codec::Encoder(kao::text::DoubleByteCode::Gbk);
    std::vector<std::string> gbkNames;
    // Encoded once before timing; Replace lets a character GBK lacks yield a substitute rather
    // than a failed result.
    for (const auto& name : PageNames()) gbkNames.push_back(gbk.Convert(name, kao::text::OnBadInput::Replace)->text);
    for (auto _ : state) {
        for (const auto& name : gbkNames) {
            std::string big5 = tables.GbToBig5Bytes(name);
            benchmark::DoNotOptimize(big5);
        }
    }
    SetBytes(state, gbkNames);
}
BENCHMARK(BM_GbToBig5BytesPageNames);

}  // namespace

int main(int argc, char** argv)
{
    // None of these ratios sets a Bar, so each prints its figure and spread only and none can make
    // the run return 1.
    return kao::bench::RunWithRatios(argc, argv, {
        {"BM_GbToBig5PageNames", "BM_CopyPageNames", "40 names to traditional script vs copying them"},
        {"BM_Big5ToGbPageNames", "BM_CopyPageNames", "40 labels back to simplified vs copying them"},
        {"BM_GbToBig5BytesPageNames", "BM_CopyPageNames", "table walk alone vs copying"},
    });
}
