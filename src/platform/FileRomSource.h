#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/File.h"
#include "platform/RomSource.h"

// A ROM that is a file of its own. The file is opened, its header block read and its length
// taken when the source is made; it stays open until the source is destroyed.
class CFileRomSource final : public IRomSource {
public:
    explicit CFileRomSource(RomLocator locator);

    const RomLocator& GetLocator() const override { return m_locator; }
    std::uint64_t GetLength() const override { return m_nLength; }
    const HeaderBlock& GetHeader() const override { return m_header; }
    std::optional<FileStamp> GetStamp() const override { return m_file.GetStamp(); }
    void ReadContent(IContentSink& sink) override;

private:
    RomLocator m_locator;
    CFile m_file;
    HeaderBlock m_header{};
    std::size_t m_nHeaderBytes = 0;  // of the header block, those the file holds
    std::uint64_t m_nLength = 0;
    bool m_bAfterHeader = true;  // the file's position is just after the header block
};
