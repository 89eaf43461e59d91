/*
 * Makes archives for tests in two ways. 7z files are written to disk through libarchive, with each
 * failing call turned into an exception. RAR archives are put together in memory byte by byte,
 * which leaves the flags, method, stated size and CRC-32 of a member to the caller, even where
 * they contradict its data. For these, a header is first gathered in a buffer of its own and then
 * sealed with its checksum before it joins the output.
 */
#include "support/ArchiveFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace fixture {

namespace {

// Lets unique_ptr release the writer on every way out, including when Check throws.
struct FreeWriter {
    void operator()(archive* pArchive) const { archive_write_free(pArchive); }
};

void Check(archive* pArchive, int nResult, const char* szWhat) {
    // libarchive's codes get more negative with severity, so a warning passes while ARCHIVE_FAILED
    // and ARCHIVE_FATAL throw.
    if (nResult < ARCHIVE_WARN) {
        const char* szError = archive_error_string(pArchive);
        throw std::runtime_error(std::string(szWhat) + ": " + (szError ? szError : "failed"));
    }
}

// A growing buffer that writes numbers low byte first: U16(0x4000) gives 00 40, and
// U32(0x00210000) gives 00 00 21 00. U8 drops all but the low 8 bits, which is why U16 can pass
// its value on unmasked.
class CRarBytes {
public:
    void U8(std::uint32_t n) { m_bytes.push_back(static_cast<std::uint8_t>(n)); }
    void U16(std::uint32_t n) {
        U8(n);
        U8(n >> 8);
    }
    void U32(std::uint32_t n) {
        U16(n & 0xFFFF);
        U16(n >> 16);
    }
    void Append(const std::string& str) { m_bytes.insert(m_bytes.end(), str.begin(), str.end()); }
    void Append(const std::vector<std::uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    // A block's HEAD_CRC is the low half of the CRC-32 of its header from HEAD_TYPE on.
    static std::vector<std::uint8_t> Block(const CRarBytes& body) {
        const std::vector<std::uint8_t>& bytes = body.m_bytes;
        const auto nCrc = crc32(0, bytes.data(), static_cast<uInt>(bytes.size()));
        // The checksum goes into a second buffer ahead of the body, as it must not be part of its
        // own sum.
        CRarBytes block;
        block.U16(static_cast<std::uint32_t>(nCrc & 0xFFFF));
        block.Append(bytes);
        return block.m_bytes;
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

std::uint32_t Crc32Of(const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

void Write7z(const std::string& strPath, const std::vector<StreamEntry>& entries,
             const std::string& strCompression) {
    const std::unique_ptr<archive, FreeWriter> pWriter(archive_write_new());
    archive* a = pWriter.get();
    // The order matters: the option is addressed to the 7zip format, which has to be set first,
    // and both must be in place before the file is opened.
    Check(a, archive_write_set_format_7zip(a), "7z format");
    Check(a, archive_write_set_format_option(a, "7zip", "compression", strCompression.c_str()),
          "7z compression");
    Check(a, archive_write_open_filename(a, strPath.c_str()), "open");
    for (const StreamEntry& entry : entries) {
        archive_entry* pEntry = archive_entry_new();
        archive_entry_set_pathname(pEntry, entry.strName.c_str());
        archive_entry_set_size(pEntry, static_cast<la_int64_t>(entry.content.size()));
        archive_entry_set_filetype(pEntry, AE_IFREG);
        archive_entry_set_perm(pEntry, 0644);
        const int nHeader = archive_write_header(a, pEntry);
        // Freed before the result is checked, since Check may throw and nothing else owns the
        // entry.
        archive_entry_free(pEntry);
        Check(a, nHeader, "header");
        if (!entry.content.empty() &&
            archive_write_data(a, entry.content.data(), entry.content.size()) < 0) {
            // archive_write_data returns a byte count or a negative error, so a failure is passed
            // on as a fatal code to make Check throw with the archive's message.
            Check(a, ARCHIVE_FATAL, "data");
        }
    }
    // 7z writes its directory of entries on closing. Closing here reports a failure that the
    // deleter would ignore.
    Check(a, archive_write_close(a), "close");
}

std::vector<std::uint8_t> BuildStoredRar(const std::vector<RarMember>& members,
                                         std::uint16_t nArchiveFlags) {
    CRarBytes out;
    // The signature ends in a zero byte, so the length is given; without it the string would stop
    // after 6 bytes.
    out.Append(std::string("Rar!\x1A\x07\x00", 7));
    CRarBytes main;
    main.U8(0x73);
    main.U16(nArchiveFlags);
    // The header's whole size, checksum included: 2 + 1 + 2 + 2 + 2 + 4 = 13.
    main.U16(13);
    main.U16(0);  // reserved
    main.U32(0);
    out.Append(CRarBytes::Block(main));
    for (const RarMember& member : members) {
        CRarBytes file;
        file.U8(0x74);
        file.U16(0x8000 | member.nFlags);  // 0x8000: the data's size follows
        // The fixed fields, from the checksum to the attribute, take 32 bytes; "a.gb" would make
        // it 36.
        file.U16(static_cast<std::uint32_t>(32 + member.strName.size()));
        file.U32(static_cast<std::uint32_t>(member.content.size()));
        // The size before this one is what is really stored, so a reader can still find the next
        // block when a test states a false unpacked size or CRC-32 here.
        file.U32(member.nSize.value_or(static_cast<std::uint32_t>(member.content.size())));
        file.U8(0);  // host OS: MS-DOS
        file.U32(member.nCrc.value_or(Crc32Of(member.content)));
        file.U32(0x00210000);  // 1980-01-01 00:00, DOS time
        file.U8(29);           // version needed: 2.9
        file.U8(member.nMethod);
        file.U16(static_cast<std::uint32_t>(member.strName.size()));
        file.U32(0x20);  // archive attribute
        file.Append(member.strName);
        out.Append(CRarBytes::Block(file));
        // The data follows its header raw and outside the header's checksum.
        out.Append(member.content);
    }
    CRarBytes end;
    end.U8(0x7B);
    end.U16(0x4000);
    // Nothing follows the common fields: 2 + 1 + 2 + 2 = 7.
    end.U16(7);
    out.Append(CRarBytes::Block(end));
    return out.Take();
}

}  // namespace fixture
