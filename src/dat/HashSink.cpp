/*
 * Feeds content once through a running CRC-32, SHA-1 and optional MD5, and copies the running
 * state wherever a shorter or longer rom might match. Consume cuts the stream at the set's sizes,
 * and Finish adds the padded variants, closes the running digests and hands the results out. Since
 * that ends the digests and empties m_hashes, Begin has to come before the next content.
 */
#include "dat/HashSink.h"

#include <algorithm>
#include <array>
#include <limits>

#include "dat/Crc32.h"
#include "dat/DatSet.h"

namespace {

constexpr std::size_t kFillChunk = 64 * 1024;

// Any fill but 0xFF gets the zero block, so a third fill value would need a block of its own here.
const std::uint8_t* FillBytes(std::uint8_t nFill) {
    static const auto s_ff = [] {
        std::array<std::uint8_t, kFillChunk> bytes;
        bytes.fill(0xFF);
        return bytes;
    }();
    static const std::array<std::uint8_t, kFillChunk> s_zero{};
    return nFill == 0xFF ? s_ff.data() : s_zero.data();
}

}  // namespace

CHashSink::CHashSink(const CDatSet& set) : m_set(set), m_bMd5(set.NeedsMd5()) {
    if (m_bMd5) m_pMd5 = std::make_unique<CEvpDigest>(CEvpDigest::kMd5);
}

void CHashSink::Begin() {
    m_sha1.Begin();
    m_nPaddingHashed = 0;
    if (m_bMd5) m_pMd5->Begin();
    m_nCrc32 = 0;
    m_nDone = 0;
    m_nNextSize = 0;
    m_hashes = {};
}

void CHashSink::Update(const std::uint8_t* pBytes, std::size_t nCount) {
    m_nCrc32 = UpdateCrc32(m_nCrc32, pBytes, nCount);
    m_sha1.Update(pBytes, nCount);
    if (m_bMd5) m_pMd5->Update(pBytes, nCount);
}

// Relies on GetSizes being in ascending order, or the subtraction from m_nDone would wrap. With
// sizes 100 and 200, a call of 250 bytes is taken as 100, 100 and 50, with a check for candidates
// after each of the first two.
bool CHashSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    const std::vector<std::uint64_t>& sizes = m_set.GetSizes();
    while (nCount > 0) {
        // Up to the next DAT size, where the running hashes may be worth a copy.
        std::size_t nTake = nCount;
        if (m_nNextSize < sizes.size()) {
            nTake = static_cast<std::size_t>(
                std::min<std::uint64_t>(nCount, sizes[m_nNextSize] - m_nDone));
        }
        Update(pBytes, nTake);
        pBytes += nTake;
        nCount -= nTake;
        m_nDone += nTake;
        if (m_nNextSize < sizes.size() && m_nDone == sizes[m_nNextSize]) {
            if (m_set.HasCandidates(m_nDone, m_nCrc32)) TakePrefix();
            ++m_nNextSize;
        }
    }
    return true;
}

// Finish would end the running digest, so a copy is finished instead; the copy objects are reused
// from call to call. pMd5 may be null only when m_bMd5 is false.
void CHashSink::FinishCopy(SizedHashes& hashes, const CEvpDigest& sha1, const CEvpDigest* pMd5) {
    if (!m_pSha1Copy) m_pSha1Copy = std::make_unique<CEvpDigest>(CEvpDigest::kSha1);
    m_pSha1Copy->CopyFrom(sha1);
    m_pSha1Copy->Finish(hashes.sha1.data());
    if (m_bMd5) {
        if (!m_pMd5Copy) m_pMd5Copy = std::make_unique<CEvpDigest>(CEvpDigest::kMd5);
        m_pMd5Copy->CopyFrom(*pMd5);
        m_pMd5Copy->Finish(hashes.md5.data());
    }
}

// Goes on from m_nPaddedTo, so sizes have to come in ascending order. Content of 1000 bytes padded
// to 100000 takes pieces of 65536 and 33464 bytes.
void CHashSink::Pad(std::uint64_t nSize, std::uint8_t nFill) {
    const std::uint8_t* pFill = FillBytes(nFill);
    while (m_nPaddedTo < nSize) {
        const auto nPiece =
            static_cast<std::size_t>(std::min<std::uint64_t>(nSize - m_nPaddedTo, kFillChunk));
        m_pSha1Padded->Update(pFill, nPiece);
        if (m_bMd5) m_pMd5Padded->Update(pFill, nPiece);
        m_nPaddedTo += nPiece;
        m_nPaddingHashed += nPiece;
    }
}

void CHashSink::StartPadding() {
    if (!m_pSha1Padded) m_pSha1Padded = std::make_unique<CEvpDigest>(CEvpDigest::kSha1);
    m_pSha1Padded->CopyFrom(m_sha1);
    if (m_bMd5) {
        if (!m_pMd5Padded) m_pMd5Padded = std::make_unique<CEvpDigest>(CEvpDigest::kMd5);
        m_pMd5Padded->CopyFrom(*m_pMd5);
    }
    m_nPaddedTo = m_nDone;
}

// Taken at every such size; the last one is dropped in Finish when the content ends there.
void CHashSink::TakePrefix() {
    SizedHashes prefix;
    prefix.nSize = m_nDone;
    prefix.nCrc32 = m_nCrc32;
    FinishCopy(prefix, m_sha1, m_pMd5.get());
    m_hashes.prefixes.push_back(prefix);
}

void CHashSink::TakePadded(std::uint64_t nSize, std::uint8_t nFill, std::uint32_t nCrc32) {
    SizedHashes padded;
    padded.nSize = nSize;
    padded.nFill = nFill;
    padded.nCrc32 = nCrc32;
    Pad(nSize, nFill);
    FinishCopy(padded, *m_pSha1Padded, m_pMd5Padded.get());
    m_hashes.padded.push_back(padded);
}

ContentHashes CHashSink::Finish() {
    m_hashes.nLength = m_nDone;
    m_hashes.nCrc32 = m_nCrc32;
    m_hashes.bHasMd5 = m_bMd5;
    // A prefix as long as the content is the whole content, whose hashes m_hashes holds itself.
    std::erase_if(m_hashes.prefixes,
                  [this](const SizedHashes& prefix) { return prefix.nSize >= m_nDone; });
    // Padding matters only when no rom has the file's own size and CRC-32.
    if (!m_set.HasCandidates(m_nDone, m_nCrc32)) {
        for (const std::uint8_t nFill : CCrcPadding::kFills) {
            // One running hash per fill goes through the padded sizes in ascending order, so
            // the padding hashed is at most the largest of them, however many there are.
            StartPadding();
            m_set.GetPadding().ForEachPadded(
                m_nCrc32, m_nDone, nFill, [this, nFill](std::uint64_t nSize, std::uint32_t nCrc) {
                    if (m_set.HasCandidates(nSize, nCrc)) TakePadded(nSize, nFill, nCrc);
                });
        }
    }
    // Comes after the padding, because StartPadding copies these running states and needs them
    // unfinished.
    m_sha1.Finish(m_hashes.sha1.data());
    if (m_bMd5) m_pMd5->Finish(m_hashes.md5.data());
    return std::move(m_hashes);
}
