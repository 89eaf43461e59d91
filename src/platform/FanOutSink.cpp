/*
 * Hands each block to the sinks still wanting data and remembers each refusal; with no sinks,
 * Consume returns false.
 */
#include "platform/FanOutSink.h"

bool CFanOutSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    bool bAnyWants = false;
    for (Target& target : m_sinks) {
        if (!target.bWantsMore) continue;
        target.bWantsMore = target.pSink->Consume(pBytes, nCount);
        bAnyWants = bAnyWants || target.bWantsMore;
    }
    return bAnyWants;
}
