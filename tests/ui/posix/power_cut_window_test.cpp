// The window's batch on a disk that keeps a file's content only once the
// file is synced: when the window says "Files locked !" or "Files
// Unlocked !", every file is so on the disk, whatever happens to the power
// next.

#include <gtest/gtest.h>

#include "../behaviour.h"
#include "support/powercut_disk.h"

namespace sealdoor::test {
namespace {

namespace fs = std::filesystem;

TEST(PowerCut, WhatTheWindowSaysItDidIsOnTheDisk) {
  if (const auto why = PowerCutDisk::Unavailable()) GTEST_SKIP() << *why;
  PowerCutDisk disk;
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> plain;
  for (int i = 0; i < 30; ++i) {
    names.push_back("doc" + std::to_string(i) + ".txt");
    plain.push_back(RandomBytes(static_cast<std::size_t>(i) * 997, static_cast<unsigned>(i)));
    WriteBytes(disk.Disk() / names.back(), plain.back());
  }
  // The dialog's answer for several files: the folder, then each name,
  // separated by NULs.
  std::string selection = disk.Mount().string();
  for (const auto& n : names) selection += std::string(1, '\0') + n;

  for (const bool lock : {true, false}) {
    ASSERT_TRUE(disk.Start());
    {
      Behaviour b;
      b.view.Type("Window7");
      b.dialog.answers.push_back(selection);
      lock ? b.form.Command4_Click() : b.form.Command5_Click();
      ASSERT_EQ(b.messages.Texts(), std::vector<std::string>{lock ? "Files locked !" : "Files Unlocked !"});
    }
    disk.Cut();
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto now = ReadBytes(disk.Disk() / names[i]);
      EXPECT_EQ(format::IsLocked(now), lock) << names[i];
      EXPECT_EQ(now.size(), plain[i].size() + (lock ? format::kHead : 0)) << names[i];
      if (!lock) {
        EXPECT_EQ(now, plain[i]) << names[i];
      }
    }
  }
}

}  // namespace
}  // namespace sealdoor::test
