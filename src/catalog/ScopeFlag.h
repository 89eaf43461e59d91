#pragma once

// Sets a flag for as long as a scope lasts and clears it however the scope ends, the file
// errors a command lets through included.
class CScopeFlag {
public:
    explicit CScopeFlag(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
    ~CScopeFlag() { m_bFlag = false; }
    CScopeFlag(const CScopeFlag&) = delete;
    CScopeFlag& operator=(const CScopeFlag&) = delete;

private:
    bool& m_bFlag;
};
