/*
 * Ties a scene component to one source id in the engine's audio service. OnCreate obtains the id
 * and pushes every setting through Apply; afterwards each setter writes its field and forwards the
 * same value. Until OnCreate runs, service_ is null, so setters only store values for Apply to
 * send later, and Play and Stop do nothing. Assigning a field directly after that point does not
 * reach the service.
 */
#include "platform/audio/audio_source.h"

#include "platform/content/asset_fields.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(AudioSource)

void AudioSource::Describe(Fields<AudioSource>& f) {
  f.Add("clip", &AudioSource::clip);
  f.Add("volume", &AudioSource::volume);
  f.Add("loop", &AudioSource::loop);
  f.Add("playOnAwake", &AudioSource::playOnAwake);
  f.Add("minDistance", &AudioSource::minDistance);
  f.Add("ignoreListenerVolume", &AudioSource::ignoreListenerVolume);
}

// An id exists only once OnCreate has run. The service is called here, so it must outlive the
// component.
AudioSource::~AudioSource() {
  if (service_ && id_ != kNoAudioSource) service_->DestroySource(id_);
}

void AudioSource::OnCreate() {
  service_ = &object().engine()->audio();
  id_ = service_->CreateSource();
  Apply();
}

void AudioSource::Apply() {
  if (!service_) return;
  service_->SetClip(id_, clip);
  service_->SetVolume(id_, volume);
  service_->SetLoop(id_, loop);
  service_->SetMinDistance(id_, minDistance);
  service_->SetIgnoreListenerVolume(id_, ignoreListenerVolume);
  service_->SetPosition(id_, transform().position());
}

void AudioSource::OnActivate() {
  // Runs at each activation, so a source stopped by OnDeactivate starts again here.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDeactivate() {
  if (service_) service_->Stop(id_);
}

void AudioSource::OnLateFrame() {
  // An idle source is not updated, which is why Play sends the position itself before starting.
  if (service_ && service_->IsPlaying(id_)) service_->SetPosition(id_, transform().position());
}

void AudioSource::Play() {
  if (!service_) return;
  service_->SetPosition(id_, transform().position());
  service_->Play(id_);
}

void AudioSource::Stop() {
  if (service_) service_->Stop(id_);
}

bool AudioSource::isPlaying() const { return service_ && service_->IsPlaying(id_); }

void AudioSource::SetClip(const AudioClip* c) {
  clip = c;
  if (service_) service_->SetClip(id_, c);
}
void AudioSource::SetVolume(float v) {
  volume = v;
  if (service_) service_->SetVolume(id_, v);
}
void AudioSource::SetLoop(bool l) {
  loop = l;
  if (service_) service_->SetLoop(id_, l);
}
void AudioSource::SetMinDistance(float d) {
  minDistance = d;
  if (service_) service_->SetMinDistance(id_, d);
}
void AudioSource::SetIgnoreListenerVolume(bool ignore) {
  ignoreListenerVolume = ignore;
  if (service_) service_->SetIgnoreListenerVolume(id_, ignore);
}

}  // namespace rd
