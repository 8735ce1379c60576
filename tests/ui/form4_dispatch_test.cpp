// What each button's batch asks and says, with no toolkit: the dialog it
// opens, a cancel, the messages in the order the files came, the closing
// message after the last file, the progress counters.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "behaviour.h"
#include "shell/system_folders.h"
#ifndef _WIN32
#include "support/xdg_fixture.h"
#endif

namespace sealdoor::test {
namespace {

namespace fs = std::filesystem;

using Handler = void (ui::Form4::*)();

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(Form4Dispatch, EachButtonAsksTheDialogForWhatItsActionNeedsAndACancelChangesNothing) {
  struct Case {
    const char* button;
    Handler click;
    std::string title;
    bool several;
    int flags;
  };
  const Case cases[] = {
      {"Lock Files", &ui::Form4::Command4_Click, "Sealdoor - Lock File(s)", true, 3691020},
      {"Unlock Files", &ui::Form4::Command5_Click, "Sealdoor - Unlock File(s)", true, 3691020},
      {"Unlock and Open", &ui::Form4::Command6_Click, "Sealdoor - Open File", false, 3690508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Behaviour b;
    b.view.Type("pw1");
    b.view.captions[Caption::Label22] = "100%";  // left by an earlier batch
    b.dialog.answers = {std::nullopt};
    (b.form.*c.click)();
    ASSERT_EQ(b.dialog.asked.size(), 1u);
    const auto& o = b.dialog.asked[0];
    EXPECT_EQ(o.title, c.title);
    EXPECT_EQ(o.MultiSelect(), c.several);
    EXPECT_EQ(o.flags, c.flags);
    EXPECT_EQ(o.initialDir, shell::InitialDialogFolder());
    EXPECT_EQ(o.filter,
              "All Files (*.*)|*.*|Text (*.txt)|*.txt|Pictures (*.jpg;*.gif;*.bmp)|*.jpg;*.gif;*.bmp|"
              "Microsoft Word (*.doc)|*.doc|Microsoft Access (*.mdb)|*.mdb|Excel (*.xls)|*.xls|"
              "Sound (*.wav)|*.wav");
    // Cancelled: the window as it was.
    EXPECT_TRUE(b.view.enabled);
    EXPECT_FALSE(b.pointer.busy);
    EXPECT_FALSE(b.view.progress);
    EXPECT_EQ(b.view.status, "");
    EXPECT_EQ(b.view.captions[Caption::Label22], "100%");
    EXPECT_TRUE(b.messages.shown.empty());
    EXPECT_TRUE(b.starter.started.empty());
  }
}

TEST(Form4Dispatch, MessagesFollowTheFilesInOrderAndTheClosingMessageFollowsTheLastFile) {
  // Each file is made plain or locked under the password typed; then the
  // button runs on the names chosen.
  struct File {
    std::string name;
    std::size_t bytes;
    bool locked;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    Handler click;
    std::vector<std::string> chosen;  // one name: the dialog's single form, unless
    bool folderEndsWithSeparator;     // the folder comes first, ending with its separator
    std::vector<std::string> messages;  // "{name}" stands for the file's whole path, quoted
    std::vector<bool> lockedAfter;
    std::optional<std::string> panelAtFirstMessage;  // the name in the progress panel then
  };
  const std::string notLocked = " is not a locked file !";
  const std::vector<Case> cases = {
      {"a refusal between two files done comes in its place",
       {{"a.txt", 1000, false}, {"b.txt", 900, true}, {"c.txt", 800, false}},
       &ui::Form4::Command4_Click,
       {"a.txt", "b.txt", "c.txt"},
       false,
       {"{b.txt} is already locked !", "Files locked !"},
       {true, true, true},
       "a.txt"},
      {"one file, a name with spaces",
       {{"my report 2.doc", 5000, true}},
       &ui::Form4::Command5_Click,
       {"my report 2.doc"},
       false,
       {"File Unlocked !"},
       {false},
       std::nullopt},
      {"one name in the several form, the folder ending with its separator",
       {{"x.bin", 300, false}},
       &ui::Form4::Command4_Click,
       {"x.bin"},
       true,
       {"Files locked !"},
       {true},
       std::nullopt},
      {"the first refused, the last done: the closing message",
       {{"plain", 800, false}, {"other", 800, true}},
       &ui::Form4::Command5_Click,
       {"plain", "other"},
       false,
       {"{plain}" + notLocked, "Files Unlocked !"},
       {false, false},
       ""},
      {"the last refused: no closing message",
       {{"other", 800, true}, {"plain", 800, false}},
       &ui::Form4::Command5_Click,
       {"other", "plain"},
       false,
       {"{plain}" + notLocked},
       {false, false},
       "other"},
      {"unlock and open of a file not locked opens nothing",
       {{"setup.sdunknown", 2000, false}},
       &ui::Form4::Command6_Click,
       {"setup.sdunknown"},
       false,
       {"{setup.sdunknown}" + notLocked},
       {false},
       ""},
      {"unlock and open of a type no desktop knows: OpenIt's word and no closing message",
       {{"setup.sdunknown", 2000, true}},
       &ui::Form4::Command6_Click,
       {"setup.sdunknown"},
       false,
       {"{setup.sdunknown} is not a registered type.\r\n\r\nThe file was unlocked, but could not be open !"},
       {false},
       std::nullopt},
  };
#ifndef _WIN32
  XdgFixture desktop;  // a desktop that knows none of the types above
  desktop.Apply();
#endif
  // A window that paints every change, and one that is given the panel's
  // figures once a frame of 16 ms: a box comes up over the same file.
  for (const std::chrono::milliseconds frame : {std::chrono::milliseconds(0), std::chrono::milliseconds(16)})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(frame.count()) + " ms");
    ScratchDir dir;
    for (const File& f : c.files) {
      WriteBytes(dir / f.name, RandomBytes(f.bytes, static_cast<unsigned>(f.bytes)));
      if (f.locked) {
        ASSERT_TRUE(Lock(dir / f.name, "pw1"));
      }
    }
    std::string folder = dir.Path().string();
    if (c.folderEndsWithSeparator) folder += static_cast<char>(fs::path::preferred_separator);
    const bool single = c.chosen.size() == 1 && !c.folderEndsWithSeparator;
    Behaviour b;
    b.view.frame = frame;
    b.view.Type("pw1");
    b.dialog.answers = {single ? (dir / c.chosen[0]).string() : Several(folder, c.chosen)};
    // While a file's refusal is up the batch still holds the window: only
    // Stop takes input, the pointer busy, the status line red.
    std::vector<std::string> panel;
    bool heldWhileRefused = true;
    b.messages.onShow = [&](const std::string& text) {
      panel.push_back(b.view.captions[Caption::Label16]);
      if (text.ends_with("locked !") && text.starts_with("'"))
        heldWhileRefused &= !b.view.enabled && b.view.stopOffered && b.pointer.busy &&
                            b.view.status == "\n\rWorking...  Plese wait..." && b.view.statusColour == ui::kRed;
    };
    (b.form.*c.click)();
    std::vector<std::string> expected;
    for (std::string m : c.messages) {
      if (const auto open = m.find('{'); open != std::string::npos) {
        const auto close = m.find('}', open);
        m.replace(open, close - open + 1, Quoted(dir / m.substr(open + 1, close - open - 1)));
      }
      expected.push_back(m);
    }
    EXPECT_EQ(b.messages.Texts(), expected);
    for (std::size_t i = 0; i < c.files.size(); ++i)
      EXPECT_EQ(IsLocked(dir / c.files[i].name), c.lockedAfter[i]) << c.files[i].name;
    for (const File& f : c.files) {
      if (!IsLocked(dir / f.name)) {
        EXPECT_EQ(fs::file_size(dir / f.name), f.bytes) << f.name;
      }
    }
    if (c.panelAtFirstMessage) {
      ASSERT_FALSE(panel.empty());
      EXPECT_EQ(panel[0], *c.panelAtFirstMessage);
    }
    EXPECT_TRUE(heldWhileRefused);
    EXPECT_TRUE(b.starter.started.empty());
    // Tidy after: ready for the next batch.
    EXPECT_TRUE(b.view.enabled);
    EXPECT_FALSE(b.view.stopOffered);
    EXPECT_FALSE(b.pointer.busy);
    EXPECT_FALSE(b.view.progress);
    EXPECT_EQ(b.view.status, "");
    EXPECT_EQ(b.view.statusColour, ui::kBlack);
  }
}

TEST(Form4Dispatch, TheCountersCountLinesOfTheWholeBatchPastTwoGibibytes) {
  // A line is 54 bytes of the total; a file refused as not locked takes its
  // length / 74 back.
  struct Case {
    const char* name;
    std::vector<std::uintmax_t> sizes;
    Handler click;
    double totalLines, linesDone;
  };
  constexpr double kBig = 3221225472.0;  // 3 GiB, sparse: no disk space taken
  const Case cases[] = {
      {"100 and 10 bytes, the remainder dropped", {100, 10}, &ui::Form4::Command4_Click, 2, 3},
      {"3 GiB refused at once", {3ull << 30}, &ui::Form4::Command5_Click, std::floor(kBig / 54) - kBig / 74, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> names;
    for (const auto size : c.sizes) {
      names.push_back("f" + std::to_string(names.size()));
      { std::ofstream(dir / names.back(), std::ios::binary); }
      fs::resize_file(dir / names.back(), size);
    }
    Behaviour b;
    b.view.Type("pw1");
    b.dialog.answers = {names.size() == 1 ? (dir / names[0]).string() : Several(dir.Path().string(), names)};
    (b.form.*c.click)();
    EXPECT_EQ(b.form.Counters().TotalLines, c.totalLines);
    EXPECT_EQ(b.form.Counters().LinesDone, c.linesDone);
  }
}

}  // namespace
}  // namespace sealdoor::test
