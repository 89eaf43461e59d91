#pragma once

#include <memory>

#include "dat/EvpDigest.h"
#include "header/ChecksumSink.h"
#include "platform/RomSource.h"
#include "store/CatalogRecord.h"

// The values the catalogue keeps of a ROM's whole content, taken as it passes: those asked
// of the global checksum, CRC-32 and SHA-1 (libcrypto).
class CDigestSink final : public IContentSink {
public:
    // nTake: kNeedChecksum, kNeedCrc32 and kNeedSha1 bits.
    explicit CDigestSink(unsigned nTake = kNeedChecksum | kNeedCrc32 | kNeedSha1);

    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override;
    // The values of the content consumed; call once, after the read.
    ContentDigest Finish();

private:
    bool m_bChecksum;
    bool m_bChecksumWanted;
    bool m_bCrc32;
    CChecksumSink m_checksum;
    std::uint32_t m_nCrc32 = 0;
    std::unique_ptr<CEvpDigest> m_pSha1;
};
