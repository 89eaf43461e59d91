// Runs the core's scan and dupe pass over a real tree with a host that records nothing, and
// times the two apart: what the dupe pass costs next to the scan of the same catalogue.
//
// With --catalog FILE the scan keeps a catalogue in FILE, and its time includes loading the
// records and writing what changed. With --dat the scan also matches every ROM against the
// DATs, as orbisco-cli --dat does.
//
//   orbisco-bench-scan [--checks] [--dupes] [--dat FILE]... [--repeat N] [--catalog FILE] DIR

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SilentHost.h"
#include "catalog/CatalogSearch.h"
#include "catalog/OrbiscoDoc.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "store/CatalogSession.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    bool bChecks = false;
    bool bDupes = false;
    int nRepeat = 1;
    std::string strDir;
    std::string strCatalog;
    std::vector<CDatFile> dats;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--checks") == 0)
            bChecks = true;
        else if (std::strcmp(argv[i], "--dupes") == 0)
            bDupes = true;
        else if (std::strcmp(argv[i], "--dat") == 0 && i + 1 < argc)
            dats.push_back(LoadDatFile(argv[++i]));
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            nRepeat = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--catalog") == 0 && i + 1 < argc)
            strCatalog = argv[++i];
        else
            strDir = argv[i];
    }
    if (strDir.empty() || nRepeat < 1) {
        std::fprintf(stderr,
                     "usage: orbisco-bench-scan [--checks] [--dupes] [--dat FILE]... [--repeat N] "
                     "[--catalog FILE] "
                     "DIR\n");
        return 2;
    }
    const bool bDats = !dats.empty();
    const CDatSet set(std::move(dats));
    for (int n = 0; n < nRepeat; ++n) {
        COrbiscoDoc doc;
        bench::CSilentHost host;
        CCatalogSearch search(doc, host);
        CDatVerifier verifier(set);
        if (bDats) search.SetContentWork(&verifier);
        search.m_bRomChecks = bChecks ? 1 : 0;
        const auto scanStart = std::chrono::steady_clock::now();
        CCatalogSession session(strCatalog, false);
        if (!strCatalog.empty()) {
            const auto nNowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
            if (session.Begin({{strDir, true}}, nNowNs)) search.SetRecall(session.GetRecall());
        }
        search.ScanDirectoryTree(strDir, false);
        if (!strCatalog.empty()) session.Finish(true);
        const int nRows = search.GetRows().GetRowCount();
        if (nRows > 0) (void)search.GetRows().GetItemData(0);  // settles the row order
        const double dScan = Seconds(scanStart);
        double dDupes = 0;
        if (bDupes) {
            const auto dupeStart = std::chrono::steady_clock::now();
            search.FindDupes();
            dDupes = Seconds(dupeStart);
        }
        std::printf("entries %d damaged %lld dupes %lld messages %ld scan_s %.6f dupes_s %.6f\n",
                    doc.GetEntryCount(), static_cast<long long>(search.m_nDamagedCount),
                    static_cast<long long>(search.m_nDupeCount), host.m_nMessages, dScan, dDupes);
    }
    return 0;
}
