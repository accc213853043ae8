// Device facts: the digest behind the device id (known answers, including the
// two-block tail), the id never exposing the machine id, the desktop backend
// reading its sources with fallbacks, the locale rule, and the headless
// backend as the engine's default.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/host/device.h"
#include "platform/host/device_headless.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

// Checks the SHA-256 digest, the device id built on it, and how the desktop backend gathers its
// facts from files. TempDir gives a test its own directory, named after the process and the test
// so that parallel runs stay apart, and its destructor removes it even when an ASSERT returns
// early. The desktop tests write small source files there and pass their paths in
// DesktopDeviceSources, so id and model do not depend on the machine. The language rule takes its
// three settings as arguments, so no environment variable has to be changed.
class TempDir {
 public:
  TempDir()
      : path_(fs::temp_directory_path() / ("rd_device_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is handed back.
  fs::path Write(const std::string& name, const std::string& text) const {
    fs::path p = path_ / name;
    std::ofstream(p) << text;
    return p;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The lengths pick out the padding cases, where the tail needs 9 more bytes in a 64-byte block.
// The empty text is padding alone; 56 bytes need 65 and spill into a second block; 1000 bytes are
// 15 full blocks and a tail of 40, which fits in one more.
TEST(DeviceTest, Sha256MatchesKnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first padded block.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // More than one full block before the tail.
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(DeviceTest, DeviceIdIsStableHexAndHidesTheMachineId) {
  const std::string raw = "4c4c4544004d3510804bb4c04f4a3232";
  const std::string id = HashDeviceId(raw);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(HashDeviceId(raw), id);
  EXPECT_EQ(HashDeviceId(raw + "\n"), id);  // the file's newline does not change it
  EXPECT_NE(id, raw);
  EXPECT_EQ(id.find(raw.substr(0, 8)), std::string::npos);
  // Salted: not just a digest anyone could compute from the raw id.
  EXPECT_NE(id, Sha256Hex(raw).substr(0, 32));
  // Only the last digit differs from raw, and the id must still change.
  EXPECT_NE(HashDeviceId("4c4c4544004d3510804bb4c04f4a3233"), id);
}

TEST(DeviceTest, DesktopReadsItsSources) {
  TempDir dir;
  const std::string raw = "0123456789abcdef0123456789abcdef";
  DesktopDeviceSources src;
  src.machineIdFile = dir.Write("machine-id", raw + "\n");
  // The fallback file does not exist, so the id can only have come from the first file.
  src.fallbackMachineIdFile = dir.path() / "missing";
  // The spaces and newline around the name are trimmed, while those inside it stay.
  src.productNameFile = dir.Write("product_name", "  Test Board 9000 \n");

  auto device = CreateDesktopDevice(src);
  const DeviceFacts& f = device->facts();
  EXPECT_EQ(f.uniqueId, HashDeviceId(raw));
  EXPECT_EQ(f.uniqueId.find(raw), std::string::npos);
  // A second device made from the same sources has the same id, so nothing random goes into it.
  EXPECT_EQ(CreateDesktopDevice(src)->facts().uniqueId, f.uniqueId);
  EXPECT_EQ(f.model, "Test Board 9000");
  EXPECT_EQ(f.productName, "Redoubt");
  // These facts come from the build or the running system, so the test asks only that they are not
  // empty.
  EXPECT_FALSE(f.versionName.empty());
  EXPECT_FALSE(f.osText.empty());
  EXPECT_FALSE(f.language.empty());
  EXPECT_FALSE(f.languageCode.empty());
}

TEST(DeviceTest, DesktopFallsBackWhenSourcesAreMissing) {
  TempDir dir;
  DesktopDeviceSources src;
  src.machineIdFile = dir.path() / "none";
  src.fallbackMachineIdFile = dir.Write("dbus-id", "fedcba9876543210fedcba9876543210\n");
  // A file holding nothing but a newline counts as no name, and the model falls back to
  // \"Desktop\".
  src.productNameFile = dir.Write("product_name", "\n");
  auto device = CreateDesktopDevice(src);
  EXPECT_EQ(device->facts().uniqueId, HashDeviceId("fedcba9876543210fedcba9876543210"));
  EXPECT_EQ(device->facts().model, "Desktop");

  // With both id files gone the host name is the last resort. That differs between machines, so
  // only the id's length and the log line are checked.
  src.fallbackMachineIdFile = dir.path() / "none either";
  LogCapture log;
  auto hostBased = CreateDesktopDevice(src);
  EXPECT_EQ(hostBased->facts().uniqueId.size(), 32u);
  EXPECT_TRUE(log.Contains("No machine id found; the device id is derived from the host name"));
}

TEST(DeviceTest, LanguageFollowsThePosixPrecedence) {
  struct Case {
    const char *lcAll, *lcMessages, *lang, *code, *name;
  };
  // The first setting that is not empty wins, in the order LC_ALL, LC_MESSAGES, LANG. The code is
  // what stands before the region or encoding, in lower case: \"pt_BR.ISO-8859-1@euro\" gives
  // \"pt\" and \"ES\" gives \"es\". A language without a known name keeps its code, as \"tlh\"
  // does, and is called \"Unknown\".
  const Case cases[] = {
      {"", "", "en_US.UTF-8", "en", "English"},
      {"de_DE.UTF-8", "", "en_US.UTF-8", "de", "German"},
      {"", "fr_FR", "en_US.UTF-8", "fr", "French"},
      {"", "", "pt_BR.ISO-8859-1@euro", "pt", "Portuguese"},
      {"", "", "ES", "es", "Spanish"},
      {"C", "", "de_DE", "en", "English"},  // LC_ALL=C wins, and C means English
      {"", "", "POSIX", "en", "English"},
      {"", "", "", "en", "English"},
      {"", "", "tlh_QO", "tlh", "Unknown"},
  };
  for (const Case& c : cases) {
    DeviceLanguage l = ResolveLanguage(c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(l.code, c.code) << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    EXPECT_EQ(l.name, c.name) << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
  }
}

TEST(DeviceTest, HeadlessIsTheEngineDefaultAndSettable) {
  Engine engine;
  EXPECT_EQ(engine.device().facts(), HeadlessDevice::DefaultFacts());
  DeviceFacts facts = HeadlessDevice::DefaultFacts();
  facts.uniqueId = "phone-42";
  facts.language = "German";
  auto device = std::make_unique<HeadlessDevice>();
  HeadlessDevice* raw = device.get();
  engine.SetDevice(std::move(device));
  // The facts are set after the engine has taken the device, so the reads below show that the
  // engine passes on the current facts, not a copy from the time of SetDevice.
  raw->SetFacts(facts);
  EXPECT_EQ(engine.device().facts().uniqueId, "phone-42");
  EXPECT_EQ(engine.device().facts().language, "German");
}

}  // namespace
}  // namespace rd
