/*
 * Takes the CRC-32, and the MD5 on request, of each ROM and keeps them by entry number, with no
 * DAT involved. Values come from a CHashingSink fed by a read or from a CKnownSink that Conclude
 * fills from a kept record; OnCatalogued treats both alike through CDigestSink. ReadEntries does
 * its own reads for entries that still lack values and files them the same way.
 */
#include "dat/DigestWork.h"

#include "catalog/OrbiscoDoc.h"
#include "dat/Crc32.h"
#include "dat/EvpDigest.h"
#include "platform/ArchiveError.h"
#include "platform/FileError.h"

namespace {

class CDigestSink : public IContentSink {
public:
    virtual ContentDigest Take() = 0;
};

class CHashingSink final : public CDigestSink {
public:
    explicit CHashingSink(bool bMd5) {
        if (bMd5) m_pMd5 = std::make_unique<CEvpDigest>(CEvpDigest::kMd5);
    }

    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        m_nCrc32 = UpdateCrc32(m_nCrc32, pBytes, nCount);
        if (m_pMd5) m_pMd5->Update(pBytes, nCount);
        return true;
    }

    ContentDigest Take() override {
        // The CRC-32 is set on the first call and marks the digest as done, so the MD5 is finished
        // once and later calls return the same values. Bytes consumed after that no longer count.
        if (!m_digest.nCrc32) {
            m_digest.nCrc32 = m_nCrc32;
            if (m_pMd5) {
                Md5Digest md5{};
                m_pMd5->Finish(md5.data());
                m_digest.md5 = md5;
            }
        }
        return m_digest;
    }

private:
    // Zero is where the running CRC starts; an empty content thus ends with a CRC-32 of 0, which
    // is still a value and not a missing one.
    std::uint32_t m_nCrc32 = 0;
    std::unique_ptr<CEvpDigest> m_pMd5;
    ContentDigest m_digest;
};

class CKnownSink final : public CDigestSink {
public:
    explicit CKnownSink(ContentDigest digest) : m_digest(digest) {}
    bool Consume(const std::uint8_t*, std::size_t) override { return false; }
    ContentDigest Take() override { return m_digest; }

private:
    ContentDigest m_digest;
};

}  // namespace

CDigestWork::CDigestWork(bool bMd5) : m_bMd5(bMd5) {}

std::unique_ptr<IContentSink> CDigestWork::MakeSink(const IRomSource& /*source*/) {
    return std::make_unique<CHashingSink>(m_bMd5);
}

void CDigestWork::OnCatalogued(const CRomEntry& /*entry*/, int nEntry, IContentSink& sink) {
    const auto nAt = static_cast<std::size_t>(nEntry);
    if (m_digests.size() <= nAt) m_digests.resize(nAt + 1);
    // The cast holds for sinks made by MakeSink, Conclude or ReadEntries.
    m_digests[nAt] = static_cast<CDigestSink&>(sink).Take();
}

unsigned CDigestWork::GetDigestKinds() const {
    return kNeedCrc32 | (m_bMd5 ? unsigned{kNeedMd5} : 0u);
}

void CDigestWork::TakeDigest(IContentSink& sink, ContentDigest& digest) const {
    const ContentDigest taken = static_cast<CDigestSink&>(sink).Take();
    digest.nCrc32 = taken.nCrc32;
    // An MD5 already in the digest stays when none was taken here.
    if (taken.md5) digest.md5 = taken.md5;
}

std::unique_ptr<IContentSink> CDigestWork::Conclude(std::uint64_t /*nLength*/,
                                                    const ContentDigest& digest) const {
    // Null asks for a read. The length plays no part, as nothing is matched.
    if (!digest.nCrc32 || (m_bMd5 && !digest.md5)) return nullptr;
    ContentDigest known;
    known.nCrc32 = digest.nCrc32;
    if (m_bMd5) known.md5 = digest.md5;
    return std::make_unique<CKnownSink>(known);
}

ContentDigest CDigestWork::GetDigest(int nEntry) const {
    const auto nAt = static_cast<std::size_t>(nEntry);
    // An entry in a gap gives the same empty digest as one out of range.
    if (nEntry < 0 || nAt >= m_digests.size()) return {};
    return m_digests[nAt];
}

void CDigestWork::ReadEntries(const COrbiscoDoc& doc, const std::vector<int>& entries) {
    for (const int nEntry : entries) {
        // Also passes over an entry listed twice, once its first read has succeeded.
        if (GetDigest(nEntry).nCrc32) continue;
        CHashingSink sink(m_bMd5);
        try {
            OpenRomSource(doc.GetEntry(nEntry).m_locator)->ReadContent(sink);
        } catch (const CFileError&) {
            // Nothing is filed, so a later call tries this entry again.
            continue;
        } catch (const CArchiveError&) {
            continue;
        }
        OnCatalogued(doc.GetEntry(nEntry), nEntry, sink);
    }
}
