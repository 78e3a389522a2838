#pragma once
// Sets a shared one-byte flag for the length of a scope and gives it back the
// value it had when the scope ends, however the scope is left: the fill flags
// (g_SensorRefreshing, g_ButtonRefreshing, g_LightRefreshing) around a
// page's fill.

#include <atomic>
#include <cstdint>

class FlagScope
{
public:
    FlagScope(std::atomic<uint8_t> &flag, uint8_t value) : m_flag(flag), m_previous(flag.exchange(value)) {}
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    std::atomic<uint8_t> &m_flag;
    uint8_t m_previous;
};
