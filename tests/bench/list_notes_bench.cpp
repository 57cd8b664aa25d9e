// list_notes over 100, 1,000 and 10,000 cards of about 1 KiB, against the
// floor of listing the two folders and reading the same files with plain
// open and read calls; and save_note of a 1 KiB card among 10 and 10,000
// cards, with and without the flush to disk; and a folder-watch burst of
// files each reported three times (a sync tool writing them). Every benchmark leaves its home
// as it found it, so any run order gives the same figures.
// Run by hand: out/dev/tests/list_notes_bench
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app_config.h"
#include "base/json.h"
#include "notes/card_store.h"
#include "notes/order_file.h"
#include "notes/reported_changes.h"

namespace fs = std::filesystem;

namespace {

std::string card_id(std::mt19937_64& random) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 36; ++i) id += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[random() % 16];
  return id;
}

std::string card_text(std::mt19937_64& random) {
  std::string text = "---\nkind: tasks\n---\n# Errands for the week\n\n";
  while (text.size() < 1000) text += "- [ ] item " + std::to_string(random() % 100000) + " to do soon\n";
  return text;
}

// A HOME holding `count` cards, half in each list, all named in order.json.
class CardHome {
 public:
  explicit CardHome(int count) {
    std::string pattern = (fs::temp_directory_path() / "driftpocket-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    home_ = pattern;
    fs::path data = home_ / ".local" / "share" / std::string(dp::config::bundle_id);
    std::mt19937_64 random(count);
    dp::notes::Order order;
    for (int i = 0; i < count; ++i) {
      std::string list = i % 2 == 0 ? "today" : "someday";
      std::string id = card_id(random);
      fs::create_directories(data / "notes" / list);
      std::ofstream(data / "notes" / list / (id + ".md"), std::ios::binary) << card_text(random);
      order.of(list).push_back(id);
    }
    std::ofstream(data / "order.json", std::ios::binary) << dp::notes::serialize_order(order);
    folders_ = {data / "notes" / "today", data / "notes" / "someday"};
    if (!order.today.empty()) first_today_ = order.today.front();
  }
  ~CardHome() { fs::remove_all(home_); }

  void use() const { setenv("HOME", home_.c_str(), 1); }
  const std::vector<fs::path>& list_folders() const { return folders_; }
  // A card of the today list, to save again.
  const std::string& first_today() const { return first_today_; }

 private:
  fs::path home_;
  std::string first_today_;
  std::vector<fs::path> folders_;
};

const CardHome& home_with(int count) {
  static std::map<int, std::unique_ptr<CardHome>> homes;
  auto& home = homes[count];
  if (!home) home = std::make_unique<CardHome>(count);
  home->use();
  return *home;
}

void BM_ListNotes(benchmark::State& state) {
  home_with(static_cast<int>(state.range(0)));
  dp::notes::SeenVersions seen;
  for (auto _ : state) {
    auto cards = dp::notes::list_notes(seen);
    if (!cards || cards->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("list_notes failed");
    benchmark::DoNotOptimize(cards);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole command as the page sees it: list_notes plus the JSON answer text.
void BM_ListNotesAnswer(benchmark::State& state) {
  home_with(static_cast<int>(state.range(0)));
  dp::notes::SeenVersions seen;
  for (auto _ : state) {
    auto cards = dp::notes::list_notes(seen);
    std::string text = dp::notes::to_json_text(*cards);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: list both folders and read every file, nothing else. Files are
// opened relative to their folder, the cheapest plain way.
void BM_Floor(benchmark::State& state) {
  const auto& home = home_with(static_cast<int>(state.range(0)));
  char buffer[64 * 1024];
  for (auto _ : state) {
    std::size_t files = 0, bytes = 0;
    for (const auto& folder : home.list_folders()) {
      DIR* dir = opendir(folder.c_str());
      while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC);
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes += static_cast<std::size_t>(got);
        close(fd);
        ++files;
      }
      closedir(dir);
    }
    if (files != static_cast<std::size_t>(state.range(0))) state.SkipWithError("floor read failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Saving a card of the home again (the autosave case), among `cards` cards,
// with and without the flush to disk. The card keeps its id and list, so the
// home keeps its number of cards for the other benchmarks.
void BM_SaveNote(benchmark::State& state) {
  const auto& home = home_with(static_cast<int>(state.range(0)));
  std::mt19937_64 random(7);
  std::string text = card_text(random);
  auto flush = state.range(1) ? dp::notes::Flush::to_disk : dp::notes::Flush::skip;
  // The page saves cards it has listed.
  dp::notes::SeenVersions seen;
  if (!dp::notes::list_notes(seen)) state.SkipWithError("list_notes failed");
  for (auto _ : state) {
    auto saved = dp::notes::save_note(seen, home.first_today(), "today", text, std::nullopt, flush);
    if (!saved || saved->kept_other_version) state.SkipWithError("save_note failed");
    benchmark::DoNotOptimize(saved);
  }
}

void BM_ReportBurst(benchmark::State& state) {
  std::vector<fs::path> entries;
  for (int64_t i = 0; i < state.range(0); ++i) entries.push_back(fs::path("/notes/today") / ("card-" + std::to_string(i) + ".md"));
  for (auto _ : state) {
    dp::notes::ReportedChanges reported;
    for (int round = 0; round < 3; ++round)
      for (const auto& entry : entries) benchmark::DoNotOptimize(reported.add(entry));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}

BENCHMARK(BM_Floor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListNotes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListNotesAnswer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportBurst)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNote)->ArgNames({"cards", "flush"})->ArgsProduct({{10, 10000}, {1, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
