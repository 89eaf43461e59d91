/*
 * Turns the bytes of one read, or hashes kept from an earlier one, into a DAT verdict for each
 * catalogue entry, and answers columns, counts and lists from those verdicts. MakeSink, Conclude
 * and ConcludeUnreadable hand out sinks that share CVerdictSink; OnCatalogued takes the verdict
 * out of the sink and files it in m_verdicts by entry number. Questions about an entry go through
 * GetVerdict, which gives null where no verdict was filed. The rom numbers in a verdict have a
 * meaning only in m_set, so after a change of DATs Rematch builds new verdicts from the hashes or
 * the content.
 */
#include "dat/DatVerifier.h"

#include <optional>

#include "catalog/WorkerPolicy.h"
#include "dat/HashSink.h"
#include "platform/ArchiveError.h"
#include "platform/FileError.h"
#include "platform/RomSource.h"

namespace {

// What OnCatalogued takes a verdict from: a sink that hashed the content, or one that holds
// the verdict a kept record settled.
class CVerdictSink : public IContentSink {
public:
    // Moves the verdict out of the sink, so it is to be called once for each sink.
    virtual DatVerdict TakeVerdict() = 0;
};

// Hashes one ROM and, as soon as the last byte its source announced has passed, matches it,
// so that work stays on the reading thread. A content that ends early is matched when the
// verdict is taken.
class CVerifySink final : public CVerdictSink {
public:
    CVerifySink(const CDatSet& set, std::uint64_t nLength)
        : m_set(set), m_hashes(set), m_nLength(nLength) {}

    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        m_hashes.Consume(pBytes, nCount);
        m_nDone += nCount;
        // For a content of 32768 bytes in blocks of 16384, the second block brings m_nDone to
        // 32768 and the match runs here rather than in OnCatalogued.
        if (m_nDone >= m_nLength) Conclude();
        return true;
    }

    DatVerdict TakeVerdict() override {
        // Does something only for a content that brought no bytes or fewer than announced;
        // otherwise the verdict is already there.
        Conclude();
        return std::move(*m_verdict);
    }

    void TakeDigest(ContentDigest& digest) {
        Conclude();
        digest.nCrc32 = m_verdict->nCrc32;
        digest.sha1 = m_verdict->sha1;
        // Without an MD5 of its own the sink leaves digest.md5 as the caller had it.
        if (m_md5) digest.md5 = m_md5;
    }

private:
    void Conclude() {
        // The first call fixes the verdict, so the hashes are finished and matched once, however
        // many callers get here.
        if (m_verdict) return;
        const ContentHashes hashes = m_hashes.Finish();
        // The length comes from the hash sink; m_nLength only tells when to conclude.
        m_verdict = DatVerdict{m_set.Match(hashes), hashes.nCrc32, hashes.sha1, hashes.nLength};
        if (hashes.bHasMd5) m_md5 = m_verdict->md5 = hashes.md5;
    }

    const CDatSet& m_set;
    CHashSink m_hashes;
    std::uint64_t m_nLength;
    std::uint64_t m_nDone = 0;
    std::optional<DatVerdict> m_verdict;
    std::optional<Md5Digest> m_md5;
};

class CSettledSink final : public CVerdictSink {
public:
    explicit CSettledSink(DatVerdict verdict) : m_verdict(std::move(verdict)) {}

    // Looks at no byte: the verdict was fixed when the sink was made.
    bool Consume(const std::uint8_t*, std::size_t) override { return false; }
    DatVerdict TakeVerdict() override { return std::move(m_verdict); }

private:
    DatVerdict m_verdict;
};

}  // namespace

CDatVerifier::CDatVerifier(const CDatSet& set) : m_set(set) {}

std::unique_ptr<IContentSink> CDatVerifier::MakeSink(const IRomSource& source) {
    // A source of exactly kMaxHashedLength is still hashed. A longer one gets its verdict before
    // any read, made of its length and a note.
    if (source.GetLength() > kMaxHashedLength) {
        DatVerdict verdict;
        verdict.nLength = source.GetLength();
        verdict.note = kTooLargeNote;
        return std::make_unique<CSettledSink>(std::move(verdict));
    }
    return std::make_unique<CVerifySink>(m_set, source.GetLength());
}

unsigned CDatVerifier::GetDigestKinds() const {
    // The same kinds that Conclude insists on: with fewer asked for here, a record kept from this
    // work could not settle a verdict later.
    return kNeedCrc32 | kNeedSha1 | (m_set.NeedsMd5() ? unsigned{kNeedMd5} : 0u);
}

void CDatVerifier::TakeDigest(IContentSink& sink, ContentDigest& digest) const {
    static_cast<CVerifySink&>(sink).TakeDigest(digest);
}

std::unique_ptr<IContentSink> CDatVerifier::Conclude(std::uint64_t nLength,
                                                     const ContentDigest& digest) const {
    // Null means the values are not enough and the content has to be read. A missing MD5 counts
    // only when the set has a rom that needs one.
    if (!digest.nCrc32 || !digest.sha1 || (m_set.NeedsMd5() && !digest.md5)) return nullptr;
    if (!m_set.IsSettledByWhole(nLength, *digest.nCrc32)) return nullptr;
    ContentHashes hashes;
    hashes.nLength = nLength;
    hashes.nCrc32 = *digest.nCrc32;
    hashes.sha1 = *digest.sha1;
    // The test above has made sure that the MD5 is there whenever this is true.
    hashes.bHasMd5 = m_set.NeedsMd5();
    if (digest.md5) hashes.md5 = *digest.md5;
    return std::make_unique<CSettledSink>(
        DatVerdict{m_set.Match(hashes), hashes.nCrc32, hashes.sha1, hashes.nLength, digest.md5});
}

std::unique_ptr<IContentSink> CDatVerifier::ConcludeUnreadable(std::uint64_t nLength) const {
    DatVerdict verdict;
    verdict.nLength = nLength;
    verdict.note = kUnreadableNote;
    return std::make_unique<CSettledSink>(std::move(verdict));
}

unsigned CDatVerifier::GetWantedThreads() const {
    return CWorkerPolicy::Workers(ReadWork::kWholeFiles);
}

void CDatVerifier::OnCatalogued(const CRomEntry& entry, int nEntry, IContentSink& sink) {
    const auto nAt = static_cast<std::size_t>(nEntry);
    // Entries may leave gaps: if entry 5 is the first to come, the vector grows to six and 0 to 4
    // stay empty, which GetVerdict reports as null.
    if (m_verdicts.size() <= nAt) m_verdicts.resize(nAt + 1);
    // The cast relies on the sink coming from this class, whose sinks all derive from
    // CVerdictSink. An earlier verdict of the entry is replaced.
    DatVerdict& verdict = m_verdicts[nAt].emplace(static_cast<CVerdictSink&>(sink).TakeVerdict());
    // Only the name and size tell a damaged copy: its hashes, by definition, match nothing.
    if (verdict.match.status == DatStatus::kUnknown)
        verdict.nNear = m_set.FindNamesake(entry.m_strFileName, verdict.nLength);
}

const DatVerdict* CDatVerifier::GetVerdict(int nEntry) const {
    const auto nAt = static_cast<std::size_t>(nEntry);
    // A negative nEntry turns into a huge nAt, but is refused before nAt is used.
    if (nEntry < 0 || nAt >= m_verdicts.size() || !m_verdicts[nAt]) return nullptr;
    // Points into m_verdicts: filing another entry may move the storage, and Clear or Rematch
    // empties it, so the pointer is not to be kept across them.
    return &*m_verdicts[nAt];
}

std::string CDatVerifier::GetText(ColumnId id, int nEntry) const {
    const DatVerdict* pVerdict = GetVerdict(nEntry);
    if (pVerdict == nullptr) return {};
    if (id == ColumnId::kDatStatus) return std::string(GetDatStatusName(pVerdict->match.status));
    if (id == ColumnId::kDatName && !pVerdict->match.roms.empty()) {
        return m_set.GetRom(GetVerdictRom(pVerdict->match)).strName;
    }
    // The near rom goes before the note: a file too long to hash that has a namesake of its size
    // shows that rom, not the reason it was not hashed.
    if (id == ColumnId::kDatName && pVerdict->nNear) return DescribeNear(*pVerdict->nNear);
    if (id == ColumnId::kDatName) return std::string(pVerdict->note);
    return {};
}

std::string CDatVerifier::DescribeNear(std::uint32_t nRom) const {
    return "differs from " + m_set.GetRom(nRom).strName + " of the same name and size";
}

std::uint32_t CDatVerifier::GetVerdictRom(const DatMatch& match) const {
    return m_set.GetVerdictRom(match);
}

ContentDigest CDatVerifier::GetDigest(int nEntry) const {
    ContentDigest digest;
    if (const DatVerdict* pVerdict = GetVerdict(nEntry)) {
        digest.nCrc32 = pVerdict->nCrc32;
        digest.sha1 = pVerdict->sha1;
        digest.md5 = pVerdict->md5;
    }
    return digest;
}

std::array<int, kDatStatusCount> CDatVerifier::CountStatuses(int nEntries) const {
    std::array<int, kDatStatusCount> counts{};
    for (int n = 0; n < nEntries; ++n) {
        const DatVerdict* pVerdict = GetVerdict(n);
        // Entries without a verdict are passed over, so the counts may add up to less than
        // nEntries.
        if (pVerdict != nullptr) ++counts[static_cast<std::size_t>(pVerdict->match.status)];
    }
    return counts;
}

void CDatVerifier::Rematch(const COrbiscoDoc& doc, const CDatVerifier* pEarlier) {
    // pEarlier has to be another verifier: this one's verdicts are gone from here on, and with
    // them the hashes that could save a read.
    m_verdicts.clear();
    for (int n = 0; n < doc.GetEntryCount(); ++n) {
        const CRomEntry& entry = doc.GetEntry(n);
        const DatVerdict* pKnown = pEarlier != nullptr ? pEarlier->GetVerdict(n) : nullptr;
        std::unique_ptr<IContentSink> pSink;
        if (pKnown != nullptr) {
            ContentDigest digest;
            digest.nCrc32 = pKnown->nCrc32;
            digest.sha1 = pKnown->sha1;
            pSink = Conclude(pKnown->nLength, digest);
        }
        // Reached with no sink when there was no earlier verdict or Conclude could not settle one.
        if (!pSink) {
            try {
                const std::unique_ptr<IRomSource> pSource = OpenRomSource(entry.m_locator);
                pSink = MakeSink(*pSource);
                pSource->ReadContent(*pSink);
            } catch (const CFileError&) {
                // Skips OnCatalogued, so the hashes of a read that broke off are dropped with
                // their sink and never become a verdict.
                continue;
            } catch (const CArchiveError&) {
                continue;
            }
        }
        OnCatalogued(entry, n, *pSink);
    }
}

std::string CDatVerifier::DescribeSilentCost(const ContentDigest& before, int nEntry) const {
    const DatVerdict* pNow = GetVerdict(nEntry);
    if (pNow == nullptr || !before.nCrc32 || !before.sha1) return {};
    // Matches the old values at the present length, so they have to belong to a content of that
    // same length.
    const std::unique_ptr<IContentSink> pSink = Conclude(pNow->nLength, before);
    if (!pSink) return {};
    const DatMatch was = static_cast<CVerdictSink&>(*pSink).TakeVerdict().match;
    // The roms are compared too: a content that was one good rom and is now another has kept its
    // status, yet reads "DAT good -> good, no longer" and the first one's name.
    if (was.status == pNow->match.status && was.roms == pNow->match.roms) return {};
    std::string strText = "DAT " + std::string(GetDatStatusName(was.status)) + " -> " +
                          std::string(GetDatStatusName(pNow->match.status));
    if (!was.roms.empty()) strText += ", no longer " + m_set.GetRom(GetVerdictRom(was)).strName;
    return strText;
}

std::vector<bool> CDatVerifier::MarkFound(int nEntries) const {
    // One flag for each rom number, all false at first; several entries that are the same rom set
    // the same flag.
    std::vector<bool> found(m_set.GetRomCount());
    for (int n = 0; n < nEntries; ++n) {
        if (const DatVerdict* pVerdict = GetVerdict(n)) m_set.MarkFound(pVerdict->match, found);
    }
    return found;
}

std::vector<std::uint32_t> CDatVerifier::ListMissing(int nEntries) const {
    return m_set.ListMissing(MarkFound(nEntries));
}

std::vector<DatCompleteness> CDatVerifier::CountCompleteness(int nEntries) const {
    const std::vector<bool> found = MarkFound(nEntries);
    std::vector<DatCompleteness> counts(m_set.GetFiles().size());
    // Runs on across games and DATs, in the order the set numbers its roms. If the first DAT has
    // games of two and one roms, they take 0, 1 and 2, and the second DAT starts at 3. Skipping a
    // game without advancing this would shift all later counts.
    std::uint32_t nRom = 0;
    for (std::size_t f = 0; f < counts.size(); ++f) {
        DatCompleteness& count = counts[f];
        const CDatFile& file = m_set.GetFiles()[f];
        // What the reader left out can match nothing: it counts, and is never had.
        count.nRoms = file.m_nRomsLeftOut;
        count.nGames = file.m_nGamesLeftOut;
        for (const DatGame& game : file.m_games) {
            std::size_t nHad = 0;
            for (std::size_t r = 0; r < game.roms.size(); ++r) nHad += found[nRom++] ? 1 : 0;
            count.nRoms += game.roms.size();
            count.nHaveRoms += nHad;
            ++count.nGames;
            if (nHad == game.roms.size() && game.nRomsLeftOut == 0) ++count.nHaveGames;
        }
    }
    return counts;
}
