#pragma once
// Wraps a device and writes every byte sent and received, with its time, to a stream.

#include "line/Clock.h"
#include "line/SerialDevice.h"

#include <cstdint>
#include <memory>
#include <ostream>

namespace tavlik {

class TracingDeviceFactory final : public SerialDeviceFactory {
public:
    TracingDeviceFactory(SerialDeviceFactory& inner, Clock& clock, std::ostream& out);
    std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) override;

private:
    SerialDeviceFactory& inner_;
    Clock& clock_;
    std::ostream& out_;
    std::int64_t startMicros_; // when the trace began
};

} // namespace tavlik
