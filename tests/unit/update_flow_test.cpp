/*
 * Tests the update flow: reading the stored time of the last check, the wait before the next
 * check, the dialogs UpdateFlow shows for each outcome, and the background checker that repeats
 * it. UpdateFlow asks an UpdaterService for a release and answers through the platform's dialogs.
 * It writes the check time as decimal seconds into update-check, in the data folder its hooks
 * give, and calls the relaunch hook after an install. FakeUpdater scripts the release, the install
 * result and any throws. DialogPlatform records dialogs and answers questions, and a fixed clock
 * makes every time exact.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/fake_platform.h"
#include "support/file_size_limit.h"
#include "support/signing_key.h"
#include "support/temp_home.h"
#include "settings/app.h"
#include "updates/update_flow.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace dp::updates {
namespace {

TEST(LastCheckTest, ReadsUnsignedDecimalSeconds) {
  // Surrounding whitespace and one leading plus are allowed. A minus, a second sign, inner spaces,
  // other bases, fractions and anything past the largest std::uint64_t value give nullopt.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"1765760000", 1765760000},
      {" \n1765760000\r\n", 1765760000},
      {"+42", 42},
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-5", std::nullopt},
      {"++5", std::nullopt},
      {"+-5", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_last_check(text), expected) << '"' << text << '"';
}

TEST(WaitRuleTest, WaitsADayAfterTheLastCheckButAtLeastTenSeconds) {
  const std::uint64_t last = 1765760000;
  const TimePoint at_last{std::chrono::seconds(last)};
  // The wait is a day minus the time since the last check, but never less than ten seconds.
  // Checked 23 hours ago leaves 1h; five seconds short of a day would leave 5s, which becomes 10s;
  // 1.5s after leaves 86398.5s. No record, or one later than now, also gives 10s.
  const std::tuple<const char*, std::optional<std::uint64_t>, TimePoint, Seconds> cases[] = {
      {"never checked", std::nullopt, at_last, 10s},
      {"just checked", last, at_last, 86400s},
      {"23 hours ago", last, at_last + 23h, 1h},
      {"25 hours ago", last, at_last + 25h, 10s},
      {"exactly a day ago", last, at_last + 24h, 10s},
      {"five seconds short of a day", last, at_last + 24h - 5s, 10s},
      {"sub-second precision", last, at_last + 1500ms, Seconds(86398.5)},
      {"in the future", last, at_last - 1h, 10s},
      {"far in the future", 18446744073709551615ull, at_last, 10s},
  };
  for (const auto& [name, last_check, now, expected] : cases)
    EXPECT_DOUBLE_EQ(wait_before_check(last_check, now).count(), expected.count()) << name;
}

// A scripted UpdaterService: found and installed are the answers it returns, and checks and
// install_calls record the calls. By default it finds no newer release, and an install succeeds.
class FakeUpdater : public UpdaterService {
 public:
  Result<std::optional<Release>> found = std::optional<Release>();
  Result<void> installed{};
  std::vector<std::string> install_calls;
  int checks = 0;
  // Throw as a file-system call deep inside the updater might.
  bool check_throws = false;
  bool install_throws = false;

  // When set, check() waits until release_check() is called.
  bool hold_check = false;
  void wait_until_checking() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return checking_; });
  }
  void release_check() {
    std::lock_guard lock(mutex_);
    hold_check = false;
    changed_.notify_all();
  }

  // Counts the call and raises checking_ before waiting, so a test in wait_until_checking wakes
  // only once this call is inside check(). With hold_check set, it then waits until release_check
  // clears it.
  Result<std::optional<Release>> check() override {
    std::unique_lock lock(mutex_);
    ++checks;
    checking_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold_check; });
    checking_ = false;
    // checking_ is already cleared when this throws.
    if (check_throws) throw std::runtime_error("filesystem error: cannot open: Permission denied");
    return found;
  }
  Result<void> download_and_install(const Release& release) override {
    install_calls.push_back(release.version_text);
    if (install_throws) throw std::runtime_error("filesystem error: cannot rename: Permission denied");
    return installed;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool checking_ = false;
};

// Records every dialog with its style and text, and answers questions from a script.
class DialogPlatform : public testing::FakePlatform {
 public:
  struct Dialog {
    std::string kind;  // "info", "error" or "ask"
    std::string title;
    std::string text;
    bool operator==(const Dialog&) const = default;
  };
  std::vector<Dialog> dialogs;
  std::vector<bool> answers;  // consumed in order; an empty list answers "Later"
  std::vector<std::pair<std::string, std::string>> buttons;

  // Any style other than error is recorded as info.
  void show_message(DialogStyle style, std::string_view title, std::string_view text) override {
    dialogs.push_back({style == DialogStyle::error ? "error" : "info", std::string(title), std::string(text)});
  }
  bool ask(std::string_view title, std::string_view text, std::string_view confirm,
           std::string_view cancel) override {
    dialogs.push_back({"ask", std::string(title), std::string(text)});
    buttons.emplace_back(confirm, cancel);
    // With no scripted answer the question is answered no, like pressing Later.
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// Builds a release with the given version text; parse_version must accept that text, because its
// result is dereferenced.
Release release(const char* version, std::optional<std::string> notes = std::nullopt) {
  Release r;
  r.version = *parse_version(version);
  r.version_text = version;
  r.notes = std::move(notes);
  r.url = "https://example.invalid/p.tar.gz";
  r.signature = "sig";
  return r;
}

class UpdateFlowTest : public testing::TempHome {
 protected:
  // The hooks give a data folder under the temporary home, count relaunches instead of
  // relaunching, and read the test's own now.
  void SetUp() override {
    TempHome::SetUp();
    data = home() / "data";
    fs::create_directories(data);
    FlowHooks hooks;
    hooks.data_folder = [this]() -> Result<fs::path> { return data; };
    hooks.quit_and_relaunch = [this] { ++relaunches; };
    hooks.now = [this] { return now; };
    flow = std::make_unique<UpdateFlow>(platform, updater, FlowSettings{"1.0.0", "https://driftpocket.app"},
                                        std::move(hooks));
  }

  std::string last_check() const { return testing::read_file(data / "update-check"); }

  DialogPlatform platform;
  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
  fs::path data;
  // A whole number of seconds plus 250 ms. The file stores only the whole seconds, which the
  // expected waits below account for.
  TimePoint now = TimePoint(std::chrono::seconds(1765760000)) + 250ms;
  int relaunches = 0;
  std::unique_ptr<UpdateFlow> flow;
};

using Dialog = DialogPlatform::Dialog;

TEST_F(UpdateFlowTest, ManualChecksAlwaysAnswerBackgroundChecksStaySilent) {
  struct Case {
    const char* name;
    Result<std::optional<Release>> found;
    std::vector<Dialog> manual;
  };
  const Case cases[] = {
      {"check failed", fail("Could not resolve host: example.invalid"),
       {{"error", "Couldn't check for updates",
         "Check your connection and try again.\n\nCould not resolve host: example.invalid"}}},
      {"nothing newer", std::optional<Release>(),
       {{"info", "You're up to date", "Driftpocket 1.0.0 is the newest version."}}},
  };
  // A failed check and a finished one both record the time, whether manual or background; only a
  // manual check shows a dialog.
  for (const auto& c : cases) {
    for (bool manual : {true, false}) {
      platform.dialogs.clear();
      fs::remove(data / "update-check");
      updater->found = c.found;
      flow->check(manual);
      EXPECT_EQ(platform.dialogs, manual ? c.manual : std::vector<Dialog>{}) << c.name << (manual ? " manual" : "");
      EXPECT_EQ(last_check(), "1765760000") << c.name;
    }
  }
}

TEST_F(UpdateFlowTest, OffersANewerReleaseWithItsNotes) {
  // Notes that are missing, empty or only whitespace are left out. Otherwise they follow a blank
  // line unchanged, so notes that start with a newline give three newlines in a row.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "Driftpocket 1.1.0 is available — you have 1.0.0."},
      {" \n\t ", "Driftpocket 1.1.0 is available — you have 1.0.0."},
      {"", "Driftpocket 1.1.0 is available — you have 1.0.0."},
      {"\n- Faster search\n", "Driftpocket 1.1.0 is available — you have 1.0.0.\n\n\n- Faster search\n"},
  };
  for (const auto& [notes, text] : cases) {
    platform.dialogs.clear();
    updater->found = std::optional<Release>(release("1.1.0", notes));
    flow->check(true);
    EXPECT_EQ(platform.dialogs, (std::vector<Dialog>{{"ask", "Update available", text}}));
  }
  EXPECT_EQ(platform.buttons.back(), (std::pair<std::string, std::string>{"Install and Relaunch", "Later"}));
  EXPECT_TRUE(updater->install_calls.empty());
  EXPECT_EQ(relaunches, 0);
}

TEST_F(UpdateFlowTest, LaterSilencesBackgroundChecksForThatVersionOnly) {
  updater->found = std::optional<Release>(release("1.1.0"));
  // The question goes unanswered, which postpones 1.1.0 for this UpdateFlow object only.
  flow->check(false);  // answered "Later"
  EXPECT_EQ(flow->postponed_version(), "1.1.0");
  EXPECT_EQ(platform.dialogs.size(), 1u);

  flow->check(false);
  EXPECT_EQ(platform.dialogs.size(), 1u) << "a background check asks again about a postponed version";
  flow->check(true);
  EXPECT_EQ(platform.dialogs.size(), 2u) << "a manual check always asks";

  updater->found = std::optional<Release>(release("1.2.0"));
  flow->check(false);
  EXPECT_EQ(platform.dialogs.size(), 3u) << "a newer version is offered again";
  EXPECT_EQ(flow->postponed_version(), "1.2.0");

  // A new run of the program starts with nothing postponed.
  UpdateFlow next_run(platform, updater, {"1.0.0", "https://driftpocket.app"},
                      {[this]() -> Result<fs::path> { return data; }, [] {}, [this] { return now; }});
  // A new UpdateFlow object has no postponed version, so the same release is offered again.
  next_run.check(false);
  EXPECT_EQ(platform.dialogs.size(), 4u);
  EXPECT_EQ(relaunches, 0);
}

TEST_F(UpdateFlowTest, InstallAndRelaunch) {
  updater->found = std::optional<Release>(release("1.1.0"));
  platform.answers = {true};
  // Answering yes installs 1.1.0 and relaunches once, with no further dialog.
  flow->check(false);
  EXPECT_EQ(updater->install_calls, std::vector<std::string>{"1.1.0"});
  EXPECT_EQ(relaunches, 1);
  EXPECT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(last_check(), "1765760000");
}

TEST_F(UpdateFlowTest, AFailedInstallIsReportedAndDoesNotRelaunch) {
  updater->found = std::optional<Release>(release("1.1.0"));
  updater->installed = fail("Download request failed with status: 404");
  // The failure is shown as an error after the question, for manual and background checks alike,
  // and it leaves no version postponed.
  for (bool manual : {true, false}) {
    platform.dialogs.clear();
    platform.answers = {true};
    flow->check(manual);
    ASSERT_EQ(platform.dialogs.size(), 2u);
    EXPECT_EQ(platform.dialogs[1],
              (Dialog{"error", "The update couldn't be installed",
                      "Try again later, or download it from https://driftpocket.app.\n\n"
                      "Download request failed with status: 404"}));
  }
  EXPECT_EQ(relaunches, 0);
  EXPECT_FALSE(flow->postponed_version());
}

TEST_F(UpdateFlowTest, AnUpdaterThatThrowsIsReportedLikeAFailure) {
  // The first check throws. It must be reported as a failed check with the exception text, and it
  // must still clear the flow's running flag.
  updater->check_throws = true;
  flow->check(true);
  updater->check_throws = false;
  updater->install_throws = true;
  updater->found = std::optional<Release>(release("1.1.0"));
  platform.answers = {true};
  flow->check(true);  // runs: the throw did not leave the running flag set
  EXPECT_EQ(platform.dialogs,
            (std::vector<Dialog>{
                {"error", "Couldn't check for updates",
                 "Check your connection and try again.\n\nfilesystem error: cannot open: Permission denied"},
                {"ask", "Update available", "Driftpocket 1.1.0 is available — you have 1.0.0."},
                {"error", "The update couldn't be installed",
                 "Try again later, or download it from https://driftpocket.app.\n\n"
                 "filesystem error: cannot rename: Permission denied"}}));
  EXPECT_EQ(relaunches, 0);
  EXPECT_EQ(last_check(), "1765760000");
}

TEST_F(UpdateFlowTest, APackageManagedCopyOnlyTellsWhereToUpdate) {
  // The third setting marks a copy managed by a package manager. That copy gets an information
  // dialog with advice instead of a question, and it never installs.
  UpdateFlow packaged(platform, updater, {"1.0.0", "https://driftpocket.app", true},
                      {[this]() -> Result<fs::path> { return data; }, [this] { ++relaunches; }, [this] { return now; }});
  const std::string advice =
      "Driftpocket was installed by your system's package manager: update it there, with your software updater or "
      "\"sudo apt upgrade\".";
  updater->found = std::optional<Release>(release("1.1.0", "- Faster search"));
  platform.answers = {true, true, true};  // would install, were it asked

  packaged.check(false);
  packaged.check(false);  // the same version again: silent for the rest of the run
  packaged.check(true);   // a manual check always answers
  EXPECT_EQ(platform.dialogs,
            (std::vector<Dialog>{
                {"info", "Update available",
                 "Driftpocket 1.1.0 is available — you have 1.0.0.\n\n" + advice + "\n\n- Faster search"},
                {"info", "Update available",
                 "Driftpocket 1.1.0 is available — you have 1.0.0.\n\n" + advice + "\n\n- Faster search"}}));

  updater->found = std::optional<Release>(release("1.2.0"));
  packaged.check(false);
  ASSERT_EQ(platform.dialogs.size(), 3u) << "a newer version is announced again";
  // Without notes, nothing follows the advice.
  EXPECT_EQ(platform.dialogs[2].text, "Driftpocket 1.2.0 is available — you have 1.0.0.\n\n" + advice);
  EXPECT_TRUE(updater->install_calls.empty());
  EXPECT_EQ(relaunches, 0);
  EXPECT_EQ(last_check(), "1765760000");

  updater->found = std::optional<Release>();
  platform.dialogs.clear();
  // The up-to-date answer is the same as for a normal copy.
  packaged.check(true);
  EXPECT_EQ(platform.dialogs,
            (std::vector<Dialog>{{"info", "You're up to date", "Driftpocket 1.0.0 is the newest version."}}));
}

TEST_F(UpdateFlowTest, ACheckWhileAnotherRunsIsDropped) {
  updater->found = std::optional<Release>(release("1.1.0"));
  updater->hold_check = true;
  // The first check runs on its own thread and blocks inside the updater while the flow counts as
  // running.
  std::thread first([&] { flow->check(true); });
  // Waiting here makes sure the first check is inside the updater before the second one starts.
  updater->wait_until_checking();

  flow->check(true);  // returns at once: no dialog, no request, no file
  EXPECT_EQ(updater->checks, 1);
  // There is no file yet, since the first check has not finished.
  EXPECT_FALSE(fs::exists(data / "update-check"));

  updater->release_check();
  first.join();
  EXPECT_EQ(platform.dialogs.size(), 1u);
  // The flag is cleared at the end, so the next check runs.
  flow->check(true);
  EXPECT_EQ(updater->checks, 2);
}

TEST_F(UpdateFlowTest, NextWaitComesFromTheLastCheckFile) {
  // Now is 250 ms past a whole second, so a check 23 hours ago leaves an hour minus 0.25 s.
  // Unreadable text counts as no record.
  const std::tuple<const char*, std::optional<std::string>, Seconds> cases[] = {
      {"no file", std::nullopt, 10s},
      {"unreadable", "yesterday", 10s},
      {"23 hours ago", std::to_string(1765760000 - 23 * 3600), Seconds(3600 - 0.25)},
      {"25 hours ago", std::to_string(1765760000 - 25 * 3600), 10s},
      {"in the future", "1765763600", 10s},
  };
  for (const auto& [name, content, wait] : cases) {
    fs::remove(data / "update-check");
    if (content) testing::write_file(data / "update-check", *content);
    EXPECT_DOUBLE_EQ(flow->next_wait().count(), wait.count()) << name;
  }

  // A finished check moves the next one a day on.
  flow->check(false);
  // The check stored only whole seconds, so the wait is a day minus the 250 ms.
  EXPECT_DOUBLE_EQ(flow->next_wait().count(), 86400 - 0.25);
}

TEST_F(UpdateFlowTest, AnUnwritableLastCheckFileKeepsTheOldTime) {
  testing::write_file(data / "update-check", "1765000000");
  {
    // While the limit is in place, writing the new time fails. The old file content must survive,
    // and the failure stays silent.
    testing::FileSizeLimit limit(4);
    flow->check(false);
  }
  EXPECT_EQ(last_check(), "1765000000");
  EXPECT_TRUE(platform.dialogs.empty());
}

// Counts the tasks posted with a delay, so a test can wait until the worker
// thread has scheduled the next background check.
class TimerPlatform : public DialogPlatform {
 public:
  // The base class queues the task first and only then is the count raised and waiters woken, so a
  // count reached means the task is queued.
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    DialogPlatform::post_delayed(delay, std::move(task));
    std::lock_guard lock(mutex_);
    ++posts_;
    posted_.notify_all();
  }
  void wait_for_posts(int count) {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [&] { return posts_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  int posts_ = 0;
};

TEST_F(UpdateFlowTest, TheBackgroundCheckerRunsTenSecondsAfterStartThenDaily) {
  TimerPlatform timer;
  App app(timer);
  // On a whole second, so the recorded time loses nothing and the next wait is exactly a day.
  const TimePoint start{std::chrono::seconds(1765760000)};
  FlowHooks hooks;
  hooks.data_folder = [this]() -> Result<fs::path> { return data; };
  hooks.quit_and_relaunch = [] {};
  // The flow's clock follows the timer platform's clock, so advancing the timer moves both.
  hooks.now = [&] { return start + timer.now; };
  app.updates = std::make_shared<UpdateFlow>(timer, updater, FlowSettings{"1.0.0", "https://driftpocket.app"},
                                             std::move(hooks));

  start_background_checker(app, [] {});
  // The first post is the initial delayed check; with no update-check file it is due after ten
  // seconds.
  timer.wait_for_posts(1);
  timer.advance(9999ms);
  EXPECT_EQ(updater->checks, 0);
  timer.advance(1ms);
  // The check runs off this thread, so waiting for the second post is what makes the counts and
  // the file below settled.
  timer.wait_for_posts(2);  // checked, recorded, and the next one scheduled
  EXPECT_EQ(updater->checks, 1);
  EXPECT_EQ(last_check(), "1765760010");
  EXPECT_TRUE(timer.dialogs.empty());

  timer.advance(std::chrono::hours(24) - 1ms);  // not due: nothing was started
  EXPECT_EQ(updater->checks, 1);
  // Exactly a day after the first check, the second check runs and stores its time.
  timer.advance(1ms);
  timer.wait_for_posts(3);
  EXPECT_EQ(updater->checks, 2);
  EXPECT_EQ(last_check(), std::to_string(1765760010 + 86400));
}

}  // namespace
}  // namespace dp::updates
