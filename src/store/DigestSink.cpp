/*
 * Feeds each block of a ROM's content to the chosen digests in one pass, then hands over their
 * values; a value not asked for stays unset in the result.
 */
#include "store/DigestSink.h"

#include "dat/Crc32.h"

CDigestSink::CDigestSink(unsigned nTake)
    : m_bChecksum((nTake & kNeedChecksum) != 0),
      m_bChecksumWanted(m_bChecksum),
      m_bCrc32((nTake & kNeedCrc32) != 0) {
    // libcrypto's SHA-1 as the DAT hashing fetches it: once, not per ROM.
    if ((nTake & kNeedSha1) != 0) m_pSha1 = std::make_unique<CEvpDigest>(CEvpDigest::kSha1);
}

bool CDigestSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    // Once the checksum declines more bytes it is not called again, while m_bChecksum still makes
    // Finish report it.
    if (m_bChecksumWanted) m_bChecksumWanted = m_checksum.Consume(pBytes, nCount);
    if (m_bCrc32) m_nCrc32 = UpdateCrc32(m_nCrc32, pBytes, nCount);
    if (m_pSha1) m_pSha1->Update(pBytes, nCount);
    return true;
}

ContentDigest CDigestSink::Finish() {
    ContentDigest digest;
    if (m_bChecksum) digest.nChecksum = m_checksum.GetChecksum();
    if (m_bCrc32) digest.nCrc32 = m_nCrc32;
    if (m_pSha1) {
        Sha1Digest sha1{};
        m_pSha1->Finish(sha1.data());
        digest.sha1 = sha1;
        m_pSha1.reset();
    }
    return digest;
}
