/*
 * Checks a downloaded package against a minisign signature, with libsodium doing the decoding and
 * the cryptography. The public key and the signature each arrive as base64 of a whole minisign
 * file; that text is decoded, split into lines, and the payload lines are decoded again.
 * verify_signature reads the key first, then the signature file, then matches the algorithm and
 * key id. It verifies the signature over the data, or over its hash in the pre-hashed form, and
 * last the global signature over the signature bytes and trusted comment.
 */
#include "updates/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dp::updates {

namespace {

// A decoded key line is 2 algorithm bytes, this many key-id bytes, then the Ed25519 public key; a
// signature line has the same first 10 bytes.
constexpr std::size_t key_id_size = 8;
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Returns an empty view when the text is all whitespace; otherwise, for example, " ab\r\n" becomes
// "ab".
std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  text = trim(text);
  // Every 4 base64 characters give at most 3 bytes, so 44 characters need at most 33 bytes plus
  // the slack of 3.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // With no ignore set, any inner whitespace or stray character stops decoding early, and the end
  // check then turns that into a failure instead of a shortened result.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// Splits on '\n' and drops one trailing '\r'. A final newline adds no empty line, but "a\n\nb"
// gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

struct PublicKey {
  std::array<unsigned char, key_id_size> id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

// Every malformed case returns the same failure, so the user sees one message whatever part of the
// key is wrong.
Result<PublicKey> read_public_key(std::string_view setting) {
  auto invalid = fail("the update public key is not a valid minisign public key");
  auto file = from_base64(setting);
  if (!file) return invalid;
  auto file_lines = lines(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (file_lines.size() < 2 || !file_lines[0].starts_with("untrusted comment:")) return invalid;
  auto key = from_base64(file_lines[1]);
  // The decoded line must be exactly 2 + 8 + 32 bytes and start with "Ed".
  if (!key || key->size() != 2 + key_id_size + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' || (*key)[1] != 'd')
    return invalid;
  PublicKey out;
  std::copy_n(key->begin() + 2, key_id_size, out.id.begin());
  std::copy_n(key->begin() + 2 + key_id_size, crypto_sign_PUBLICKEYBYTES, out.key.begin());
  return out;
}

}  // namespace

Result<void> verify_signature(std::string_view data, std::string_view signature, std::string_view public_key) {
  // libsodium must be initialised before any other call; a second call is harmless.
  if (sodium_init() < 0) return fail("the signature library could not be initialised");
  auto key = read_public_key(public_key);
  if (!key) return key.failure();

  auto file = from_base64(signature);
  if (!file) return fail("the update signature is not valid base64");
  auto file_lines = lines(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  auto malformed = fail("the update signature is not a minisign signature");
  // The signature file needs four lines in this order: an untrusted comment, the signature, the
  // trusted comment and the global signature.
  if (file_lines.size() < 4 || !file_lines[0].starts_with("untrusted comment:") ||
      !file_lines[2].starts_with(trusted_prefix))
    return malformed;
  auto sig = from_base64(file_lines[1]);
  auto global = from_base64(file_lines[3]);
  if (!sig || sig->size() != 2 + key_id_size + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES)
    return malformed;

  const unsigned char* algorithm = sig->data();
  const unsigned char* key_id = sig->data() + 2;
  const unsigned char* signature_bytes = sig->data() + 2 + key_id_size;
  // "ED" means the data was hashed before signing and "Ed" means it was signed directly; any other
  // pair is refused.
  bool prehashed = algorithm[0] == 'E' && algorithm[1] == 'D';
  bool legacy = algorithm[0] == 'E' && algorithm[1] == 'd';
  if (!prehashed && !legacy) return fail("the update signature uses an unsupported algorithm");
  if (!std::equal(key->id.begin(), key->id.end(), key_id))
    return fail("the update was signed with a different key than the one this program trusts");

  auto message = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t message_size = data.size();
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
  // In the pre-hashed form, the message that is checked becomes the 64-byte generic hash of the
  // data rather than the data itself.
  if (prehashed) {
    crypto_generichash(hash.data(), hash.size(), message, message_size, nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  if (crypto_sign_verify_detached(signature_bytes, message, message_size, key->key.data()) != 0)
    return fail("the update's signature does not match its contents");

  // The global signature binds the trusted comment to this signature.
  auto comment = file_lines[2].substr(trusted_prefix.size());
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix, so changing either one makes this check fail.
  std::vector<unsigned char> signed_comment(signature_bytes, signature_bytes + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), key->key.data()) != 0)
    return fail("the update signature's trusted comment has been altered");
  return {};
}

}  // namespace dp::updates
