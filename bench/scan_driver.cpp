// Runs the core's scan and dupe pass over a real tree with a host that records nothing, and
// times the two apart: what the dupe pass costs next to the scan of the same catalogue.
//
// With --catalog FILE the scan keeps a catalogue in FILE, and its time includes loading the
// records and writing what changed (begin_s and finish_s tell those two apart). With --dat the scan
// also matches every ROM against the DATs, as orbisco-cli --dat does. With --search the scan is the
// Search command over DIR with its subfolders, as both programs run it (the tree walk's read-ahead
// threads included).
//
//   orbisco-bench-scan [--checks] [--dupes] [--dat FILE]... [--repeat N] [--catalog FILE]
//                      [--search] DIR

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SilentHost.h"
#include "catalog/CatalogSearch.h"
#include "catalog/GbDirs.h"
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
    bool bSearch = false;
    int nRepeat = 1;
    std::string strDir;
    std::string strCatalog;
    std::vector<CDatFile> dats;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--checks") == 0)
            bChecks = true;
        else if (std::strcmp(argv[i], "--dupes") == 0)
            bDupes = true;
        else if (std::strcmp(argv[i], "--search") == 0)
            bSearch = true;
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
                     "[--catalog FILE] [--search] DIR\n");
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
        search.SetRomChecks(bChecks);
        const auto scanStart = std::chrono::steady_clock::now();
        CCatalogSession session(strCatalog, false);
        double dBegin = 0;
        if (!strCatalog.empty()) {
            if (session.Begin({{strDir, true}}, WallClockNs())) {
                search.SetRecall(session.GetRecall());
            }
            dBegin = Seconds(scanStart);
        }
        // The tree is searched as the programs search it (the walk's own threads reading
        // ahead); --search is what it always is now.
        (void)bSearch;
        host.m_selected = MakeComboItem({strDir, true});
        search.OnSearch();
        double dFinish = 0;
        if (!strCatalog.empty()) {
            const auto finishStart = std::chrono::steady_clock::now();
            session.Finish(true);
            dFinish = Seconds(finishStart);
        }
        const int nRows = search.GetRows().GetRowCount();
        if (nRows > 0) (void)search.GetRows().GetItemData(0);  // settles the row order
        const double dScan = Seconds(scanStart);
        double dDupes = 0;
        if (bDupes) {
            const auto dupeStart = std::chrono::steady_clock::now();
            search.FindDupes();
            dDupes = Seconds(dupeStart);
        }
        std::printf("entries %d damaged %lld dupes %lld messages %ld scan_s %.6f dupes_s %.6f",
                    doc.GetEntryCount(), static_cast<long long>(search.GetDamagedCount()),
                    static_cast<long long>(search.GetDupeCount()), host.m_nMessages, dScan, dDupes);
        // The catalogue's own parts of the scan's time: opening and loading, then telling
        // the changes and writing the records.
        if (!strCatalog.empty()) {
            std::printf(" recalled %lld begin_s %.6f finish_s %.6f", session.GetRecalledCount(),
                        dBegin, dFinish);
        }
        std::printf("\n");
    }
    return 0;
}
