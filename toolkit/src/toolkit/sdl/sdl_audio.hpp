#pragma once

// The sound card, through SDL: 48 kHz stereo float in buffers of 512 frames (10.7 ms), each filled by
// the mixer on SDL's audio thread. A machine without a device is not an error: the device stays
// closed, problem() says why, and the mixer is never marked rendering, so the game runs silent.

#include "toolkit/audio/mixer.hpp"

#include <cstdint>
#include <string>

namespace toolkit::sdl {

class SdlAudioDevice {
public:
    static constexpr int bufferFrames = 512;

    // Opens the default output device and starts it.
    explicit SdlAudioDevice(audio::Mixer& mixer);
    // Stops the device before the mixer may go.
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool open() const { return _device != 0; }
    // Why there is no sound (empty when the device is open).
    const std::string& problem() const { return _problem; }

private:
    static void fill(void* self, uint8_t* stream, int bytes);

    audio::Mixer& _mixer;
    uint32_t _device = 0;
    bool _subsystem = false;
    std::string _problem;
};

} // namespace toolkit::sdl
