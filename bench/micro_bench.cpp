// Micro-benchmarks of the hot paths: the row texts, the search filter, the header identity,
// the dupe pass over in-memory catalogues and the whole-file checksum against a plain read.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "SilentHost.h"
#include "SyntheticRom.h"
#include "catalog/CatalogSearch.h"
#include "catalog/ColumnTable.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/RomList.h"
#include "catalog/SearchCriteria.h"
#include "catalog/ShownRows.h"
#include "header/GameboyHeader.h"
#include "platform/RomSource.h"

namespace {

using H = CGameboyHeader;

const std::vector<HeaderBlock>& Headers() {
    static const std::vector<HeaderBlock> s_headers = [] {
        std::vector<HeaderBlock> headers;
        for (std::uint64_t i = 0; i < 4096; ++i) headers.push_back(bench::MakeHeaderBlock(i + 1));
        return headers;
    }();
    return s_headers;
}

void BM_RowTexts(benchmark::State& state) {
    const auto& headers = Headers();
    std::size_t i = 0;
    for (auto _ : state) {
        RowTexts texts = MakeRowTexts(headers[i++ % headers.size()], "Pocket 12345.gbc");
        benchmark::DoNotOptimize(texts);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowTexts);

void BM_Matches(benchmark::State& state) {
    const auto& headers = Headers();
    SearchCriteria criteria;
    if (state.range(0) == 0) {
        criteria.m_bMbc5 = 1;
        criteria.m_bJapan = 1;
        criteria.m_bBattery = 1;
    } else {
        criteria.m_strProducer = H::GetLicenseeName(0);
        criteria.m_strCrc = "1234";
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(criteria.Matches(headers[i++ % headers.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matches)->Arg(0)->Arg(1)->ArgName("producer_crc");

// Arg 0: pairs that differ (most pairs of a catalogue); 1: equal pairs, all twelve fields.
void BM_IsSameHeader(benchmark::State& state) {
    const auto& headers = Headers();
    const bool bEqual = state.range(0) == 1;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& a = headers[i % headers.size()];
        const auto& b = bEqual ? a : headers[(i + 1) % headers.size()];
        benchmark::DoNotOptimize(H::IsSameHeader(a.data(), b.data()));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsSameHeader)->Arg(0)->Arg(1)->ArgName("equal");

// A catalogue of sound entries, one in ten a copy of an earlier ROM, so no file is read.
std::unique_ptr<COrbiscoDoc> MakeCatalogue(std::size_t nEntries) {
    auto pDoc = std::make_unique<COrbiscoDoc>();
    bench::CSplitMix rng(42);
    std::vector<std::uint64_t> seeds;
    for (std::size_t i = 0; i < nEntries; ++i) {
        std::uint64_t nSeed = 0;
        if (!seeds.empty() && rng.Chance(100)) {
            nSeed = seeds[rng.Below(static_cast<std::uint32_t>(seeds.size()))];
        } else {
            nSeed = rng.Next();
            seeds.push_back(nSeed);
        }
        auto pEntry = std::make_unique<CRomEntry>();
        pEntry->m_header = bench::MakeHeaderBlock(nSeed);
        pEntry->m_strFileName = "game" + std::to_string(i) + ".gb";
        pEntry->m_locator.strPath = "/nowhere/a00/b0/c0/" + pEntry->m_strFileName;
        pEntry->m_status = kRomSound;
        pDoc->AddEntry(std::move(pEntry));
    }
    return pDoc;
}

void BM_FindDupes(benchmark::State& state) {
    const auto pDoc = MakeCatalogue(static_cast<std::size_t>(state.range(0)));
    bench::CSilentHost host;
    CCatalogSearch search(*pDoc, host);
    for (auto _ : state) {
        search.FindDupes();
        benchmark::DoNotOptimize(search.GetDupeCount());
    }
    state.SetLabel(std::to_string(search.GetDupeCount()) + " pairs");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindDupes)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The list's sort and filter over a catalogue, as a header click and a keystroke in the
// filter field run them: the whole shown order made afresh.
struct ListRig {
    std::unique_ptr<COrbiscoDoc> pDoc;
    CRomList rows;
    explicit ListRig(std::size_t nEntries) : pDoc(MakeCatalogue(nEntries)), rows(*pDoc) {
        for (int i = 0; i < pDoc->GetEntryCount(); ++i) rows.InsertRow(i);
        rows.GetItemData(0);  // the rows settle into the list's own order once
    }
};

// Arg 1: the column (0 File Name descending, 1 Internal Name, 2 Version, 5 Company).
void BM_SortShownRows(benchmark::State& state) {
    ListRig rig(static_cast<std::size_t>(state.range(0)));
    CShownRows shown(rig.rows, *rig.pDoc);
    const auto nColumn = static_cast<std::size_t>(state.range(1));
    bool bDescending = false;
    for (auto _ : state) {
        // Alternating directions, so no pass starts from the order it makes.
        bDescending = !bDescending;
        shown.SetSort(&kColumns[nColumn], nColumn == 0 || bDescending);
        benchmark::DoNotOptimize(shown.GetListRow(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortShownRows)
    ->ArgsProduct({{100000}, {0, 1, 2, 5}})
    ->ArgNames({"rows", "column"})
    ->Unit(benchmark::kMillisecond);

// Arg 1: 0 a keystroke with the filter's texts already gathered, 1 the first keystroke,
// which gathers them.
void BM_FilterShownRows(benchmark::State& state) {
    ListRig rig(static_cast<std::size_t>(state.range(0)));
    const bool bFirst = state.range(1) == 1;
    auto pShown = std::make_unique<CShownRows>(rig.rows, *rig.pDoc);
    const char* texts[] = {"game1", "game12", "game123", "nintendo"};
    std::size_t i = 0;
    for (auto _ : state) {
        if (bFirst) {
            state.PauseTiming();
            pShown = std::make_unique<CShownRows>(rig.rows, *rig.pDoc);
            state.ResumeTiming();
        }
        pShown->SetFilter(texts[i++ % std::size(texts)]);
        benchmark::DoNotOptimize(pShown->GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FilterShownRows)
    ->ArgsProduct({{100000}, {0, 1}})
    ->ArgNames({"rows", "first"})
    ->Unit(benchmark::kMillisecond);

// The same with the processor's caches emptied before each pass, as after a scan that has
// read many other things: a repeated pass over 10^5 warm entries finds their headers in
// the last-level cache, one over 10^6 cannot.
void BM_FindDupesCold(benchmark::State& state) {
    const auto pDoc = MakeCatalogue(static_cast<std::size_t>(state.range(0)));
    bench::CSilentHost host;
    CCatalogSearch search(*pDoc, host);
    std::vector<std::uint64_t> evict(std::size_t{128} << 20 >> 3);  // 128 MiB
    std::uint64_t nSink = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < evict.size(); i += 8) nSink += ++evict[i];
        benchmark::DoNotOptimize(nSink);
        state.ResumeTiming();
        search.FindDupes();
        benchmark::DoNotOptimize(search.GetDupeCount());
    }
    state.SetLabel(std::to_string(search.GetDupeCount()) + " pairs");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindDupesCold)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SumChunk(benchmark::State& state) {
    std::vector<std::uint8_t> chunk(0x8000);
    bench::CSplitMix rng(7);
    for (auto& byte : chunk) byte = static_cast<std::uint8_t>(rng.Next());
    for (auto _ : state) benchmark::DoNotOptimize(H::SumChunk(chunk.data()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_SumChunk);

// Full-size images in a temporary folder, written once and removed at exit; warm in cache
// after the first pass.
class CImageFolder {
public:
    CImageFolder() {
        m_root = std::filesystem::temp_directory_path() /
                 ("orbisco-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        for (std::uint64_t i = 0; i < 32; ++i) {
            bench::ImageRecipe wanted;
            wanted.nRomSeed = 1000 + i;
            wanted.nRomSizeCode = 5;  // 1 MiB
            const auto image = bench::MakeImage(wanted);
            const std::string strPath = (m_root / ("rom" + std::to_string(i) + ".gb")).string();
            std::ofstream(strPath, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()),
                       static_cast<std::streamsize>(image.size()));
            m_paths.push_back(strPath);
            m_nBytes += image.size();
        }
    }
    ~CImageFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::vector<std::string>& Paths() const { return m_paths; }
    std::int64_t Bytes() const { return static_cast<std::int64_t>(m_nBytes); }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_paths;
    std::size_t m_nBytes = 0;
};

const CImageFolder& Images() {
    static const CImageFolder s_images;
    return s_images;
}

void BM_CalcChecksum(benchmark::State& state) {
    const auto& images = Images();
    for (auto _ : state) {
        for (const auto& strPath : images.Paths())
            benchmark::DoNotOptimize(H::CalcChecksum(*OpenRomSource({strPath, {}})));
    }
    state.SetBytesProcessed(state.iterations() * images.Bytes());
}
BENCHMARK(BM_CalcChecksum)->Unit(benchmark::kMillisecond);

// The plain read loop the checksum is held against: open, read 32 KiB blocks, close.
void BM_PlainReadLoop(benchmark::State& state) {
    const auto& images = Images();
    alignas(64) static unsigned char s_block[0x8000];
    for (auto _ : state) {
        for (const auto& strPath : images.Paths()) {
            const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, s_block, sizeof s_block) > 0) benchmark::ClobberMemory();
            ::close(fd);
        }
    }
    state.SetBytesProcessed(state.iterations() * images.Bytes());
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
