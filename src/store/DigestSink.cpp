#include "store/DigestSink.h"

#include <openssl/evp.h>

#include "dat/Crc32.h"

void CDigestSink::FreeContext::operator()(evp_md_ctx_st* pContext) const {
    EVP_MD_CTX_free(pContext);
}

CDigestSink::CDigestSink() : m_nCrc32(0), m_pSha1(EVP_MD_CTX_new()) {
    if (!m_pSha1 || EVP_DigestInit_ex(m_pSha1.get(), EVP_sha1(), nullptr) != 1) m_pSha1.reset();
}

CDigestSink::~CDigestSink() = default;

bool CDigestSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    if (m_bChecksumWanted) m_bChecksumWanted = m_checksum.Consume(pBytes, nCount);
    m_nCrc32 = UpdateCrc32(m_nCrc32, pBytes, nCount);
    if (m_pSha1) EVP_DigestUpdate(m_pSha1.get(), pBytes, nCount);
    return true;
}

ContentDigest CDigestSink::Finish() {
    ContentDigest digest;
    digest.nChecksum = m_checksum.GetChecksum();
    digest.nCrc32 = m_nCrc32;
    Sha1Digest sha1{};
    unsigned nSize = 0;
    if (m_pSha1 && EVP_DigestFinal_ex(m_pSha1.get(), sha1.data(), &nSize) == 1 &&
        nSize == sha1.size()) {
        digest.sha1 = sha1;
    }
    m_pSha1.reset();
    return digest;
}
