#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/RomSource.h"

// Passes one read of a ROM's content to several sinks, so the checksum and every hash are
// taken in the same read. It wants more while one of them does; a sink that has said it
// wants no more gets nothing further.
class CFanOutSink final : public IContentSink {
public:
    // The sink must outlive the read.
    void Add(IContentSink& sink) { m_sinks.push_back({&sink, true}); }
    bool IsEmpty() const { return m_sinks.empty(); }
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override;

private:
    struct Target {
        IContentSink* pSink;
        bool bWantsMore;
    };
    std::vector<Target> m_sinks;
};
