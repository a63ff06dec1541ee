// A stand-in for the music: the player hands a visualisation 576 waveform and
// 576 spectrum bytes per channel before each Render. The host makes a signal
// that moves from call to call (two chords whose pitch drifts and whose
// loudness swells), so a plug-in that does read the data has something alive
// to show.
#pragma once

#include <cstdint>

#include "vis_records.h"

namespace vishost {

// Fills both channels for the moment `ms` milliseconds into the run.
// Waveform bytes are signed 8-bit samples stored as unsigned (0 is silence,
// as the player writes them); spectrum bytes are magnitudes 0..255, low
// frequencies first.
void FillSyntheticSignal(uint32_t ms, unsigned char spectrum[2][kVisSamples],
                         unsigned char waveform[2][kVisSamples]);

}  // namespace vishost
