/*
 * Supplies the recognisable facts a headless device starts with, and the factory that returns one
 * holding them.
 */
#include "platform/host/device_headless.h"

namespace rd {

DeviceFacts HeadlessDevice::DefaultFacts() {
  DeviceFacts f;
  f.uniqueId = "headless-device";
  f.model = "Headless";
  f.osText = "Headless OS";
  f.languageCode = "en";
  f.language = "English";
  f.productName = kProductName;
  f.versionName = "0.0.0-test";
  return f;
}

std::unique_ptr<Device> CreateHeadlessDevice() { return std::make_unique<HeadlessDevice>(); }

}  // namespace rd
