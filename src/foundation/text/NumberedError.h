#pragma once
// An error that carries a number, the routine that raised it and a description, like the
// numbered errors callers of the collection and other services can catch and test.
#include <stdexcept>
#include <string>

class NumberedError : public std::runtime_error {
public:
    NumberedError(int number, std::string source, std::string description)
        : std::runtime_error("#" + std::to_string(number) + " - " + description + " (" + source + ")"),
          m_number(number), m_source(std::move(source)), m_description(std::move(description)) {}

    int number() const { return m_number; }
    const std::string& source() const { return m_source; }
    const std::string& description() const { return m_description; }

private:
    int m_number;
    std::string m_source;
    std::string m_description;
};
