// The desktop device backend: reads the machine id, the DMI product name,
// uname and the locale environment once, at creation.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/host/device.h"

#ifndef REDOUBT_VERSION
// The build may pass -DREDOUBT_VERSION="..."; this is the version otherwise.
#define REDOUBT_VERSION "0.1.0"
#endif

namespace rd {
namespace {

// A missing file, an empty one and a blank first line all give an empty string, which the
// constructor takes as the cue for its next fallback. Inner spaces stay: "  ThinkPad X1 " becomes
// "ThinkPad X1".
std::string ReadFirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
  size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : line.substr(start);
}

// getenv gives null for an unset variable, and a std::string must not be built from null; unset
// becomes empty, which ResolveLanguage treats the same.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class DesktopDevice final : public Device {
 public:
  explicit DesktopDevice(const DesktopDeviceSources& sources) {
    std::string raw = ReadFirstLine(sources.machineIdFile);
    if (raw.empty()) raw = ReadFirstLine(sources.fallbackMachineIdFile);
    if (raw.empty()) {
      // The zeroed buffer and the length of 255 leave a terminating null even when a long name is
      // cut.
      char host[256] = {};
      gethostname(host, sizeof host - 1);
      // The prefix keeps a host name from hashing like a machine id with the same text: "abc" goes
      // in as "host:abc".
      raw = std::string("host:") + host;
      Log::Write("No machine id found; the device id is derived from the host name");
    }
    facts_.uniqueId = HashDeviceId(raw);

    facts_.model = ReadFirstLine(sources.productNameFile);
    if (facts_.model.empty()) facts_.model = "Desktop";

    utsname u{};
    if (uname(&u) == 0) {
      std::ostringstream os;
      os << u.sysname << ' ' << u.release << ' ' << u.machine;
      facts_.osText = os.str();
    } else {
      facts_.osText = "Linux";
    }

    // The temporary strings live until the call returns, so views of them stay valid throughout.
    DeviceLanguage lang = ResolveLanguage(Env("LC_ALL"), Env("LC_MESSAGES"), Env("LANG"));
    facts_.languageCode = lang.code;
    facts_.language = lang.name;
    facts_.productName = kProductName;
    facts_.versionName = REDOUBT_VERSION;
  }

  const DeviceFacts& facts() const override { return facts_; }

 private:
  DeviceFacts facts_;
};

}  // namespace

std::unique_ptr<Device> CreateDesktopDevice(const DesktopDeviceSources& sources) {
  return std::make_unique<DesktopDevice>(sources);
}

}  // namespace rd
