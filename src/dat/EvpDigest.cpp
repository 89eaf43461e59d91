/*
 * Runs SHA-1 or MD5 on one libcrypto context that is reused from digest to digest. The constructor
 * already calls Begin, so Update can follow directly; after Finish, Begin must come before more
 * bytes. CopyFrom forks a running hash, so the copy can be finished while the source goes on. A
 * failed hashing call throws.
 */
#include "dat/EvpDigest.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace {

// Fetched once: an implicit fetch on every Begin costs more than hashing a small ROM.
const EVP_MD* Algorithm(CEvpDigest::Kind kind) {
    // Both are fetched on the first call, whichever kind it asks for, and kept until the process
    // ends; a failed fetch is not tried again.
    static const EVP_MD* const s_pSha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    static const EVP_MD* const s_pMd5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    const EVP_MD* pMd = kind == CEvpDigest::kSha1 ? s_pSha1 : s_pMd5;
    if (pMd == nullptr) throw std::runtime_error("libcrypto offers no SHA-1 or MD5");
    return pMd;
}

void Check(int nResult) {
    if (nResult != 1) throw std::runtime_error("libcrypto failed to hash");
}

}  // namespace

void CEvpDigest::CFree::operator()(evp_md_ctx_st* pContext) const {
    EVP_MD_CTX_free(pContext);
}

CEvpDigest::CEvpDigest(Kind kind) : m_kind(kind), m_pContext(EVP_MD_CTX_new()) {
    if (!m_pContext) throw std::bad_alloc();
    Begin();
}

CEvpDigest::~CEvpDigest() = default;

void CEvpDigest::Begin() {
    Check(EVP_DigestInit_ex(m_pContext.get(), Algorithm(m_kind), nullptr));
}

void CEvpDigest::Update(const std::uint8_t* pBytes, std::size_t nCount) {
    Check(EVP_DigestUpdate(m_pContext.get(), pBytes, nCount));
}

void CEvpDigest::Finish(std::uint8_t* pDigest) {
    unsigned int nLength = 0;
    Check(EVP_DigestFinal_ex(m_pContext.get(), pDigest, &nLength));
}

void CEvpDigest::CopyFrom(const CEvpDigest& other) {
    Check(EVP_MD_CTX_copy_ex(m_pContext.get(), other.m_pContext.get()));
}
