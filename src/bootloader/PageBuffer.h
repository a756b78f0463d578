#pragma once
// The device's page buffer, which only the link self tests exercise: load it with
// Target().PageSize bytes, read it back, and have the device compare it with a flash
// page (a mismatch is a failure with its own text). A loader offers it with
// Ability::PageBuffer (BootLoader::Buffer); the conventions of BootLoader hold.

#include <cstdint>
#include <span>
#include <string>

namespace tavlik {

class PageBuffer {
public:
    virtual ~PageBuffer() = default;

    virtual bool WriteBuffer(std::span<const std::uint8_t> data, std::string& error) = 0;
    virtual bool ReadBuffer(std::span<std::uint8_t> data, std::string& error) = 0;
    virtual bool CompareBuffer(int page, std::string& error) = 0;
};

} // namespace tavlik
