/*
 * Drives the window state add-on through whole runs of a fake application and checks both the
 * requests made to the window and the bytes left on disk. A run goes from initialize to
 * window_created, which restores the window, then perhaps close_requested, and ends with exit,
 * which writes the file. Calling start() again in one test begins the next run with a new add-on,
 * so the state file is what links the two. Fake windows log their requests as text in calls(), and
 * the tests compare that log in order. The codec prepares and reads the files, so these tests also
 * depend on its format.
 */
#include "services/window_state/add_on.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/fd.h"
#include "record_printer.h"
#include "services/window_state/codec.h"
#include "support/fake_app.h"
#include "support/temp_home.h"

namespace hv::window_state {
namespace {

namespace fs = std::filesystem;

// One run of the application: the add-on's hooks driven in the shell's order
// against a fake application whose configuration directory is in a temporary home.
class WindowStateAddOn : public ::testing::Test {
 protected:
  // Only the path is set here. The directory need not exist, which lets a test put something else
  // in its place first.
  WindowStateAddOn() { app.app_config = home.config_dir() / "com.lumo.3fa9c2"; }

  // Needs app_config to be set, so it must not be called once a test has reset it.
  fs::path state_file() const { return *app.app_config / ".window-state"; }

  // The file must exist: file_size throws if it does not, which fails the test.
  std::string read_state_file() const {
    std::string bytes(fs::file_size(state_file()), '\0');
    std::ifstream(state_file(), std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  void write_state_file(const std::string& bytes) const {
    fs::create_directories(*app.app_config);
    std::ofstream(state_file(), std::ios::binary) << bytes;
  }

  // A file that does not decode fails the test but yields an empty table, so the remaining checks
  // still run.
  Table saved_table() const {
    auto table = decode(read_state_file());
    EXPECT_TRUE(table) << table.error().message;
    return table ? *table : Table{};
  }

  // Starts a run: initialises the add-on and creates the main window as the
  // shell does, hidden at its configured size.
  std::shared_ptr<test::FakeWindow> start() {
    // Replacing the add-on drops what the last run held in memory. The monitors are set before
    // window_created because restoring looks at them to judge a size and position.
    add_on = make_window_state_add_on(kAllFlags);
    add_on.initialize(app);
    auto window = app.add_window("lumo");
    window->monitors = monitors;
    add_on.window_created(app, *window);
    return window;
  }

  test::TempHome home;
  test::FakeApp app;
  shell::AddOn add_on;
  std::vector<shell::Monitor> monitors{{"left", {0, 0}, {1920, 1080}, 1.0},
                                       {"right", {1920, 0}, {2560, 1440}, 2.0}};
};

TEST_F(WindowStateAddOn, FirstRunShowsAndFocusesThenSavesOneEntryAtExit) {
  auto window = start();
  EXPECT_EQ(window->calls(), (std::vector<std::string>{"show", "focus"}));
  // Starting writes nothing; the file first appears at exit.
  EXPECT_FALSE(fs::exists(state_file()));

  add_on.exit(app);
  // 8 bytes of count, 8 of label length, 4 for "lumo", 16 for the two sizes, 8 for the two
  // coordinates and 4 flags make 48.
  EXPECT_EQ(fs::file_size(state_file()), 48u);
  EXPECT_EQ(saved_table(), (Table{{"lumo", Record{1200, 780, 100, 100, false, true, true, false}}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(*app.app_config), fs::directory_iterator()), 1)
      << "the temporary file is gone";
}

TEST_F(WindowStateAddOn, NextRunRestoresWhatTheLastOneLeft) {
  auto window = start();
  // x 2100 lies on the right monitor, whose scale is 2, so the physical 1600x1200 is stored as
  // 800x600. The position stays in physical pixels.
  window->position = {2100, 200};
  window->size = {1600, 1200};
  add_on.exit(app);

  window = start();
  EXPECT_EQ(window->calls(), (std::vector<std::string>{
                                 "set_decorations true", "set_inner_size 800.000000x600.000000",
                                 "set_outer_position 2100,200", "set_fullscreen false", "show", "focus"}));
}

TEST_F(WindowStateAddOn, MaximizedAtExitKeepsTheLastSizeAndPlaceThenMaximizesNextTime) {
  auto window = start();
  window->position = {300, 200};
  window->size = {1000, 700};
  // Captures the normal size and place. At exit the window is maximized, so only its flags are
  // taken and 1000x700 at 300,200 survives.
  add_on.close_requested(*window);
  window->maximized = true;
  window->position = {0, 0};
  window->size = {1920, 1080};
  add_on.exit(app);
  EXPECT_EQ(saved_table(), (Table{{"lumo", Record{1000, 700, 300, 200, true, true, true, false}}}));

  window = start();
  EXPECT_EQ(window->calls(),
            (std::vector<std::string>{"set_decorations true", "set_inner_size 1000.000000x700.000000",
                                      "set_outer_position 300,200", "maximize", "set_fullscreen false",
                                      "show", "focus"}));
}

TEST_F(WindowStateAddOn, DefaultRecordChangesNothing) {
  write_state_file(encode({{"lumo", Record{}}}));
  auto window = start();
  // Not even show is requested: an entry equal to the default record is treated as holding nothing
  // to restore.
  EXPECT_TRUE(window->calls().empty());
}

TEST_F(WindowStateAddOn, CloseRequestOfAWindowGoneByExitIsWhatIsSaved) {
  auto window = start();
  window->position = {500, 400};
  add_on.close_requested(*window);
  // This move comes after the capture, and by exit there is no window left to ask, so the saved x
  // is 500 and not 600.
  window->position = {600, 600};
  app.remove_window("lumo");
  add_on.exit(app);
  EXPECT_EQ(saved_table().at("lumo").x, 500);
}

TEST_F(WindowStateAddOn, InvalidFileIsIgnoredAndReplacedAtExit) {
  auto bytes = encode({{"lumo", Record{800, 600, 300, 200, false, true, true, false}}});
  // The last byte is the fullscreen flag, which may only be 0 or 1. One bad byte discards the
  // whole file, so the start behaves like a first run.
  bytes.back() = '\x02';
  write_state_file(bytes);
  auto window = start();
  EXPECT_EQ(window->calls(), (std::vector<std::string>{"show", "focus"}));
  add_on.exit(app);
  EXPECT_EQ(saved_table(), (Table{{"lumo", Record{1200, 780, 100, 100, false, true, true, false}}}));
}

// Whatever sits in the file's place, only a small regular file is read: the
// start neither blocks nor reads without end, and the window starts at its
// configured size, as with a corrupt file.
TEST_F(WindowStateAddOn, OnlyASmallRegularFileIsRead) {
  const auto saved = encode({{"lumo", Record{800, 600, 300, 200, false, true, true, false}}});
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
      {"directory", [](const fs::path& path) { fs::create_directory(path); }},
      {"1 GB sparse file",
       [&saved](const fs::path& path) {
         // The file starts with a valid table, and the codec ignores bytes after the last entry,
         // so it is the size that must get this file refused.
         std::ofstream(path, std::ios::binary) << saved;
         fs::resize_file(path, 1ull << 30);
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    fs::create_directories(*app.app_config);
    test.make(state_file());
    // Runs the start on another thread so that a blocked read can be noticed after 20 seconds and
    // not hang the test program.
    auto started = std::async(std::launch::async, [this] { return start(); });
    if (started.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Frees a reader blocked on the FIFO; nothing frees one reading without end.
      UniqueFd writer(::open(state_file().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      // A FIFO opened for writing with O_NONBLOCK fails when nobody is reading it, so for that
      // case a descriptor here means that the start is stuck in its read.
      ASSERT_TRUE(writer) << "the start never ended";
      // Closing the only writer gives the blocked reader an end of file, which lets the start
      // finish and the wait below return.
      writer.reset();
      started.wait();
      ADD_FAILURE() << "the start blocked";
    }
    EXPECT_EQ(started.get()->calls(), (std::vector<std::string>{"show", "focus"}));
    // Clears the place for the next case. For the symbolic link this removes the link and not its
    // target.
    fs::remove_all(state_file());
  }
}

TEST_F(WindowStateAddOn, OtherLabelsAreWrittenBackUnchanged) {
  // No window of this run has this label, and x -300 lies on neither monitor. The entry is still
  // carried over as it was read.
  Record other{640, 480, -300, 20, true, false, false, true};
  write_state_file(
      encode({{"lumo", Record{800, 600, 300, 200, false, true, true, false}}, {"other", other}}));
  auto window = start();
  add_on.exit(app);
  auto saved = saved_table();
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.at("other"), other);
}

TEST_F(WindowStateAddOn, FailingCaptureAtExitLeavesTheFileAsItWas) {
  auto before = encode({{"lumo", Record{800, 600, 300, 200, false, true, true, false}}});
  write_state_file(before);
  auto window = start();
  // Set after the start so that restoring succeeds and only the capture at exit fails. The file
  // then keeps its old bytes, with no half-captured record in it.
  window->failing = {"is_fullscreen"};
  add_on.exit(app);
  EXPECT_EQ(read_state_file(), before);
}

TEST_F(WindowStateAddOn, UnwritableDirectoryIsDroppedSilently) {
  std::ofstream(home.path() / "a-file") << "x";
  // The parent is a regular file, so the directory cannot be created and exit has nowhere to
  // write.
  app.app_config = home.path() / "a-file" / "com.lumo.3fa9c2";
  auto window = start();
  add_on.exit(app);
  EXPECT_FALSE(fs::exists(*app.app_config));
}

TEST_F(WindowStateAddOn, FailedReplaceLeavesNoTemporaryFile) {
  // Puts a directory where the state file belongs; a file cannot be renamed over it, so the last
  // step of saving fails.
  fs::create_directories(state_file());
  auto window = start();
  add_on.exit(app);
  EXPECT_TRUE(fs::is_directory(state_file()));
  // The one entry counted is that directory, so the temporary file was cleaned up after the
  // failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(*app.app_config), fs::directory_iterator()), 1);
}

TEST_F(WindowStateAddOn, NoConfigurationDirectoryStillShowsTheWindow) {
  app.app_config.reset();
  auto window = start();
  EXPECT_EQ(window->calls(), (std::vector<std::string>{"show", "focus"}));
  // With nowhere to save, exit only has to return normally.
  add_on.exit(app);
}

}  // namespace
}  // namespace hv::window_state
