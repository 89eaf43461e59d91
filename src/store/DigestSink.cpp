#include "store/DigestSink.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

void CDigestSink::FreeContext::operator()(evp_md_ctx_st* pContext) const {
    EVP_MD_CTX_free(pContext);
}

CDigestSink::CDigestSink() : m_nCrc32(crc32(0L, Z_NULL, 0)), m_pSha1(EVP_MD_CTX_new()) {
    if (!m_pSha1 || EVP_DigestInit_ex(m_pSha1.get(), EVP_sha1(), nullptr) != 1) m_pSha1.reset();
}

CDigestSink::~CDigestSink() = default;

bool CDigestSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    if (m_bChecksumWanted) m_bChecksumWanted = m_checksum.Consume(pBytes, nCount);
    // zlib takes its lengths as unsigned int.
    for (std::size_t nDone = 0; nDone < nCount;) {
        const std::size_t nPart =
            std::min<std::size_t>(nCount - nDone, std::numeric_limits<unsigned>::max());
        m_nCrc32 = crc32(m_nCrc32, pBytes + nDone, static_cast<uInt>(nPart));
        nDone += nPart;
    }
    if (m_pSha1) EVP_DigestUpdate(m_pSha1.get(), pBytes, nCount);
    return true;
}

ContentDigest CDigestSink::Finish() {
    ContentDigest digest;
    digest.nChecksum = m_checksum.GetChecksum();
    digest.nCrc32 = static_cast<std::uint32_t>(m_nCrc32);
    Sha1Digest sha1{};
    unsigned nSize = 0;
    if (m_pSha1 && EVP_DigestFinal_ex(m_pSha1.get(), sha1.data(), &nSize) == 1 &&
        nSize == sha1.size()) {
        digest.sha1 = sha1;
    }
    m_pSha1.reset();
    return digest;
}
