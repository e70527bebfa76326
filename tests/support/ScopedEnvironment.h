#pragma once
// An environment variable set for a scope; the old value (or its absence) comes back afterwards.
// The same for the time zone, which the C library reads again on entry and on exit.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str())) m_old = old;
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone) : m_tz(std::in_place, "TZ", zone) { ::tzset(); }
    ~ScopedTimeZone() {
        m_tz.reset();
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnvironment> m_tz;
};
