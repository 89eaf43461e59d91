#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dat/ContentHashes.h"
#include "dat/EvpDigest.h"
#include "platform/RomSource.h"

class CDatSet;

// Takes a ROM's content once and gives everything matching against a DAT set needs, with no
// second pass: CRC-32 and SHA-1 (libcrypto) of the whole content, MD5 only when the set
// needs it, the hashes of the content's first N bytes at each DAT size N it passes where the
// set has a rom of that size and CRC-32 (the running SHA-1 is copied there), and after the end
// those of the content padded up to the longer DAT sizes where such a rom exists.
class CHashSink : public IContentSink {
public:
    // The set must outlive the sink and not change while it is used.
    explicit CHashSink(const CDatSet& set);

    // Starts the next content; a new sink is ready for the first.
    void Begin();
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override;
    // The hashes of the content consumed since Begin.
    ContentHashes Finish();
    // The bytes of padding the last Finish hashed, over both fills.
    std::uint64_t GetPaddingHashed() const { return m_nPaddingHashed; }

private:
    void Update(const std::uint8_t* pBytes, std::size_t nCount);
    void TakePrefix();
    void TakePadded(std::uint64_t nSize, std::uint8_t nFill, std::uint32_t nCrc32);
    // Writes the digests of a copy of a running state, so the run can go on.
    void FinishCopy(SizedHashes& hashes, const CEvpDigest& sha1, const CEvpDigest* pMd5);
    // The padded run starts from the content's end; Pad extends it with the fill to nSize.
    void StartPadding();
    void Pad(std::uint64_t nSize, std::uint8_t nFill);

    const CDatSet& m_set;
    bool m_bMd5;
    CEvpDigest m_sha1{CEvpDigest::kSha1};
    // Made when first needed: a sink per ROM should cost little to make.
    std::unique_ptr<CEvpDigest> m_pMd5;
    std::unique_ptr<CEvpDigest> m_pSha1Copy;
    std::unique_ptr<CEvpDigest> m_pMd5Copy;
    std::unique_ptr<CEvpDigest> m_pSha1Padded;
    std::unique_ptr<CEvpDigest> m_pMd5Padded;
    std::uint64_t m_nPaddedTo = 0;
    std::uint64_t m_nPaddingHashed = 0;
    std::uint32_t m_nCrc32 = 0;
    std::uint64_t m_nDone = 0;
    std::size_t m_nNextSize = 0;  // the first DAT size not yet passed
    ContentHashes m_hashes;
};
