#pragma once
// The window's behaviour over the recording view and the service fakes: no
// toolkit, the real engine underneath.

#include <chrono>
#include <filesystem>

#include "../engine/test_support.h"
#include "engine/format.h"
#include "recording_view.h"
#include "service_fakes.h"
#include "ui/form4.h"

namespace sealdoor::test {

struct Behaviour {
  RecordingView view;
  FakeMessages messages;
  FakePointer pointer;
  FakeDialog dialog;
  FakeStarter starter;
  ui::Form4 form{view, {messages, pointer, dialog, starter}};
  Behaviour() {
    view.form = &form;
    form.Form_Load();
    form.SetOpenPause(std::chrono::seconds(0));
  }
};

inline bool IsLocked(const std::filesystem::path& p) { return format::IsLocked(ReadBytes(p)); }

}  // namespace sealdoor::test
