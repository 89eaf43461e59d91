#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct evp_md_ctx_st;

// One running SHA-1 or MD5 through libcrypto, owned for its lifetime.
class CEvpDigest {
public:
    enum Kind { kSha1, kMd5 };

    explicit CEvpDigest(Kind kind);
    ~CEvpDigest();
    CEvpDigest(const CEvpDigest&) = delete;
    CEvpDigest& operator=(const CEvpDigest&) = delete;

    void Begin();
    void Update(const std::uint8_t* pBytes, std::size_t nCount);
    // Writes the digest (20 or 16 bytes); Begin starts the next one.
    void Finish(std::uint8_t* pDigest);
    // Takes the running state of another digest of the same kind.
    void CopyFrom(const CEvpDigest& other);

private:
    struct CFree {
        void operator()(evp_md_ctx_st* pContext) const;
    };
    Kind m_kind;
    std::unique_ptr<evp_md_ctx_st, CFree> m_pContext;
};
