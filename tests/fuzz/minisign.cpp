// Minisign signatures and public keys as the updater checks them. Half the
// inputs are taken as they come (data, signature text, key text): whatever
// they hold, a signature that is accepted binds its data, so the same
// signature over other data is refused. The other half are signatures the
// target makes itself with a key of its own, in the forms minisign writes
// (either algorithm, any comments, "\n" or "\r\n", blank space around the
// base64), with at most one change: the check accepts exactly those whose
// change leaves every signed byte as it was.

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "updates/minisign.h"
#include "support/base64.h"
#include "support/rules.h"

namespace {

using dp::fuzz::require;
using dp::testing::to_base64;
using dp::updates::verify_signature;

using Bytes = std::string;

struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
  Bytes id = "\x1f\x2e\x3d\x4c\x5b\x6a\x79\x88";
};

const KeyPair& key_pair() {
  static const KeyPair pair = [] {
    KeyPair made;
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(made.public_key.data(), made.secret_key.data(), seed.data());
    return made;
  }();
  return pair;
}

Bytes sign(std::string_view message) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), key_pair().secret_key.data());
  return Bytes(signature.begin(), signature.end());
}

Bytes blake2b_512(std::string_view data) {
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     nullptr, 0);
  return Bytes(hash.begin(), hash.end());
}

// What a change touches. Only the untrusted comments are outside what is signed.
enum class Change { none, untrusted_comment, key_comment, data, algorithm, key_id, signature, trusted_comment,
                    global_signature, public_key, count };

// One line of text as minisign's comments are: no line break in it.
std::string one_line(std::string text) {
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
  return text;
}

void flip(Bytes& bytes, std::size_t at, std::uint8_t bits) {
  if (bytes.empty()) bytes += '\0';
  bytes[at % bytes.size()] = static_cast<char>(bytes[at % bytes.size()] ^ (bits | 1));
}

void check_made(FuzzedDataProvider& input) {
  Bytes data = input.ConsumeRandomLengthString(512);
  std::string untrusted = "untrusted comment: " + one_line(input.ConsumeRandomLengthString(40));
  std::string key_comment = "untrusted comment: minisign public key " + one_line(input.ConsumeRandomLengthString(20));
  std::string trusted = one_line(input.ConsumeRandomLengthString(80));
  const bool prehashed = input.ConsumeBool();
  const std::string end = input.ConsumeBool() ? "\r\n" : "\n";
  const std::string around = input.PickValueInArray({"", " ", "\n", "\t \r\n"});
  const auto change = static_cast<Change>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(Change::count) - 1));
  const auto at = input.ConsumeIntegral<std::size_t>();
  const auto bits = input.ConsumeIntegral<std::uint8_t>();
  const std::string replacement = one_line(input.ConsumeRandomLengthString(40));

  Bytes algorithm = prehashed ? "ED" : "Ed";
  Bytes key_id = key_pair().id;
  Bytes signature = sign(prehashed ? blake2b_512(data) : data);
  Bytes global = sign(signature + trusted);
  Bytes public_key(key_pair().public_key.begin(), key_pair().public_key.end());
  Bytes signed_data = data;
  switch (change) {
    case Change::untrusted_comment: untrusted = "untrusted comment:" + replacement; break;
    case Change::key_comment: key_comment = "untrusted comment:" + replacement; break;
    case Change::data: flip(signed_data, at, bits); break;
    case Change::algorithm: algorithm = prehashed ? "Ed" : "ED"; break;
    case Change::key_id: flip(key_id, at, bits); break;
    case Change::signature: flip(signature, at, bits); break;
    case Change::trusted_comment: trusted = one_line(trusted + replacement + "!"); break;
    case Change::global_signature: flip(global, at, bits); break;
    case Change::public_key: flip(public_key, at, bits); break;
    default: break;
  }
  const std::string signature_file = untrusted + end + to_base64(algorithm + key_id + signature) + end +
                                     "trusted comment: " + trusted + end + to_base64(global) + end;
  const std::string key_file = key_comment + end + to_base64("Ed" + key_pair().id + public_key) + end;
  auto verified = verify_signature(signed_data, around + to_base64(signature_file) + around,
                                   around + to_base64(key_file) + around);
  const bool keeps_signed_bytes = change == Change::none || change == Change::untrusted_comment ||
                                  change == Change::key_comment;
  require(static_cast<bool>(verified) == keeps_signed_bytes,
          "a signature is accepted exactly when nothing it signs was changed");
}

void check_as_given(FuzzedDataProvider& input) {
  const std::string data = input.ConsumeRandomLengthString(256);
  const std::string signature = input.ConsumeRandomLengthString(1024);
  const std::string public_key = input.ConsumeRemainingBytesAsString();
  auto verified = verify_signature(data, signature, public_key);
  if (!verified) {
    require(!verified.error().empty(), "a refused signature says why");
    return;
  }
  require(!verify_signature(data + "x", signature, public_key), "an accepted signature is refused for other data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  if (input.ConsumeBool())
    check_made(input);
  else
    check_as_given(input);
  return 0;
}
