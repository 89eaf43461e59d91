#include "store/DigestSink.h"

#include <openssl/evp.h>

#include "dat/Crc32.h"

void CDigestSink::FreeContext::operator()(evp_md_ctx_st* pContext) const {
    EVP_MD_CTX_free(pContext);
}

CDigestSink::CDigestSink(unsigned nTake)
    : m_bChecksum((nTake & kNeedChecksum) != 0),
      m_bChecksumWanted(m_bChecksum),
      m_bCrc32((nTake & kNeedCrc32) != 0) {
    if ((nTake & kNeedSha1) == 0) return;
    m_pSha1.reset(EVP_MD_CTX_new());
    if (!m_pSha1 || EVP_DigestInit_ex(m_pSha1.get(), EVP_sha1(), nullptr) != 1) m_pSha1.reset();
}

CDigestSink::~CDigestSink() = default;

bool CDigestSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    if (m_bChecksumWanted) m_bChecksumWanted = m_checksum.Consume(pBytes, nCount);
    if (m_bCrc32) m_nCrc32 = UpdateCrc32(m_nCrc32, pBytes, nCount);
    if (m_pSha1) EVP_DigestUpdate(m_pSha1.get(), pBytes, nCount);
    return true;
}

ContentDigest CDigestSink::Finish() {
    ContentDigest digest;
    if (m_bChecksum) digest.nChecksum = m_checksum.GetChecksum();
    if (m_bCrc32) digest.nCrc32 = m_nCrc32;
    Sha1Digest sha1{};
    unsigned nSize = 0;
    if (m_pSha1 && EVP_DigestFinal_ex(m_pSha1.get(), sha1.data(), &nSize) == 1 &&
        nSize == sha1.size()) {
        digest.sha1 = sha1;
    }
    m_pSha1.reset();
    return digest;
}
