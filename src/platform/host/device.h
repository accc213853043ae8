// Device facts: what the game tells its web servers about the machine it runs
// on (the leaderboard's player identifier, the ad-configuration requests'
// model, system, language, product and version fields). This file owns the
// record, the service interface and the pure helpers the desktop backend is
// built from (the identifier hash, the locale-to-language rule), so tests
// can check them without touching the machine. It reads nothing itself: the
// desktop backend (device_desktop.cpp) reads the system once at creation,
// the headless one (device_headless.h) holds values a test sets.
//
// The unique identifier is never a raw system value: the desktop backend
// hashes /etc/machine-id with a salt of the game's own, so the servers get a
// stable per-machine text that cannot be traced back to the system's id.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace rd {

struct DeviceFacts {
  std::string uniqueId;      // stable per machine; lower-case hex on desktop
  std::string model;         // e.g. "ThinkPad X1 Carbon", "Desktop"
  std::string osText;        // e.g. "Linux 6.1.0-18-amd64 x86_64"
  std::string languageCode;  // ISO 639-1, e.g. "en"
  std::string language;      // the language's English name, e.g. "English"
  std::string productName;   // "Redoubt"
  std::string versionName;   // e.g. "0.1.0"
  bool operator==(const DeviceFacts&) const = default;
};

class Device {
 public:
  virtual ~Device() = default;
  // Fixed for the service's life: the facts do not change while the game runs.
  virtual const DeviceFacts& facts() const = 0;
};

inline constexpr char kProductName[] = "Redoubt";

// Where the desktop backend looks; tests point these at files of their own.
struct DesktopDeviceSources {
  std::filesystem::path machineIdFile = "/etc/machine-id";
  std::filesystem::path fallbackMachineIdFile = "/var/lib/dbus/machine-id";
  std::filesystem::path productNameFile = "/sys/devices/virtual/dmi/id/product_name";
};

// Reads the system once. Missing files are not errors: the model falls back
// to "Desktop", and without a machine id the identifier is derived from the
// host name instead (and a log line says so).
std::unique_ptr<Device> CreateDesktopDevice(const DesktopDeviceSources& sources = {});

// ---- helpers the backends are built from -----------------------------------

// 32 lower-case hex digits: the first half of SHA-256 over a salt of the
// game's own followed by the raw id (surrounding whitespace ignored). Same
// input, same output, on every machine and build.
std::string HashDeviceId(std::string_view rawId);

// SHA-256 of `data` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view data);

struct DeviceLanguage {
  std::string code;  // "en"
  std::string name;  // "English"
};

// The POSIX precedence (LC_ALL, then LC_MESSAGES, then LANG; empty = unset)
// applied to locale values like "de_DE.UTF-8" or "pt_BR". "C", "POSIX" and
// no value at all mean English; a code the table does not know keeps its
// code and gets the name "Unknown".
DeviceLanguage ResolveLanguage(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

}  // namespace rd
