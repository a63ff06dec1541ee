/*
 * Plays an AudioClip through waveOut with one header pointing straight at the clip's samples, so
 * those samples must stay in place until Stop. Start opens the wave mapper for 16-bit stereo PCM
 * at the clip's rate, then prepares and writes the header; Stop and the destructor reset,
 * unprepare and close.
 */
#include "audio_out_win32.h"

namespace vishost {

AudioOut::~AudioOut() {
  Stop();
}

bool AudioOut::Start(const AudioClip& clip, std::string* reason) {
  if (clip.samples.empty()) {
    *reason = "nothing to play";
    return false;
  }
  if (waveOutGetNumDevs() == 0) {
    *reason = "no wave output device";
    return false;
  }
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(clip.sampleRate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = format.nSamplesPerSec * 4;
  // CALLBACK_NULL: no completion notice is asked for.
  MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  if (result != MMSYSERR_NOERROR) {
    device_ = nullptr;
    *reason = "the wave output device refused the sound (error " + std::to_string(result) + ")";
    return false;
  }
  header_ = {};
  header_.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(clip.samples.data()));
  header_.dwBufferLength = static_cast<DWORD>(clip.samples.size() * sizeof(int16_t));
  if (clip.loops) {
    header_.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    // Looping clips repeat practically without end, until Stop resets the device.
    header_.dwLoops = 0xFFFFFFFF;
  }
  if (waveOutPrepareHeader(device_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
      waveOutWrite(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
    waveOutClose(device_);
    device_ = nullptr;
    *reason = "the wave output device would not play";
    return false;
  }
  return true;
}

void AudioOut::Stop() {
  if (device_ == nullptr) return;
  // Reset first so the device hands the header back before it is unprepared.
  waveOutReset(device_);
  waveOutUnprepareHeader(device_, &header_, sizeof header_);
  waveOutClose(device_);
  device_ = nullptr;
}

}  // namespace vishost
