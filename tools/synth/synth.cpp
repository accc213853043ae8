// The game's sound synthesiser: renders every effect the level's audio
// manager names, a few extra effects for towers, and the background music
// loop, from code, into 16-bit PCM WAV files.
//
//   synth OUTDIR            writes every clip into OUTDIR (created if missing)
//   synth OUTDIR NAME...    writes only the named clips
//   synth --list            prints the clip names, one a line
//
// It is a standalone program on the standard library only, so the clips can be
// rebuilt anywhere with one compiler call (tools/make-sounds.sh). Output is
// deterministic: noise comes from one fixed-seed generator per clip, there is
// no clock or environment input, and the same build writes the same bytes
// every time.
//
// The building blocks: band-limited oscillators (sine, triangle, PolyBLEP saw
// and square, white noise), exponential-decay ADSR envelopes, exponential pitch
// sweeps with vibrato, a state-variable filter whose cutoff can sweep, and a
// tiny sequencer of notes on a beat grid. Effects are mono at 22050 Hz; the
// music is mono as well, because the game plays it from the camera's position
// and a second channel would double its size for no audible gain on a phone.
// The music is rendered into a circular buffer, so tails past the end of the
// loop wrap to its start and the loop joins without a seam.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

// ---- random ----------------------------------------------------------------

// xorshift64*: a fixed, tiny generator whose output does not depend on the
// standard library's implementation (std::uniform_real_distribution does).
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  double Bipolar() {  // [-1, 1)
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const uint64_t r = state * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(r >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
};

// ---- building blocks -------------------------------------------------------

double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

enum class Wave { Sine, Triangle, Saw, Square, Noise };

// PolyBLEP residual: smooths the jump of a naive saw or square over one
// sample on each side, which removes most of the aliasing a naive edge makes
// at 22 kHz (a plain square at 1 kHz would fold audible tones back down).
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// One oscillator; phase in cycles [0, 1).
struct Oscillator {
  Wave wave = Wave::Sine;
  double duty = 0.5;  // square only
  double phase = 0;
  double triState = 0;

  double Next(double hz, Rng& rng) {
    const double dt = std::min(0.5, hz / kRate);
    double out = 0;
    switch (wave) {
      case Wave::Sine: out = std::sin(kTwoPi * phase); break;
      case Wave::Triangle: out = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
      case Wave::Saw: out = 2 * phase - 1 - PolyBlep(phase, dt); break;
      case Wave::Square: {
        out = phase < duty ? 1 : -1;
        out += PolyBlep(phase, dt);
        out -= PolyBlep(std::fmod(phase + 1 - duty, 1.0), dt);
        out -= 2 * duty - 1;  // an uneven duty cycle has a DC offset of that much
        break;
      }
      case Wave::Noise: out = rng.Bipolar(); break;
    }
    phase += dt;
    if (phase >= 1) phase -= 1;
    return out;
  }
};

// Attack is linear; decay and release fall exponentially, which is how struck
// and plucked things die away (a linear decay sounds like a fade-out control
// rather than an instrument). Decay and release are the seconds to fall to 5 %
// (-26 dB) of where they start, three time constants: that is roughly how
// long one hears a note ring, so the numbers below read as durations.
struct Envelope {
  double attack = 0.005;
  double decay = 0.2;
  double sustain = 0.0;
  double release = 0.05;

  // `held` is when the note is let go; the level at that moment is where the
  // release starts. A `held` of 0 is a struck note: it only decays.
  double At(double t, double held) const {
    auto before = [&](double u) {
      if (u < attack) return u / attack;
      return sustain + (1 - sustain) * std::exp(-3 * (u - attack) / std::max(1e-4, decay));
    };
    if (t < 0) return 0;
    if (held <= 0 || t < held) return before(t);
    return before(held) * std::exp(-3 * (t - held) / std::max(1e-4, release));
  }
  // Twice the decay or release down, the note is at -52 dB, lost under
  // anything else playing, and is not rendered further.
  double End(double held) const { return held <= 0 ? attack + 2 * decay : held + 2 * release; }
};

// Zavalishin's topology-preserving state-variable filter: stays stable while
// its cutoff moves every sample, which a biquad recomputed per sample does not
// guarantee.
struct Filter {
  double ic1 = 0, ic2 = 0;
  enum class Mode { Low, High, Band } mode = Mode::Low;
  double Next(double x, double cutoffHz, double q) {
    const double g = std::tan(kPi * std::clamp(cutoffHz, 10.0, kRate * 0.45) / kRate);
    const double k = 1 / q;
    const double a1 = 1 / (1 + g * (g + k));
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + g * a1 * v3;
    const double v2 = ic2 + g * v1;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    switch (mode) {
      case Mode::Low: return v2;
      case Mode::High: return x - k * v1 - v2;
      case Mode::Band: return v1;
    }
    return v2;
  }
};

// A note: one or two oscillators through a filter under an envelope.
struct Tone {
  Wave wave = Wave::Sine;
  double duty = 0.5;
  double hz = 440;
  double hzEnd = 0;      // pitch at the end of the sweep; 0 keeps `hz`
  double sweep = 0;      // seconds of the (exponential) sweep
  double vibratoHz = 0;
  double vibratoSemis = 0;
  double detuneCents = 0;  // a second oscillator this far above, for width
  double amp = 0.5;
  double held = 0.1;     // seconds until release
  Envelope env;
  Filter::Mode filter = Filter::Mode::Low;
  double cutoff = 0;     // Hz; 0 means no filter
  double cutoffEnd = 0;  // cutoff at the end of `held`; 0 keeps `cutoff`
  double q = 0.707;
};

using Buffer = std::vector<double>;

// Adds `tone` starting at `at` seconds. With `wrap`, samples past the end go
// to the start (the music loop); otherwise the buffer grows to fit.
void Add(Buffer& out, double at, const Tone& tone, Rng& rng, bool wrap = false) {
  const double end = tone.env.End(tone.held);
  const auto count = static_cast<size_t>(end * kRate);
  const auto start = static_cast<size_t>(std::lround(at * kRate));
  if (!wrap && out.size() < start + count) out.resize(start + count, 0.0);
  Oscillator a{tone.wave, tone.duty}, b{tone.wave, tone.duty};
  b.phase = 0.37;  // apart from `a`, so the pair does not start in phase and thump
  Filter filter;
  filter.mode = tone.filter;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double hz = tone.hz;
    if (tone.hzEnd > 0 && tone.sweep > 0) hz *= std::pow(tone.hzEnd / tone.hz, std::min(1.0, t / tone.sweep));
    if (tone.vibratoSemis > 0) {
      // Vibrato eases in over the first 0.15 s, as a player's would.
      const double depth = tone.vibratoSemis * std::min(1.0, t / 0.15);
      hz *= std::pow(2.0, depth * std::sin(kTwoPi * tone.vibratoHz * t) / 12);
    }
    double s = a.Next(hz, rng);
    if (tone.detuneCents != 0) s = 0.5 * (s + b.Next(hz * std::pow(2.0, tone.detuneCents / 1200), rng));
    if (tone.cutoff > 0) {
      double c = tone.cutoff;
      if (tone.cutoffEnd > 0) c *= std::pow(tone.cutoffEnd / tone.cutoff, std::min(1.0, t / std::max(1e-4, tone.held)));
      s = filter.Next(s, c, tone.q);
    }
    s *= tone.amp * tone.env.At(t, tone.held);
    const size_t at_i = start + i;
    if (wrap) out[at_i % out.size()] += s;
    else out[at_i] += s;
  }
}

// Feedback echo over the whole buffer, grown to hold the tail.
void Echo(Buffer& b, double delay, double feedback, int repeats) {
  const auto d = static_cast<size_t>(delay * kRate);
  const size_t dry = b.size();
  b.resize(dry + d * static_cast<size_t>(repeats), 0.0);
  for (size_t i = d; i < b.size(); ++i) b[i] += feedback * b[i - d];
}

// Scales to `peak`, cuts the tail once it stays below -50 dB of the peak (the
// envelopes' exponential tails would otherwise pad every clip with near
// silence, and the game holds a source busy for a clip's whole length), then
// fades the last few milliseconds so no clip ends on a click.
Buffer Finish(Buffer b, double peak, double fadeSeconds = 0.01) {
  double max = 0;
  for (double s : b) max = std::max(max, std::abs(s));
  if (max > 0)
    for (double& s : b) s *= peak / max;
  size_t last = 0;
  for (size_t i = 0; i < b.size(); ++i)
    if (std::abs(b[i]) > peak * 0.00316) last = i;
  b.resize(std::min(b.size(), last + 1));
  const auto fade = std::min(b.size(), static_cast<size_t>(fadeSeconds * kRate));
  for (size_t i = 0; i < fade; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
  return b;
}

// A bell-like sine with a quieter octave partial and a slightly sharp
// fifth-above-octave partial; the pieces of every chime below.
void Bell(Buffer& b, double at, double hz, double amp, double decay, Rng& rng, bool wrap = false) {
  Tone t;
  t.hz = hz;
  t.amp = amp;
  t.held = 0;
  t.env = {0.002, decay, 0, decay};
  Add(b, at, t, rng, wrap);
  t.hz = hz * 2.0;
  t.amp = amp * 0.3;
  t.env = {0.002, decay * 0.5, 0, decay * 0.5};
  Add(b, at, t, rng, wrap);
  t.hz = hz * 3.01;
  t.amp = amp * 0.12;
  t.env = {0.001, decay * 0.25, 0, decay * 0.25};
  Add(b, at, t, rng, wrap);
}

// A soft brass note: detuned saws through a low-pass that opens with the
// attack, so the note "blooms" the way a horn does.
void Brass(Buffer& b, double at, double hz, double held, double amp, Rng& rng, bool wrap = false) {
  Tone t;
  t.wave = Wave::Saw;
  t.hz = hz;
  t.detuneCents = 7;
  t.amp = amp;
  t.held = held;
  t.env = {0.03, 0.25, 0.75, 0.12};
  t.cutoff = hz * 2;
  t.cutoffEnd = hz * 6;
  t.q = 0.9;
  t.vibratoHz = 5.5;
  t.vibratoSemis = held > 0.4 ? 0.12 : 0;
  Add(b, at, t, rng, wrap);
}

// A drum: a sine falling fast in pitch plus a burst of filtered noise.
void Drum(Buffer& b, double at, double hz, double hzEnd, double decay, double noiseAmp, double noiseCut,
          double amp, Rng& rng, bool wrap = false) {
  Tone body;
  body.hz = hz;
  body.hzEnd = hzEnd;
  body.sweep = decay * 0.6;
  body.amp = amp;
  body.held = 0;
  body.env = {0.001, decay, 0, decay};
  Add(b, at, body, rng, wrap);
  if (noiseAmp > 0) {
    Tone n;
    n.wave = Wave::Noise;
    n.amp = amp * noiseAmp;
    n.held = 0;
    n.env = {0.001, decay * 0.4, 0, decay * 0.4};
    n.cutoff = noiseCut;
    n.filter = Filter::Mode::Band;
    n.q = 0.8;
    Add(b, at, n, rng, wrap);
  }
}

// ---- the effects -----------------------------------------------------------

// Two rising horn calls over a low drum: the enemy is coming.
Buffer NewWave() {
  Rng rng(101);
  Buffer b;
  Drum(b, 0.0, 110, 45, 0.25, 0.4, 900, 0.8, rng);
  Brass(b, 0.0, MidiHz(55), 0.22, 0.5, rng);   // G3
  Brass(b, 0.0, MidiHz(62), 0.22, 0.3, rng);   // D4
  Brass(b, 0.3, MidiHz(60), 0.65, 0.55, rng);  // C4
  Brass(b, 0.3, MidiHz(67), 0.65, 0.35, rng);  // G4
  Drum(b, 0.3, 90, 40, 0.35, 0.3, 700, 0.6, rng);
  return Finish(b, 0.85);
}

// A quick major arpeggio of bells: the wave is beaten.
Buffer WaveCleared() {
  Rng rng(102);
  Buffer b;
  const double notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) Bell(b, i * 0.09, MidiHz(notes[i]), i == 3 ? 0.5 : 0.38, i == 3 ? 0.45 : 0.25, rng);
  return Finish(b, 0.8);
}

// A brass fanfare (three pick-up notes, then a held chord) with timpani and a
// bell sparkle on top.
Buffer GameWon() {
  Rng rng(103);
  Buffer b;
  const double beat = 0.16;
  for (int i = 0; i < 3; ++i) {
    Brass(b, i * beat, MidiHz(67), beat * 0.6, 0.45, rng);  // G4
    Brass(b, i * beat, MidiHz(72), beat * 0.6, 0.3, rng);   // C5
  }
  const double chord = 3 * beat;
  for (double n : {60.0, 64.0, 67.0, 72.0, 76.0}) Brass(b, chord, MidiHz(n), 1.1, n >= 72 ? 0.32 : 0.26, rng);
  Brass(b, chord + 1.15, MidiHz(79), 0.5, 0.3, rng);  // G5 on top as it closes
  Drum(b, 0.0, 100, 55, 0.3, 0.2, 500, 0.5, rng);
  Drum(b, chord, 95, 50, 0.6, 0.3, 500, 0.7, rng);
  Drum(b, chord + 1.15, 80, 45, 0.8, 0.3, 400, 0.6, rng);
  for (int i = 0; i < 5; ++i) Bell(b, chord + 0.1 + i * 0.07, MidiHz(84 + 2 * i + (i > 2 ? 1 : 0)), 0.12, 0.3, rng);
  return Finish(b, 0.85);
}

// Four falling notes in a minor mode, the last one long and wavering,
// under a low drone: the base has fallen.
Buffer GameLost() {
  Rng rng(104);
  Buffer b;
  const double notes[] = {67, 66, 65, 64};  // G4 F#4 F4 E4, a chromatic sigh
  for (int i = 0; i < 4; ++i) {
    const bool last = i == 3;
    Tone t;
    t.wave = Wave::Saw;
    t.hz = MidiHz(notes[i]);
    if (!last) t.hzEnd = MidiHz(notes[i] - 0.3), t.sweep = 0.35;  // each sags as it ends
    t.detuneCents = 9;
    t.amp = 0.45;
    t.held = last ? 1.1 : 0.3;
    t.env = {0.02, 0.4, 0.7, last ? 0.35 : 0.08};
    t.cutoff = 1400;
    t.cutoffEnd = last ? 500 : 900;
    t.vibratoHz = 4.5;
    t.vibratoSemis = last ? 0.35 : 0.1;
    Add(b, i * 0.38, t, rng);
  }
  Tone drone;
  drone.wave = Wave::Triangle;
  drone.hz = MidiHz(40);  // E2
  drone.amp = 0.35;
  drone.held = 2.1;
  drone.env = {0.2, 1.0, 0.8, 0.3};
  Add(b, 0.0, drone, rng);
  Drum(b, 1.14, 70, 35, 0.7, 0.25, 300, 0.7, rng);
  return Finish(b, 0.8, 0.05);
}

// Hammer taps and a ratchet: work in progress.
Buffer TowerBuilding() {
  Rng rng(105);
  Buffer b;
  for (int i = 0; i < 4; ++i) {
    const double at = i * 0.17;
    Drum(b, at, 420 - i * 20, 180, 0.06, 1.2, 2500, 0.55, rng);
    Tone ring;  // the struck metal
    ring.hz = 1650 + i * 35;
    ring.amp = 0.12;
    ring.held = 0;
    ring.env = {0.001, 0.05, 0, 0.05};
    Add(b, at, ring, rng);
  }
  for (int i = 0; i < 6; ++i) {  // ratchet clicks between the blows
    Tone click;
    click.wave = Wave::Noise;
    click.amp = 0.18;
    click.held = 0;
    click.env = {0.0005, 0.008, 0, 0.008};
    click.cutoff = 5000;
    click.filter = Filter::Mode::High;
    Add(b, 0.085 + i * 0.1, click, rng);
  }
  return Finish(b, 0.75);
}

// A heavy, low thud as the tower lands, then a small confirming chime.
Buffer TowerBuilt() {
  Rng rng(106);
  Buffer b;
  Drum(b, 0.0, 140, 38, 0.28, 0.8, 400, 1.0, rng);
  Tone dust;  // rubble settling
  dust.wave = Wave::Noise;
  dust.amp = 0.2;
  dust.held = 0.05;
  dust.env = {0.005, 0.15, 0, 0.1};
  dust.cutoff = 1800;
  dust.cutoffEnd = 500;
  Add(b, 0.02, dust, rng);
  Bell(b, 0.2, MidiHz(79), 0.22, 0.2, rng);  // G5
  Bell(b, 0.3, MidiHz(84), 0.26, 0.3, rng);  // C6
  return Finish(b, 0.85);
}

// The classic two-step coin: a short tone, then a fifth above it held.
Buffer TowerSold() {
  Rng rng(107);
  Buffer b;
  Tone t;
  t.wave = Wave::Square;
  t.duty = 0.5;
  t.cutoff = 6000;
  t.amp = 0.35;
  t.hz = MidiHz(83);  // B5
  t.held = 0.07;
  t.env = {0.001, 0.5, 0.9, 0.01};
  Add(b, 0.0, t, rng);
  t.hz = MidiHz(88);  // E6
  t.held = 0.05;
  t.env = {0.001, 0.12, 0.0, 0.25};
  Add(b, 0.07, t, rng);
  Bell(b, 0.07, MidiHz(88), 0.12, 0.35, rng);
  return Finish(b, 0.7);
}

// A rising sweep under a rising arpeggio: the tower got better.
Buffer TowerUpgraded() {
  Rng rng(108);
  Buffer b;
  Tone sweep;
  sweep.wave = Wave::Triangle;
  sweep.hz = 300;
  sweep.hzEnd = 1200;
  sweep.sweep = 0.35;
  sweep.amp = 0.25;
  sweep.held = 0.35;
  sweep.env = {0.02, 0.5, 0.6, 0.05};
  Add(b, 0.0, sweep, rng);
  const double notes[] = {79, 83, 86, 91};  // G5 B5 D6 G6
  for (int i = 0; i < 4; ++i) Bell(b, 0.08 + i * 0.075, MidiHz(notes[i]), 0.3, i == 3 ? 0.4 : 0.18, rng);
  return Finish(b, 0.8);
}

// A shimmering run up a major-seventh chord with noise sparkle: something new
// is available.
Buffer PerkUnlock() {
  Rng rng(109);
  Buffer b;
  const double notes[] = {72, 76, 79, 83, 84, 88, 91, 95};  // Cmaj7 over two octaves
  for (int i = 0; i < 8; ++i) {
    Tone t;
    t.hz = MidiHz(notes[i]);
    t.detuneCents = 12;  // the shimmer: two sines beating slowly
    t.amp = 0.3;
    t.held = 0;
    t.env = {0.003, 0.35, 0, 0.35};
    Add(b, i * 0.055, t, rng);
  }
  Bell(b, 0.45, MidiHz(96), 0.3, 0.5, rng);
  for (int i = 0; i < 10; ++i) {
    Tone spark;
    spark.wave = Wave::Noise;
    spark.amp = 0.1;
    spark.held = 0;
    spark.env = {0.001, 0.02, 0, 0.02};
    spark.cutoff = 7000 + 300 * (i % 3);
    spark.filter = Filter::Mode::Band;
    spark.q = 4;
    Add(b, 0.05 + i * 0.07 + 0.013 * (i % 2), spark, rng);
  }
  return Finish(b, 0.8);
}

// A whoosh (noise with a falling filter) and a falling zap: a power let loose.
Buffer AbilityActivate() {
  Rng rng(110);
  Buffer b;
  Tone whoosh;
  whoosh.wave = Wave::Noise;
  whoosh.amp = 0.6;
  whoosh.held = 0.3;
  whoosh.env = {0.08, 0.3, 0.6, 0.12};
  whoosh.cutoff = 500;
  whoosh.cutoffEnd = 4000;
  whoosh.filter = Filter::Mode::Band;
  whoosh.q = 1.5;
  Add(b, 0.0, whoosh, rng);
  Tone zap;
  zap.wave = Wave::Saw;
  zap.hz = 900;
  zap.hzEnd = 160;
  zap.sweep = 0.35;
  zap.amp = 0.35;
  zap.held = 0.25;
  zap.env = {0.005, 0.2, 0.4, 0.1};
  zap.cutoff = 3000;
  zap.cutoffEnd = 600;
  Add(b, 0.1, zap, rng);
  Drum(b, 0.1, 120, 50, 0.2, 0.0, 0, 0.5, rng);
  return Finish(b, 0.8);
}

// Two soft bell pings with an echo: an ability can be used again.
Buffer AbilityReady() {
  Rng rng(111);
  Buffer b;
  Bell(b, 0.0, MidiHz(88), 0.35, 0.2, rng);  // E6
  Bell(b, 0.1, MidiHz(95), 0.3, 0.3, rng);   // B6
  Echo(b, 0.13, 0.3, 3);
  return Finish(b, 0.7);
}

// A rising sweep that lands on a bright chord: the energy pool is full.
Buffer EnergyFull() {
  Rng rng(112);
  Buffer b;
  Tone rise;
  rise.wave = Wave::Square;
  rise.duty = 0.3;
  rise.hz = 260;
  rise.hzEnd = 1040;
  rise.sweep = 0.4;
  rise.amp = 0.22;
  rise.held = 0.4;
  rise.env = {0.05, 1.0, 0.8, 0.04};
  rise.cutoff = 1200;
  rise.cutoffEnd = 5000;
  Add(b, 0.0, rise, rng);
  for (double n : {84.0, 88.0, 91.0}) Bell(b, 0.42, MidiHz(n), 0.3, 0.45, rng);  // C6 E6 G6
  return Finish(b, 0.8);
}

// A low, rough double buzz: no.
Buffer ActionFailed() {
  Rng rng(113);
  Buffer b;
  for (int i = 0; i < 2; ++i) {
    Tone t;
    t.wave = Wave::Square;
    t.duty = 0.4;
    t.hz = 130 - i * 20;
    t.detuneCents = 35;  // the roughness: two squares a third of a semitone apart
    t.amp = 0.5;
    t.held = 0.11;
    t.env = {0.004, 0.5, 0.8, 0.02};
    t.cutoff = 1800;
    Add(b, i * 0.16, t, rng);
  }
  return Finish(b, 0.6);
}

// ---- the creeps ------------------------------------------------------------
// Heard many times a wave and from many creeps at once, so each is short and
// quieter than the interface's sounds, and none shares a pitch centre with
// the coin or the failure buzz played beside it.

// A low warble rising out of a soft rush of air: something comes through.
Buffer CreepSpawn() {
  Rng rng(301);
  Buffer b;
  Tone air;
  air.wave = Wave::Noise;
  air.amp = 0.35;
  air.held = 0.15;
  air.env = {0.01, 0.2, 0.5, 0.12};
  air.cutoff = 400;
  air.cutoffEnd = 1600;
  air.filter = Filter::Mode::Band;
  air.q = 1.2;
  Add(b, 0.0, air, rng);
  Tone warble;
  warble.wave = Wave::Triangle;
  warble.hz = 140;
  warble.hzEnd = 320;
  warble.sweep = 0.25;
  warble.vibratoHz = 14;
  warble.vibratoSemis = 1.5;
  warble.amp = 0.45;
  warble.held = 0.2;
  warble.env = {0.01, 0.3, 0.6, 0.08};
  Add(b, 0.0, warble, rng);
  return Finish(b, 0.55);
}

// A dull thump with a little grit: a shot landed on a body.
Buffer CreepHit() {
  Rng rng(302);
  Buffer b;
  Drum(b, 0.0, 220, 90, 0.12, 1.2, 1500, 0.9, rng);
  return Finish(b, 0.5);
}

// A wet pop and a falling squeak: a creep bursts.
Buffer CreepDead() {
  Rng rng(303);
  Buffer b;
  Drum(b, 0.0, 320, 70, 0.16, 0.9, 900, 0.8, rng);
  Tone squeak;
  squeak.wave = Wave::Square;
  squeak.duty = 0.3;
  squeak.hz = 700;
  squeak.hzEnd = 180;
  squeak.sweep = 0.22;
  squeak.amp = 0.25;
  squeak.held = 0.16;
  squeak.env = {0.003, 0.2, 0.5, 0.06};
  squeak.cutoff = 2500;
  squeak.cutoffEnd = 700;
  Add(b, 0.02, squeak, rng);
  return Finish(b, 0.6);
}

// A low gong struck twice under a falling tone: the enemy got through.
Buffer CreepScore() {
  Rng rng(304);
  Buffer b;
  Bell(b, 0.0, MidiHz(45), 0.5, 0.5, rng);   // A2
  Bell(b, 0.18, MidiHz(44), 0.4, 0.6, rng);  // G#2
  Tone fall;
  fall.wave = Wave::Saw;
  fall.hz = 330;
  fall.hzEnd = 110;
  fall.sweep = 0.45;
  fall.amp = 0.22;
  fall.held = 0.4;
  fall.env = {0.01, 0.5, 0.5, 0.1};
  fall.cutoff = 1200;
  fall.cutoffEnd = 400;
  Add(b, 0.0, fall, rng);
  return Finish(b, 0.7);
}

// ---- tower shots -----------------------------------------------------------

// A deep boom with a crack on top: the cannon's shell leaves the barrel.
Buffer ShootCannon() {
  Rng rng(401);
  Buffer b;
  Drum(b, 0.0, 140, 45, 0.22, 1.6, 700, 0.9, rng);
  Drum(b, 0.0, 900, 300, 0.04, 2.0, 3500, 0.35, rng);
  return Finish(b, 0.7);
}

// A hiss that rises and a thin whistle: a missile lights and leaves its rail.
Buffer ShootMissile() {
  Rng rng(402);
  Buffer b;
  Tone hiss;
  hiss.wave = Wave::Noise;
  hiss.amp = 0.5;
  hiss.held = 0.25;
  hiss.env = {0.005, 0.3, 0.6, 0.12};
  hiss.cutoff = 900;
  hiss.cutoffEnd = 4200;
  hiss.filter = Filter::Mode::Band;
  hiss.q = 1.1;
  Add(b, 0.0, hiss, rng);
  Tone whistle;
  whistle.hz = 900;
  whistle.hzEnd = 1800;
  whistle.sweep = 0.3;
  whistle.amp = 0.18;
  whistle.held = 0.25;
  whistle.env = {0.01, 0.3, 0.5, 0.1};
  Add(b, 0.02, whistle, rng);
  return Finish(b, 0.55);
}

// A bright buzzing hum that bends down: the beam locks on.
Buffer ShootBeam() {
  Rng rng(403);
  Buffer b;
  Tone hum;
  hum.wave = Wave::Saw;
  hum.hz = 660;
  hum.hzEnd = 440;
  hum.sweep = 0.3;
  hum.detuneCents = 12;
  hum.vibratoHz = 28;
  hum.vibratoSemis = 0.4;
  hum.amp = 0.5;
  hum.held = 0.25;
  hum.env = {0.004, 0.3, 0.7, 0.1};
  hum.cutoff = 3000;
  hum.cutoffEnd = 1200;
  Add(b, 0.0, hum, rng);
  return Finish(b, 0.5);
}

// A soft low thump that swells outwards: the pulse ring goes off.
Buffer ShootPulse() {
  Rng rng(404);
  Buffer b;
  Drum(b, 0.0, 90, 50, 0.35, 0.6, 300, 0.9, rng);
  Tone wash;
  wash.wave = Wave::Noise;
  wash.amp = 0.3;
  wash.held = 0.2;
  wash.env = {0.03, 0.25, 0.4, 0.15};
  wash.cutoff = 300;
  wash.cutoffEnd = 1500;
  wash.filter = Filter::Mode::Band;
  Add(b, 0.0, wash, rng);
  return Finish(b, 0.65);
}

// A glassy chime over a breath of air: the frost shard is thrown.
Buffer ShootFrost() {
  Rng rng(405);
  Buffer b;
  Bell(b, 0.0, MidiHz(88), 0.4, 0.3, rng);  // E6
  Bell(b, 0.03, MidiHz(95), 0.25, 0.25, rng);  // B6
  Tone air;
  air.wave = Wave::Noise;
  air.amp = 0.25;
  air.held = 0.1;
  air.env = {0.005, 0.15, 0.3, 0.08};
  air.cutoff = 5000;
  air.filter = Filter::Mode::High;
  Add(b, 0.0, air, rng);
  return Finish(b, 0.5);
}

// A wet spit and a bubble: the venom glob is lobbed.
Buffer ShootVenom() {
  Rng rng(406);
  Buffer b;
  Drum(b, 0.0, 260, 120, 0.08, 1.4, 1200, 0.6, rng);
  Tone bubble;
  bubble.hz = 300;
  bubble.hzEnd = 700;
  bubble.sweep = 0.12;
  bubble.amp = 0.35;
  bubble.held = 0.1;
  bubble.env = {0.003, 0.12, 0.3, 0.05};
  Add(b, 0.04, bubble, rng);
  return Finish(b, 0.55);
}

// A short ringing zap: the support beacon or the mint hands out its due.
Buffer TowerPing() {
  Rng rng(407);
  Buffer b;
  Bell(b, 0.0, MidiHz(79), 0.45, 0.35, rng);  // G5
  Bell(b, 0.06, MidiHz(84), 0.35, 0.4, rng);  // C6
  return Finish(b, 0.5);
}

// A heavy blast with rolling rumble: a mine goes off under a creep.
Buffer MineBlast() {
  Rng rng(408);
  Buffer b;
  Drum(b, 0.0, 110, 35, 0.45, 2.2, 500, 1.0, rng);
  Drum(b, 0.05, 70, 30, 0.5, 1.4, 250, 0.6, rng);
  return Finish(b, 0.75);
}

// A short crack: a shell or shard strikes.
Buffer ShotHit() {
  Rng rng(409);
  Buffer b;
  Drum(b, 0.0, 400, 120, 0.1, 2.0, 2200, 0.8, rng);
  return Finish(b, 0.5);
}

// ---- the music -------------------------------------------------------------

// Eight bars at 100 beats a minute in A minor: Am F C G | Am F G E, the E
// major bar leading back into the first. 19.2 s, looping.
Buffer MusicLoop() {
  Rng rng(201);
  constexpr double kBeat = 0.6;
  constexpr int kBars = 8;
  Buffer b(static_cast<size_t>(kBars * 4 * kBeat * kRate), 0.0);

  struct Chord {
    int root;  // bass note
    int pad[3];
  };
  const Chord chords[kBars] = {
      {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
      {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}, {40, {56, 59, 64}},
  };
  for (int bar = 0; bar < kBars; ++bar) {
    const double t0 = bar * 4 * kBeat;
    const Chord& c = chords[bar];
    // Pad: soft, slow-blooming detuned saws held for the bar.
    for (int note : c.pad) {
      Tone pad;
      pad.wave = Wave::Saw;
      pad.hz = MidiHz(note);
      pad.detuneCents = 10;
      pad.amp = 0.07;
      pad.held = 4 * kBeat - 0.1;
      pad.env = {0.35, 1.0, 0.8, 0.3};
      pad.cutoff = 900;
      Add(b, t0, pad, rng, true);
    }
    // Bass: root, root on the off-beat, fifth, octave, fifth (in eighths).
    struct Step {
      double beat, length;
      int interval;
    };
    const Step bass[] = {{0, 1.2, 0}, {1.5, 0.4, 0}, {2, 0.9, 7}, {3, 0.4, 12}, {3.5, 0.4, 7}};
    for (const Step& s : bass) {
      Tone t;
      t.wave = Wave::Saw;
      t.hz = MidiHz(c.root + s.interval);
      t.amp = 0.42;
      t.held = s.length * kBeat;
      t.env = {0.005, 0.25, 0.6, 0.06};
      t.cutoff = 700;
      t.cutoffEnd = 350;
      t.q = 1.2;
      Add(b, t0 + s.beat * kBeat, t, rng, true);
    }
    // Percussion, kept soft under the tune: kick on 1 and 3 (and the
    // and-of-3 in every other bar), a brushed snare on 2 and 4, hats on the
    // off-beats.
    Drum(b, t0, 120, 42, 0.16, 0.15, 800, 0.55, rng, true);
    Drum(b, t0 + 2 * kBeat, 120, 42, 0.16, 0.15, 800, 0.5, rng, true);
    if (bar % 2 == 1) Drum(b, t0 + 2.5 * kBeat, 120, 42, 0.12, 0.15, 800, 0.35, rng, true);
    for (double beat : {1.0, 3.0}) Drum(b, t0 + beat * kBeat, 190, 150, 0.05, 2.5, 1900, 0.12, rng, true);
    for (int e = 0; e < 4; ++e) {
      Tone hat;
      hat.wave = Wave::Noise;
      hat.amp = e % 2 ? 0.05 : 0.035;
      hat.held = 0;
      hat.env = {0.001, 0.025, 0, 0.025};
      hat.cutoff = 7000;
      hat.filter = Filter::Mode::High;
      Add(b, t0 + (e + 0.5) * kBeat, hat, rng, true);
    }
  }

  // The tune: (bar, beat, beats, midi note).
  struct Note {
    int bar;
    double beat, length;
    int midi;
  };
  const Note melody[] = {
      {0, 0, 1, 76},   {0, 1, 0.5, 74},   {0, 1.5, 0.5, 72}, {0, 2, 1, 74},   {0, 3, 1, 76},
      {1, 0, 1.5, 72}, {1, 1.5, 0.5, 69}, {1, 2, 1, 72},     {1, 3, 1, 74},
      {2, 0, 1, 76},   {2, 1, 1, 79},     {2, 2, 0.5, 76},   {2, 2.5, 0.5, 74}, {2, 3, 1, 72},
      {3, 0, 2, 74},   {3, 2, 1, 67},
      {4, 0, 1, 81},   {4, 1, 0.5, 79},   {4, 1.5, 0.5, 76}, {4, 2, 1, 79},   {4, 3, 1, 81},
      {5, 0, 1.5, 84}, {5, 1.5, 0.5, 81}, {5, 2, 0.5, 79},   {5, 2.5, 0.5, 77}, {5, 3, 1, 76},
      {6, 0, 1, 74},   {6, 1, 1, 79},     {6, 2, 1, 74},     {6, 3, 1, 71},
      {7, 0, 1.5, 71}, {7, 1.5, 0.5, 68}, {7, 2, 2, 64},
  };
  for (const Note& n : melody) {
    const double at = (n.bar * 4 + n.beat) * kBeat;
    Tone t;
    t.wave = Wave::Square;
    t.duty = 0.3;
    t.hz = MidiHz(n.midi);
    t.amp = 0.2;
    t.held = n.length * kBeat * 0.85;
    t.env = {0.01, 0.3, 0.55, 0.12};
    t.cutoff = 2600;
    t.cutoffEnd = 1400;
    t.vibratoHz = 5;
    t.vibratoSemis = n.length >= 1.5 ? 0.15 : 0;
    Add(b, at, t, rng, true);
    // A dotted-eighth echo, twice, quieter each time; as separate notes so
    // that they wrap around the loop like everything else.
    for (int e = 1; e <= 2; ++e) {
      Tone echo = t;
      echo.amp = t.amp * std::pow(0.3, e);
      echo.cutoff = 1800;
      echo.cutoffEnd = 1000;
      Add(b, at + e * 0.75 * kBeat, echo, rng, true);
    }
    // A bell an octave up doubles the downbeats for sparkle.
    if (n.beat == 0) Bell(b, at, MidiHz(n.midi + 12), 0.06, 0.3, rng, true);
  }
  // No fade: the end runs into the start.
  double max = 0;
  for (double s : b) max = std::max(max, std::abs(s));
  for (double& s : b) s *= 0.7 / max;
  return b;
}

}  // namespace

// ---- output ----------------------------------------------------------------

namespace {

struct Clip {
  const char* name;  // file name without ".wav"; the resource path is audio/NAME
  std::function<Buffer()> render;
};

const std::vector<Clip>& Clips() {
  // Built on first use, lives for the program.
  static const std::vector<Clip> clips = {
      {"newWave", NewWave},
      {"waveCleared", WaveCleared},
      {"gameWon", GameWon},
      {"gameLost", GameLost},
      {"towerBuilding", TowerBuilding},
      {"towerBuilt", TowerBuilt},
      {"towerSold", TowerSold},
      {"towerUpgraded", TowerUpgraded},
      {"perkUnlock", PerkUnlock},
      {"abilityActivate", AbilityActivate},
      {"abilityReady", AbilityReady},
      {"energyFull", EnergyFull},
      {"actionFailed", ActionFailed},
      {"creepSpawn", CreepSpawn},
      {"creepHit", CreepHit},
      {"creepDead", CreepDead},
      {"creepScore", CreepScore},
      {"shootCannon", ShootCannon},
      {"shootMissile", ShootMissile},
      {"shootBeam", ShootBeam},
      {"shootPulse", ShootPulse},
      {"shootFrost", ShootFrost},
      {"shootVenom", ShootVenom},
      {"towerPing", TowerPing},
      {"mineBlast", MineBlast},
      {"shotHit", ShotHit},
      {"musicLoop", MusicLoop},
  };
  return clips;
}

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xffff));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// A canonical 44-byte-header mono 16-bit PCM file.
std::string Wav(const Buffer& samples) {
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // integer PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (double s : samples) {
    const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767);
    Put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [NAME...] | --list\n", argv[0]);
    return 2;
  }
  if (std::string_view(argv[1]) == "--list") {
    for (const Clip& c : Clips()) std::printf("%s\n", c.name);
    return 0;
  }
  const std::filesystem::path dir = argv[1];
  std::vector<std::string> only(argv + 2, argv + argc);
  for (const std::string& name : only) {
    if (std::none_of(Clips().begin(), Clips().end(), [&](const Clip& c) { return name == c.name; })) {
      std::fprintf(stderr, "synth: no clip named '%s' (see --list)\n", name.c_str());
      return 2;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "synth: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const Clip& c : Clips()) {
    if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
    const Buffer samples = c.render();
    const std::string bytes = Wav(samples);
    const std::filesystem::path file = dir / (std::string(c.name) + ".wav");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "synth: cannot write %s\n", file.string().c_str());
      return 1;
    }
    std::printf("%-16s %6.2f s %8zu bytes\n", c.name, static_cast<double>(samples.size()) / kRate, bytes.size());
  }
  return 0;
}
