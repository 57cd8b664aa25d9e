// The updater against a real HTTPS server on 127.0.0.1: a test CA and server
// certificate made with openssl, manifests and packages signed with minisign,
// all made when the tests start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "settings/app.h"
#include "lib/lifecycle.h"
#include "support/fake_platform.h"
#include "support/process.h"
#include "support/signing_key.h"
#include "support/tar_builder.h"
#include "updates/update_flow.h"
#include "updates/updater.h"

namespace fs = std::filesystem;

namespace dp::updates {
namespace {

using testing::read_file;
using testing::run_process;
using testing::TarBuilder;
using testing::write_file;

// Makes a uniquely named folder under the system temp folder by filling in mkdtemp's XXXXXX
// suffix. A failure is recorded as a test failure, but the pattern is returned anyway.
fs::path make_temp_folder(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// A nonzero exit fails the test and shows openssl's output. The ASSERT returns only from this
// helper, so start() goes on to its next step.
void openssl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  auto done = run_process(args);
  ASSERT_EQ(done.exit_code, 0) << done.output;
}

// Everything the tests share: certificates, the signing key and the server.
struct Server {
  // Every other path of the server lives in this one folder, so removing it in stop() takes the
  // certificates, keys, served files and request log together.
  fs::path folder = make_temp_folder("driftpocket-updates");
  fs::path root = folder / "www";
  fs::path ca = folder / "ca.pem";
  fs::path log = folder / "requests.log";
  // Emplaced in start() once the folder exists, so the signing key's files are made only then.
  std::optional<testing::SigningKey> key;
  // Stays -1 until the fork; stop() signals only a positive pid, so a server that never started is
  // not killed.
  pid_t pid = -1;
  // Stays zero until the child prints its port; SetUp asserts that it is positive before each
  // test.
  int port = 0;

  void start() {
    fs::create_directories(root);
    auto key_file = [&](const char* name) { return (folder / name).string(); };
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             key_file("ca.key"), "-out", ca.string(), "-days", "2", "-subj", "/CN=Driftpocket Test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             key_file("server.key"), "-out", key_file("server.csr"), "-subj", "/CN=127.0.0.1"});
    write_file(folder / "server.ext",
               "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    openssl({"x509", "-req", "-in", key_file("server.csr"), "-CA", ca.string(), "-CAkey", key_file("ca.key"),
             "-CAcreateserial", "-out", key_file("server.pem"), "-days", "2", "-extfile", key_file("server.ext")});
    key.emplace(folder / "signing");

    // The child's stdout is sent into this pipe so the parent can read the port line.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, stdout becomes the pipe's write end. If exec fails, _exit(127) ends the child
    // without running the parent's exit handlers.
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execlp("node", "node", DRIFTPOCKET_TEST_SUPPORT "/https_server.mjs", root.c_str(), key_file("server.key").c_str(),
             key_file("server.pem").c_str(), log.c_str(), nullptr);
      _exit(127);
    }
    // The parent closes its own write end. Once the child's stdout closes too, the read loop below
    // sees end of file instead of blocking.
    close(out[1]);
    // The server prints its port once it accepts connections.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // An empty line means the child closed its output before printing a port, for example because
    // node could not be started.
    ASSERT_FALSE(line.empty()) << "the HTTPS server did not start";
    port = std::stoi(line);
  }

  // waitpid reaps the child after SIGTERM, before its folder is removed; errors during removal are
  // ignored.
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }

  // substr(1) drops the leading "/" so the file lands under root: "/m/kind.json" becomes
  // root/m/kind.json, and its parent folders are made first.
  void serve(const std::string& path, const std::string& bytes) const {
    fs::create_directories((root / path.substr(1)).parent_path());
    write_file(root / path.substr(1), bytes);
  }
};

// There is one server for the whole suite: it is made and started in SetUpTestSuite and stopped
// and freed in TearDownTestSuite.
Server* server = nullptr;

class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new Server;
    server->start();
  }
  static void TearDownTestSuite() {
    server->stop();
    delete server;
    server = nullptr;
  }

  // Each test gets a fresh install place holding version 1.0.0, and TearDown removes it again.
  void SetUp() override {
    ASSERT_GT(server->port, 0);
    place = make_temp_folder("driftpocket-install");
    // The install tree as `cmake --install` lays it out: the program in bin/.
    installation = installation_of(place / "driftpocket" / "bin" / "driftpocket", "tarball");
    install_program(installation.folder, "1.0.0");
  }
  void TearDown() override { fs::remove_all(place); }

  // A stand-in for the installed program: a script that says its version.
  static void install_program(const fs::path& folder, const std::string& version) {
    // The layout matches what package() ships: bin/driftpocket echoes the version, and
    // share/version.txt holds it. Owner-only permissions still let the script run.
    fs::create_directories(folder / "share");
    fs::create_directories(folder / "bin");
    write_file(folder / "bin" / "driftpocket", "#!/bin/sh\necho " + version + "\n");
    fs::permissions(folder / "bin" / "driftpocket", fs::perms::owner_all);
    write_file(folder / "share" / "version.txt", version);
  }

  UpdaterSettings settings(std::vector<std::string> endpoints) const {
    // The members are the endpoints, the server's minisign public key, the user agent and the test
    // CA file. ChecksTheManifest finds this user agent in the request log.
    return {std::move(endpoints), server->key->public_key(), "Driftpocket-Updater/test", server->ca.string()};
  }

  Updater updater(std::vector<std::string> endpoints, std::optional<std::string> kind = "tarball") {
    // The kind is set on both the installation and the target so that the two agree; nullopt
    // stands for an unmarked build.
    installation.bundle_kind = kind;
    return Updater(settings(std::move(endpoints)), Target{"1.0.0", "linux", "x86_64", kind}, installation);
  }

  // The folder's files and their contents, to see that it was left alone.
  static std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // A folder maps to "/" and a regular file to its bytes, so two equal snapshots mean that no
    // entry was added, removed or changed.
    for (const auto& item : fs::recursive_directory_iterator(folder))
      files[fs::relative(item.path(), folder).string()] = item.is_regular_file() ? read_file(item.path()) : "/";
    return files;
  }

  std::vector<std::string> names_in_place() const {
    std::vector<std::string> names;
    // Only the top level of place is listed: after an install or a refusal, "driftpocket" is the
    // only name expected there.
    for (const auto& item : fs::directory_iterator(place)) names.push_back(item.path().filename().string());
    return names;
  }

  static std::string package(const std::string& version) {
    // Holds the same folder layout that install_program writes, so running the installed script
    // shows which version was unpacked.
    return TarBuilder()
        .folder("driftpocket")
        .folder("driftpocket/bin")
        .file("driftpocket/bin/driftpocket", "#!/bin/sh\necho " + version + "\n", 0755)
        .folder("driftpocket/share")
        .file("driftpocket/share/version.txt", version)
        .finish();
  }

  // Serves a package and a manifest that points at it; answers the manifest's address.
  std::string publish(const std::string& name, const std::string& bytes, const std::string& signed_bytes,
                      const std::string& version = "2.0.0") {
    // signed_bytes may differ from the served bytes. A manifest can therefore carry a valid
    // signature over a package other than the one that is downloaded.
    server->serve("/p/" + name + ".tar.gz", bytes);
    // The manifest has only the linux-x86_64 key, so a tarball target falls back to it.
    Json manifest = {{"version", version},
                     {"notes", "Better."},
                     {"pub_date", "2026-12-01T10:00:00Z"},
                     {"platforms",
                      {{"linux-x86_64", {{"url", server->url("/p/" + name + ".tar.gz")},
                                         {"signature", server->key->sign(signed_bytes)}}}}}};
    server->serve("/m/" + name + ".json", manifest.dump());
    return server->url("/m/" + name + ".json");
  }

  // The test fails unless the check succeeds and finds a newer release. In that case an empty
  // Release is returned so the caller can go on.
  Release found_release(const std::string& manifest_url) {
    auto found = updater({manifest_url}).check();
    EXPECT_TRUE(found) << found.error();
    EXPECT_TRUE(found && *found);
    return found && *found ? **found : Release{};
  }

  fs::path place;
  Installation installation;
};

// A manifest check only needs the signature to be a string, so this fixed value serves every
// entry.
Json platform_entry(const std::string& url) { return {{"url", url}, {"signature", "c2ln"}}; }

TEST_F(UpdaterTest, ChecksTheManifest) {
  auto kind_url = server->url("/p/kind.tar.gz");
  auto plain_url = server->url("/p/plain.tar.gz");
  // The os-arch and os-arch-kind entries point at different packages, so the url that comes back
  // shows which key was chosen.
  server->serve("/m/kind.json", Json{{"version", "2.0.0"},
                                     {"platforms",
                                      {{"linux-x86_64", platform_entry(plain_url)},
                                       {"linux-x86_64-tarball", platform_entry(kind_url)}}}}
                                     .dump());
  server->serve("/m/plain.json",
                Json{{"version", "2.0.0"}, {"platforms", {{"linux-x86_64", platform_entry(plain_url)}}}}.dump());
  server->serve("/m/name.json", Json{{"name", "2.0.0-rc.1"}, {"url", plain_url}, {"signature", "c2ln"}}.dump());
  // "1.0.0+build.7" differs from the running 1.0.0 only in build metadata, and the case below
  // expects it not to count as newer. "1.0.0-rc.1" is a pre-release of 1.0.0 and so older.
  server->serve("/m/equal.json", Json{{"version", "1.0.0+build.7"}, {"url", plain_url}, {"signature", "c2ln"}}.dump());
  server->serve("/m/older.json", Json{{"version", "1.0.0-rc.1"}, {"url", plain_url}, {"signature", "c2ln"}}.dump());
  // Served at the path that the "placeholders" endpoint expands to: literal and percent-encoded
  // braces both become linux, x86_64, tarball and 1.0.0.
  server->serve("/linux/x86_64/tarball/1.0.0/latest.json",
                Json{{"version", "3.0.0"}, {"url", plain_url}, {"signature", "c2ln"}}.dump());

  struct Case {
    const char* name;
    std::vector<std::string> endpoints;
    std::optional<std::string> kind;
    std::optional<std::string> version;  // empty: nothing newer
    std::string url;
  };
  const Case cases[] = {
      {"bundle kind key", {server->url("/m/kind.json")}, "tarball", "2.0.0", kind_url},
      {"without bundle kind key", {server->url("/m/plain.json")}, "tarball", "2.0.0", plain_url},
      {"unmarked build uses os-arch", {server->url("/m/kind.json")}, std::nullopt, "2.0.0", plain_url},
      {"name instead of version", {server->url("/m/name.json")}, "tarball", "2.0.0-rc.1", plain_url},
      {"equal version", {server->url("/m/equal.json")}, "tarball", std::nullopt, ""},
      {"older pre-release", {server->url("/m/older.json")}, "tarball", std::nullopt, ""},
      {"placeholders",
       {server->url("/{{target}}/%7B%7Barch%7D%7D/{{bundle_type}}/%7B%7Bcurrent_version%7D%7D/latest.json")},
       "tarball", "3.0.0", plain_url},
      {"first endpoint missing, second answers",
       {server->url("/m/missing.json"), server->url("/m/plain.json")}, "tarball", "2.0.0", plain_url},
  };
  for (const auto& c : cases) {
    // check() gives an outer success or error, then an optional release that is empty when nothing
    // is newer.
    auto found = updater(c.endpoints, c.kind).check();
    ASSERT_TRUE(found) << c.name << ": " << found.error();
    ASSERT_EQ(found->has_value(), c.version.has_value()) << c.name;
    if (c.version) {
      EXPECT_EQ((*found)->version_text, *c.version) << c.name;
      EXPECT_EQ((*found)->url, c.url) << c.name;
    }
  }

  // Each request said what it wants and who asks.
  std::string log = read_file(server->log);
  // This path appears in the log only if the placeholders were expanded before the request was
  // made.
  EXPECT_NE(log.find(R"("path":"/linux/x86_64/tarball/1.0.0/latest.json")"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("accept":"application/json","userAgent":"Driftpocket-Updater/test")"), std::string::npos);
}

TEST_F(UpdaterTest, ExplainsAFailedCheck) {
  auto url = server->url("/p/x.tar.gz");
  server->serve("/m/other-platform.json",
                Json{{"version", "2.0.0"}, {"platforms", {{"darwin-aarch64", platform_entry(url)}}}}.dump());
  server->serve("/m/no-url.json", Json{{"version", "2.0.0"}, {"signature", "c2ln"}}.dump());
  server->serve("/m/no-signature.json", Json{{"version", "2.0.0"}, {"url", url}}.dump());
  server->serve("/m/bad-date.json",
                Json{{"version", "2.0.0"}, {"pub_date", "1 Dec 2026"}, {"url", url}, {"signature", "c2ln"}}.dump());
  server->serve("/m/not-json.json", "<html>maintenance</html>");
  // Nesting far beyond what a manifest needs, well under the size cap: read
  // as unreadable rather than copied recursively until the stack runs out.
  const std::size_t deep = 80'000;
  // Gives 80000 opening brackets followed by 80000 closing ones.
  server->serve("/m/deep.json", std::string(deep, '[') + std::string(deep, ']'));
  server->serve("/m/deep-date.json", R"({"version":"2.0.0","url":")" + url + R"(","signature":"c2ln","pub_date":)" +
                                         std::string(deep, '[') + std::string(deep, ']') + "}");

  struct Case {
    const char* name;
    std::vector<std::string> endpoints;
    std::optional<std::string> kind;
    std::string error;
  };
  // For a marked build the message lists both keys tried, the kind key first. An unmarked build
  // names only os-arch.
  const Case cases[] = {
      {"platform missing, marked", {server->url("/m/other-platform.json")}, "tarball",
       "None of the fallback platforms `linux-x86_64-tarball`, `linux-x86_64` were found in the response "
       "`platforms` object"},
      {"platform missing, unmarked", {server->url("/m/other-platform.json")}, std::nullopt,
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {"no url", {server->url("/m/no-url.json")}, "tarball", "the `url` field was not set on the updater response"},
      {"no signature", {server->url("/m/no-signature.json")}, "tarball",
       "the `signature` field was not set on the updater response"},
      {"bad pub_date", {server->url("/m/bad-date.json")}, "tarball", "invalid value for `pub_date`: 1 Dec 2026"},
      {"not https",
       {"http://127.0.0.1:" + std::to_string(server->port) + "/m/no-url.json"}, "tarball",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {"no endpoints", {}, "tarball", "Updater does not have any endpoints set."},
      {"status 404", {server->url("/m/missing.json")}, "tarball", "Could not fetch a valid release JSON from the remote"},
      {"not JSON", {server->url("/m/not-json.json")}, "tarball", "Could not fetch a valid release JSON from the remote"},
      {"deeply nested", {server->url("/m/deep.json")}, "tarball",
       "Could not fetch a valid release JSON from the remote"},
      {"deeply nested pub_date", {server->url("/m/deep-date.json")}, "tarball",
       "Could not fetch a valid release JSON from the remote"},
  };
  for (const auto& c : cases) {
    // Every case must fail with exactly this text.
    auto found = updater(c.endpoints, c.kind).check();
    ASSERT_FALSE(found) << c.name;
    EXPECT_EQ(found.error(), c.error) << c.name;
  }
}

TEST_F(UpdaterTest, VerifiesTheServerCertificate) {
  // The url and signature are never fetched here, because the check fails at the connection.
  server->serve("/m/any.json", Json{{"version", "2.0.0"}, {"url", "u"}, {"signature", "s"}}.dump());
  // Without the test CA the server's certificate is not trusted.
  auto untrusted = settings({server->url("/m/any.json")});
  // A CA file that does not exist leaves the server's certificate without a trusted issuer.
  untrusted.ca_file = (server->folder / "no-such-ca.pem").string();
  auto found = Updater(untrusted, Target{"1.0.0", "linux", "x86_64", "tarball"}, installation).check();
  ASSERT_FALSE(found);
  EXPECT_NE(found.error().find("certificate"), std::string::npos) << found.error();

  // A refused connection carries the HTTP client's own text.
  auto closed = updater({"https://127.0.0.1:1/m/any.json"}).check();
  ASSERT_FALSE(closed);
  EXPECT_NE(closed.error().find("127.0.0.1"), std::string::npos) << closed.error();
}

TEST_F(UpdaterTest, InstallsASignedPackageInPlaceOfTheFolder) {
  auto bytes = package("2.0.0");
  auto release = found_release(publish("good", bytes, bytes));
  ASSERT_EQ(release.version_text, "2.0.0");
  // No endpoints are needed: download_and_install takes the package address from the release
  // itself.
  auto installed = updater({}).download_and_install(release);
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(read_file(installation.folder / "share" / "version.txt"), "2.0.0");
  EXPECT_EQ(run_process({(installation.folder / "bin" / "driftpocket").string()}).output, "2.0.0\n");
  // No staging or old copy is left beside it.
  EXPECT_EQ(names_in_place(), std::vector<std::string>{"driftpocket"});
  // The package download is logged with the octet-stream Accept header, which sets it apart from
  // the manifest request.
  EXPECT_NE(read_file(server->log).find(R"("accept":"application/octet-stream")"), std::string::npos);
}

TEST_F(UpdaterTest, RefusesBadPackagesAndLeavesTheInstallationAlone) {
  auto good = package("2.0.0");
  std::string tampered = good;
  // One bit in the middle of the served package is flipped, while its manifest signs the untouched
  // bytes.
  tampered[tampered.size() / 2] ^= 0x20;
  // The ../../ entry would land two levels above the unpack folder if it were written.
  auto escaping = TarBuilder()
                      .folder("driftpocket")
                      .file("driftpocket/driftpocket", "#!/bin/sh\necho evil\n", 0755)
                      .file("driftpocket/../../evil", "x")
                      .finish();
  auto empty_package = TarBuilder().folder("other").file("other/readme", "x").finish();

  auto release_of = [&](const std::string& name, const std::string& served, const std::string& signed_bytes) {
    return found_release(publish(name, served, signed_bytes));
  };
  // The release is published and then its package file is deleted, so the download gets a 404.
  Release missing = release_of("gone", good, good);
  fs::remove(server->root / "p" / "gone.tar.gz");
  Release plain_http = release_of("http", good, good);
  // The address is changed only after the check, so the download step has to refuse plain http
  // itself.
  plain_http.url = "http://127.0.0.1:" + std::to_string(server->port) + "/p/http.tar.gz";
  Release not_newer = release_of("same", good, good);
  // Version and text are both set back to 1.0.0, so the install step finds the release not newer
  // than the running copy.
  not_newer.version = *parse_version("1.0.0");
  not_newer.version_text = "1.0.0";

  struct Case {
    const char* name;
    Release release;
    std::optional<std::string> kind;
    std::string error;
  };
  const Case cases[] = {
      {"tampered package", release_of("tampered", tampered, good), "tarball",
       "the update's signature does not match its contents"},
      {"escaping entry", release_of("escaping", escaping, escaping), "tarball",
       "the update package was refused: the entry \"driftpocket/../../evil\" points outside the package"},
      {"download 404", missing, "tarball", "Download request failed with status: 404"},
      {"plain http download", plain_http, "tarball",
       "The update package address must use a secure protocol like `https`."},
      {"not newer", not_newer, "tarball", "version 1.0.0 is not newer than the running 1.0.0"},
      {"no installation folder in the package", release_of("empty", empty_package, empty_package), "tarball",
       "the update package does not hold a driftpocket installation folder"},
      {"running from the build folder", release_of("build", good, good), std::nullopt,
       "This copy runs from its build folder, not from an installation, so it is not replaced. Install a release "
       "package to receive updates."},
  };
  // A snapshot taken once before the cases: every refusal must leave the installation byte for
  // byte as it was.
  auto before = snapshot(installation.folder);
  for (const auto& c : cases) {
    auto installed = updater({}, c.kind).download_and_install(c.release);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error(), c.error) << c.name;
    EXPECT_EQ(snapshot(installation.folder), before) << c.name;
    EXPECT_EQ(names_in_place(), std::vector<std::string>{"driftpocket"}) << c.name;
  }
  // These are the two places where the escaping entry could have landed.
  EXPECT_FALSE(fs::exists(place.parent_path() / "evil"));
  EXPECT_FALSE(fs::exists(place / "evil"));
}

// The window layer is faked; its relaunch starts the installed program the
// way the real one does and keeps what the program printed.
class RelaunchingPlatform : public testing::FakePlatform {
 public:
  fs::path program;
  std::vector<std::string> relaunched_output;
  // Records the question's text and answers as though the user confirmed.
  bool ask(std::string_view title, std::string_view text, std::string_view confirm,
           std::string_view cancel) override {
    FakePlatform::ask(title, text, confirm, cancel);
    asked_text = std::string(text);
    return true;  // "Install and Relaunch"
  }
  // Runs the program at its installed path, as a relaunch would, so the output shows which version
  // is now installed.
  void relaunch() override {
    FakePlatform::relaunch();
    relaunched_output.push_back(run_process({program.string()}).output);
  }
  std::string asked_text;
};

TEST_F(UpdaterTest, InstallAndRelaunchRunsTheNewVersion) {
  auto bytes = package("2.0.0");
  auto manifest = publish("relaunch", bytes, bytes);

  RelaunchingPlatform platform;
  platform.program = installation.folder / "bin" / "driftpocket";
  App app(platform);
  fs::path data = place / "data";
  fs::create_directories(data);
  FlowHooks hooks;
  hooks.data_folder = [&]() -> Result<fs::path> { return data; };
  // The quit is posted to the main thread instead of run here, so nothing happens until
  // run_posted() is called.
  hooks.quit_and_relaunch = [&] { platform.post_to_main([&] { request_quit(app, true); }); };
  UpdateFlow flow(platform, std::make_shared<Updater>(updater({manifest})), {"1.0.0", "https://driftpocket.app"},
                  std::move(hooks));

  // The check that follows is the one whose answer is a question, not a message, and it leaves an
  // update-check file in the data folder.
  flow.check(true);
  EXPECT_EQ(platform.questions, std::vector<std::string>{"Update available"});
  EXPECT_EQ(platform.asked_text, "Driftpocket 2.0.0 is available — you have 1.0.0.\n\nBetter.");
  EXPECT_TRUE(platform.messages.empty()) << platform.messages[0].second;
  EXPECT_TRUE(fs::exists(data / "update-check"));

  // The quit sequence starts on the main thread: the page is asked to save
  // first, and its quit ends the run with a relaunch.
  platform.run_posted();
  // The only event sent to the page is the quit request, which gives it the chance to save first.
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"quit-requested"});
  // quit(app) ends the run. The relaunch that comes with it runs the newly installed script, which
  // prints 2.0.0.
  quit(app);
  EXPECT_EQ(platform.relaunched_output, std::vector<std::string>{"2.0.0\n"});
}

}  // namespace
}  // namespace dp::updates
