// The 7z and RAR reader over fuzzed archive bytes: whatever the headers claim, it meets ROM
// members one after another, never passes on more than the declared size or the limit, and
// gives a header block that is the content's start; everything else is an archive error.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/ArchiveError.h"
#include "platform/StreamArchive.h"
#include "platform/ZipArchive.h"
#include "support/RomFixture.h"

namespace {

using fuzz::Check;
using fuzz::CheckReason;
namespace fs = std::filesystem;

class CHeadSink : public IContentSink {
public:
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        Check(nCount > 0, "no empty chunks");
        m_nLength += nCount;
        for (std::size_t i = 0; i < nCount && m_head.size() < 512; ++i) m_head.push_back(pBytes[i]);
        return true;
    }
    std::uint64_t GetLength() const { return m_nLength; }
    const std::vector<std::uint8_t>& GetHead() const { return m_head; }

private:
    std::uint64_t m_nLength = 0;
    std::vector<std::uint8_t> m_head;
};

void Explore(const std::string& strPath) {
    std::unique_ptr<CStreamArchive> pArchive;
    try {
        pArchive = std::make_unique<CStreamArchive>(strPath);
    } catch (const CArchiveError& error) {
        Check(error.GetArchive() == strPath && error.GetMember().empty(),
              "an opening error names the archive alone");
        CheckReason(error);
        return;
    }
    for (int nGuard = 0; nGuard <= 70000; ++nGuard) {
        try {
            const std::unique_ptr<CStreamMemberSource> pSource = pArchive->NextRomMember();
            if (!pSource) return;
            Check(CZipArchive::IsRomMemberPath(pSource->GetLocator().strMember),
                  "only ROM members are met");
            Check(pSource->GetLength() <= CZipArchive::kMaxMemberSize,
                  "an opened member is within the limit");
            CHeadSink sink;
            pSource->ReadContent(sink);
            Check(sink.GetLength() == pSource->GetLength(),
                  "a read that ends well gives the declared length");
            for (std::size_t i = 0; i < 512; ++i) {
                const std::uint8_t nExpected = i < sink.GetHead().size() ? sink.GetHead()[i] : 0;
                Check(pSource->GetHeader()[i] == nExpected,
                      "the header block is the content's start");
            }
        } catch (const CArchiveError& error) {
            Check(error.GetArchive() == strPath, "an error names its archive");
            CheckReason(error);
        }
    }
    fuzz::Fail("the members never end");
}

}  // namespace

// Input: the bytes of a file named x.7z (or x.rar when they begin as RAR's marker does).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static const fixture::CTempDir s_root;
    const bool bRar = nSize > 0 && pData[0] == 'R';
    const fs::path path = s_root.Path() / (bRar ? "x.rar" : "x.7z");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
        if (!out) fuzz::Fail("cannot write the fuzzed archive");
    }
    Explore(path.string());
    return 0;
}
