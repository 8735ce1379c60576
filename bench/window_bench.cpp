// Times a batch through the window's own path: Command4_Click or
// Command5_Click, ShowDialog and the engine, with the dialog answering the
// given files and message boxes closing at once. The Qt window offscreen,
// or the Win32 window on Windows (and under Wine); prints seconds.
//
//   window_bench lock|unlock PASSWORD FILE...   (all FILEs in one folder)
//   DROP=1 window_bench lock|unlock PASSWORD PATH...
//     the PATHs (files or folders) dropped onto the button instead
//   STOP_AFTER=SECONDS window_bench ...
//     presses Stop that long into the batch and prints, instead, how long
//     the "Stopped" message took to show after it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/program_starter.h"
#include "ui/file_dialog.h"
#include "ui/form4.h"
#include "ui/message_boxes.h"
#include "ui/pointer.h"
#ifdef _WIN32
#include <windows.h>

#include "ui/win32/win32_form4.h"
#else
#include <QApplication>

#include "ui/qt/qt_form4.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct QuietMessages final : sealdoor::ui::MessageBoxes {
  int shown = 0;
  std::optional<Clock::time_point> stoppedShownAt;
  void Show(std::string_view text, sealdoor::text::MessageStyle) override {
    ++shown;
    if (text.starts_with("Stopped")) stoppedShownAt = Clock::now();
  }
};
struct NoPointer final : sealdoor::ui::Pointer {
  void SetBusy() override {}
  void SetNormal() override {}
};
struct Answer final : sealdoor::ui::FileDialog {
  std::string selection;
  std::optional<std::string> Show(const sealdoor::ui::FileDialogOptions&) override { return selection; }
};
struct NoStarter final : sealdoor::shell::ProgramStarter {
  std::expected<sealdoor::shell::Started, std::string> StartFile(const std::string&) override {
    return sealdoor::shell::Started{};
  }
  std::expected<sealdoor::shell::Started, std::string> StartCommand(const std::string&, const std::string&) override {
    return sealdoor::shell::Started{};
  }
};

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  if (argc < 4) return 2;
  const bool lock = std::string(argv[1]) == "lock";
  QuietMessages messages;
  NoPointer pointer;
  Answer dialog;
  NoStarter starter;
  if (argc == 4) {
    dialog.selection = std::filesystem::absolute(argv[3]).string();
  } else {
    dialog.selection = std::filesystem::absolute(argv[3]).parent_path().string();
    for (int i = 3; i < argc; ++i) dialog.selection += '\0' + std::filesystem::path(argv[i]).filename().string();
  }
#ifdef _WIN32
  sealdoor::ui::Win32Form4 window(::GetModuleHandleW(nullptr));
#else
  sealdoor::ui::QtForm4 window;
#endif
  sealdoor::ui::Form4 form(window, {messages, pointer, dialog, starter});
  window.Attach(form);
  form.Form_Load();
#ifdef _WIN32
  window.Show();
#else
  window.show();
#endif
  window.SetText1(argv[2]);
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> stopPressedAt;
  if (const char* after = std::getenv("STOP_AFTER")) {
    window.After(std::chrono::milliseconds(static_cast<int>(std::atof(after) * 1000)), [&] {
      stopPressedAt = Clock::now();
      form.Command7_Click();
    });
  }
  const sealdoor::Action action = lock ? sealdoor::Action::Lock : sealdoor::Action::Unlock;
  if (std::getenv("DROP")) {
    std::vector<std::string> paths;
    for (int i = 3; i < argc; ++i) paths.push_back(std::filesystem::absolute(argv[i]).string());
    form.DropFiles(action, paths);
  } else if (lock) {
    form.Command4_Click();
  } else {
    form.Command5_Click();
  }
  if (std::getenv("STOP_AFTER")) {
    if (!stopPressedAt || !messages.stoppedShownAt) return 3;  // the batch ended before Stop
    std::printf("%.4f\n", Seconds(*messages.stoppedShownAt - *stopPressedAt));
    return 0;
  }
  std::printf("%.4f\n", Seconds(Clock::now() - start));
  return messages.shown == 1 ? 0 : 1;  // only the closing message: nothing refused
}
