/*
 * Tests verify_signature against signatures that a test SigningKey makes in both minisign
 * algorithms, prehashed ("ED") and legacy ("Ed"). Helpers read and replace single lines of a
 * signature file and decode base64, so that cases can alter the algorithm bytes or the trusted
 * comment. Each refused case expects its own error message, for both algorithms.
 */
#include <gtest/gtest.h>

#include "support/signing_key.h"
#include "support/temp_home.h"
#include "updates/minisign.h"

namespace dp::updates {
namespace {

using testing::to_base64;

// Returns the line at a zero-based index without its newline, so index 1 is the second line.
std::string line(const std::string& text, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// Decodes standard base64 with libsodium into a buffer as long as the input, which is always
// enough, then shrinks it to the decoded length.
std::string from_base64(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                    &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(length);
  return out;
}

// The second line of a signature file holds the base64 signature block, and the first two decoded
// bytes name the algorithm.
std::string algorithm_of(const std::string& signature_file) {
  return from_base64(line(signature_file, 1)).substr(0, 2);
}

// Walks to the line in the same way as line() and replaces its text while keeping its newline.
std::string replace_line(std::string text, int index, const std::string& line) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.replace(start, text.find('\n', start) - start, line);
}

class MinisignTest : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Both keys live in the fixture's temporary home, so they are built only after
    // TempHome::SetUp; optional allows that late construction.
    key.emplace(home() / "key");
    other_key.emplace(home() / "other");
  }
  std::optional<testing::SigningKey> key;
  std::optional<testing::SigningKey> other_key;
  // The explicit length of 24 keeps the embedded NUL and the bytes after it, which constructing
  // from a C string would cut off.
  const std::string package = std::string("package bytes\0with a NUL", 24);
};

TEST_F(MinisignTest, AcceptsBothAlgorithmsOfTheRightKey) {
  for (bool legacy : {false, true}) {
    auto signature = key->sign(package, legacy);
    auto verified = verify_signature(package, signature, key->public_key());
    EXPECT_TRUE(verified) << (legacy ? "legacy: " : "prehashed: ") << verified.error();
    // The signature must really use the algorithm the case names.
    EXPECT_EQ(algorithm_of(key->signature_file(package, legacy)), legacy ? "Ed" : "ED");
  }
}

TEST_F(MinisignTest, RefusesWhatDoesNotVerify) {
  for (bool legacy : {false, true}) {
    std::string file = key->signature_file(package, legacy);
    // Index 2 is the trusted comment line; its text changes while the global signature stays as it
    // was.
    std::string altered_comment = replace_line(file, 2, "trusted comment: timestamp:2 file:package.tar.gz");
    std::string tampered = package;
    // Flipping the lowest bit of the first byte keeps the length and changes the contents.
    tampered[0] ^= 1;
    // Each tuple holds the case name, the data, the signature argument (the base64 of the whole
    // signature file), the public key and the expected error. The "unknown algorithm" case swaps
    // the first two signature bytes for "EX". The "other algorithm" case swaps ED and Ed, so the
    // unchanged signature is checked under the wrong scheme and fails as a content mismatch.
    const std::tuple<const char*, std::string, std::string, std::string, std::string> cases[] = {
        {"tampered package", tampered, to_base64(file), key->public_key(),
         "the update's signature does not match its contents"},
        {"longer package", package + "x", to_base64(file), key->public_key(),
         "the update's signature does not match its contents"},
        {"other key", package, to_base64(file), other_key->public_key(),
         "the update was signed with a different key than the one this program trusts"},
        {"altered trusted comment", package, to_base64(altered_comment), key->public_key(),
         "the update signature's trusted comment has been altered"},
        {"signature not base64", package, "not base64!", key->public_key(), "the update signature is not valid base64"},
        {"raw signature file instead of base64", package, file, key->public_key(),
         "the update signature is not valid base64"},
        {"truncated signature file", package, to_base64(file.substr(0, file.find("trusted comment"))),
         key->public_key(), "the update signature is not a minisign signature"},
        {"unknown algorithm", package, to_base64(replace_line(file, 1, to_base64("EX" + from_base64(line(file, 1)).substr(2)))),
         key->public_key(), "the update signature uses an unsupported algorithm"},
        {"other algorithm than signed with", package,
         to_base64(replace_line(file, 1, to_base64((legacy ? "ED" : "Ed") + from_base64(line(file, 1)).substr(2)))),
         key->public_key(), "the update's signature does not match its contents"},
        {"public key not base64", package, to_base64(file), "%%%", "the update public key is not a valid minisign public key"},
        {"public key empty", package, to_base64(file), "", "the update public key is not a valid minisign public key"},
    };
    for (const auto& [name, data, signature, public_key, error] : cases) {
      auto verified = verify_signature(data, signature, public_key);
      ASSERT_FALSE(verified) << name << (legacy ? " (legacy)" : "");
      EXPECT_EQ(verified.error(), error) << name << (legacy ? " (legacy)" : "");
    }
  }
}

}  // namespace
}  // namespace dp::updates
