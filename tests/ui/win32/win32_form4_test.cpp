// The native window: its control tree at 96 dpi, its frame, its events on
// their way to the behaviour, and the open dialog as the dispatcher sets it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/win32/wide.h"
#include "text/tr.h"
#include "text/window_texts.h"
#include "ui/selection.h"
#include "ui/win32/win32_file_dialog.h"
#include "window_fixture.h"

namespace sealdoor::ui {
namespace {

using test::Window;

// Reads the control's window class into a 64-character buffer; a longer class name would come back
// cut, and the caller compares it without regard to case.
std::wstring ClassOf(HWND h) {
  wchar_t name[64] = {};
  ::GetClassNameW(h, name, 64);
  return name;
}

// Reads at most 255 characters of the window's text, then narrows them from wide characters with
// win32::Narrow; a longer text comes back cut.
std::string TextOf(HWND h) {
  wchar_t text[256] = {};
  ::GetWindowTextW(h, text, 256);
  return win32::Narrow(text);
}

// GetWindowRect gives screen coordinates; mapping both corners (two POINTs) from the desktop into
// the parent turns them into a place within the parent's client area, which is where the layout's
// numbers are measured.
RECT PlaceIn(HWND child, HWND parent) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The raw style bits, so a test can check a flag such as WS_VISIBLE on the control itself,
// whatever its parents' state.
LONG Style(HWND h) { return ::GetWindowLongW(h, GWL_STYLE); }

// The window class each kind of control is made of.
const wchar_t* ClassFor(layout::Kind kind) {
  // Any kind not named here is expected to be a plain Static control.
  switch (kind) {
    case layout::Kind::Panel: return L"SealdoorPanel";
    case layout::Kind::PasswordBox: return L"Edit";
    case layout::Kind::Button: return L"Button";
    case layout::Kind::BarTrack: return L"msctls_progress32";
    default: return L"Static";
  }
}

// Walks every entry of the layout table on one window and checks that its control exists, has the
// expected parent, id, class, starting visibility, place, size and text; each failure names the
// entry as "name" or "name(index)".
TEST(Win32Window, ControlsSitWhereTheLayoutPutsThem) {
  Window w;
  for (const layout::Control& c : layout::kControls) {
    const int id = IdOf(c.name, c.index);
    const std::string what = std::string(c.name) + (c.index >= 0 ? "(" + std::to_string(c.index) + ")" : "");
    HWND control = w.view.Control(id);
    ASSERT_NE(control, nullptr) << what;
    // An entry with no parent sits directly on the form; any other sits on the control its parent
    // names.
    HWND parent = c.parent.empty() ? w.view.Handle() : w.view.Control(IdOf(c.parent));
    EXPECT_EQ(::GetParent(control), parent) << what;
    EXPECT_EQ(::GetDlgCtrlID(control), id);
    // Win32 class names are matched without regard to case, so the comparison is too.
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), ClassFor(c.kind)), 0) << what;
    EXPECT_EQ((Style(control) & WS_VISIBLE) != 0, c.visible) << what;
    const RECT r = PlaceIn(control, parent);
    // 15 twips a pixel at 96 dpi.
    EXPECT_EQ(r.left, w.view.Px(c.place.left)) << what;
    EXPECT_EQ(r.top, w.view.Px(c.place.top)) << what;
    EXPECT_EQ(r.right - r.left, w.view.Px(c.place.width)) << what;
    EXPECT_EQ(r.bottom - r.top, w.view.Px(c.place.height)) << what;
    // A control without a text of its own carries its name for screen readers.
    EXPECT_EQ(TextOf(control), *c.accessibleName && c.kind != layout::Kind::PasswordBox ? c.accessibleName : c.caption)
        << what;
  }
}

// The form shows a caption and a system menu but cannot be minimized, maximized or resized, and
// its client area is the layout's size converted to pixels.
TEST(Win32Window, AFixedDialogFrameAndTheControlsStartingStates) {
  Window w;
  HWND form = w.view.Handle();
  EXPECT_EQ(TextOf(form), "Sealdoor");
  const LONG style = Style(form);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  RECT client{};
  ::GetClientRect(form, &client);
  EXPECT_EQ(client.right, w.view.Px(5664));
  EXPECT_EQ(client.bottom, w.view.Px(3012));
  EXPECT_NE(::GetClassLongPtrW(form, GCLP_HICON), 0);  // the padlock, from the program's resources

  HWND text1 = w.view.Control(kText1);
  // The password box hides its characters behind '*' and takes at most 24 of them.
  EXPECT_TRUE(Style(text1) & ES_PASSWORD);
  EXPECT_EQ(::SendMessageW(text1, EM_GETPASSWORDCHAR, 0, 0), L'*');
  EXPECT_EQ(::SendMessageW(text1, EM_GETLIMITTEXT, 0, 0), 24);
  // Tab stops: the box, then the four buttons; no default button.
  for (const auto& [id, expected] :
       {std::pair{kText1, true}, std::pair{kCommand4, true}, std::pair{kCommand7, true}, std::pair{kLabel2, false},
        std::pair{kLabel12, false}}) {
    // The box and the buttons are tab stops; labels are not.
    EXPECT_EQ((Style(w.view.Control(id)) & WS_TABSTOP) != 0, expected) << id;
  }
  // BS_TYPEMASK isolates the button type, so a button made the default one would fail here.
  for (const int id : {kCommand4, kCommand5, kCommand6, kCommand7})
    EXPECT_EQ(Style(w.view.Control(id)) & BS_TYPEMASK, BS_PUSHBUTTON) << id;
  // Within the panel, the next tab stop after the box is the first button.
  EXPECT_EQ(::GetNextDlgTabItem(w.view.Control(kFrame3), text1, FALSE), w.view.Control(kCommand4));
  // At start the hint and the progress panel are hidden, and the closed padlock shows rather than
  // the open one.
  EXPECT_FALSE(Style(w.view.Control(kLabel13)) & WS_VISIBLE);
  EXPECT_FALSE(Style(w.view.Control(kFrame4)) & WS_VISIBLE);
  EXPECT_TRUE(Style(w.view.Control(kImage1_0)) & WS_VISIBLE);
  EXPECT_FALSE(Style(w.view.Control(kImage1_1)) & WS_VISIBLE);
}

// Runs each view call in turn on one window and checks the control it should change.
TEST(Win32Window, TheBehavioursCallsReachTheirControls) {
  // What the behaviour asks of the view, each call against the control it
  // must reach.
  Window w;
  Form4View& view = w.view;
  // Reads WS_VISIBLE on the control alone rather than IsWindowVisible, so a control inside the
  // hidden progress panel still counts as shown once its own flag is set.
  auto visible = [&](int id) { return (Style(w.view.Control(id)) & WS_VISIBLE) != 0; };
  // Gives false at the first control whose enabled state differs from want; an empty list gives
  // true.
  auto enabled = [&](std::initializer_list<int> ids, bool want) {
    for (const int id : ids)
      if ((::IsWindowEnabled(w.view.Control(id)) != FALSE) != want) return false;
    return true;
  };
  // The width in screen pixels, compared against the twips converted by Px.
  auto width = [&](int id) {
    RECT r{};
    ::GetWindowRect(w.view.Control(id), &r);
    return r.right - r.left;
  };
  struct Row {
    const char* call;
    std::function<void()> act;
    std::function<bool()> reached;
  };
  // The rows share one window and run in order, so each sees what earlier rows left: the Idle row
  // has to re-enable what Running and Closing disabled, and the last row hides the panel an
  // earlier row showed.
  const std::vector<Row> rows = {
      {"SetWindowCaption", [&] { view.SetWindowCaption("Sealdoor 2"); },
       [&] { return TextOf(w.view.Handle()) == "Sealdoor 2"; }},
      {"SetText1", [&] { view.SetText1("abc1"); }, [&] { return TextOf(w.view.Control(kText1)) == "abc1"; }},
      {"SetHintVisible", [&] { view.SetHintVisible(true); }, [&] { return visible(kLabel13); }},
      {"ShowPadlock open", [&] { view.ShowPadlock(true); }, [&] { return visible(kImage1_1) && !visible(kImage1_0); }},
      {"ShowPadlock closed", [&] { view.ShowPadlock(false); },
       [&] { return visible(kImage1_0) && !visible(kImage1_1); }},
      {"SetStatus", [&] { view.SetStatus("Files locked !", kRed); },
       [&] { return view.StatusText() == "Files locked !" && TextOf(w.view.Control(kLabel12)) == "Files locked !"; }},
      {"SetProgressVisible", [&] { view.SetProgressVisible(true); }, [&] { return visible(kFrame4); }},
      {"SetCaption",
       [&] {
         view.SetCaption(Caption::Label18, "Unlocking");
         view.SetCaption(Caption::Label16, "a.txt");
         view.SetCaption(Caption::Label21, "40%");
         view.SetCaption(Caption::Label22, "7%");
       },
       [&] {
         return TextOf(w.view.Control(kLabel18)) == "Unlocking" && TextOf(w.view.Control(kLabel16)) == "a.txt" &&
                TextOf(w.view.Control(kLabel21)) == "40%" && TextOf(w.view.Control(kLabel22)) == "7%";
       }},
      {"SetBarWidth",
       [&] {
         view.SetBarWidth(Bar::File, 1026);
         view.SetBarWidth(Bar::Overall, 2052);
       },
       [&] { return width(kLabel15_1) == w.view.Px(1026) && width(kLabel17_1) == w.view.Px(2052); }},
      {"SetBatchControls Running", [&] { view.SetBatchControls(BatchControls::Running); },
       [&] {
         // While running, only the Close button stays enabled and reads "Stop"; the form itself
         // stays enabled so that button can still be clicked.
         return enabled({kText1, kCommand4, kCommand5, kCommand6}, false) && enabled({kCommand7}, true) &&
                TextOf(w.view.Control(kCommand7)) == "Stop" && ::IsWindowEnabled(w.view.Handle());
       }},
      {"SetBatchControls Closing", [&] { view.SetBatchControls(BatchControls::Closing); },
       [&] {
         // Closing disables every control including the Close button, which reads "Close" again.
         return enabled({kText1, kCommand4, kCommand5, kCommand6, kCommand7}, false) &&
                TextOf(w.view.Control(kCommand7)) == "Close";
       }},
      {"SetBatchControls Idle", [&] { view.SetBatchControls(BatchControls::Idle); },
       [&] {
         return enabled({kText1, kCommand4, kCommand5, kCommand6, kCommand7}, true) &&
                TextOf(w.view.Control(kCommand7)) == "Close";
       }},
      {"SetProgressVisible false", [&] { view.SetProgressVisible(false); }, [&] { return !visible(kFrame4); }},
  };
  // EXPECT rather than ASSERT, so a failing row is reported by its name and the rows after it
  // still run.
  for (const Row& row : rows) {
    row.act();
    EXPECT_TRUE(row.reached()) << row.call;
  }
}

TEST(Win32Window, ItsEventsReachTheBehaviour) {
  Window w;
  // Typing a refused character: the box empties, the message comes once.
  ::SetWindowTextW(w.view.Control(kText1), L"ab!");
  // Setting text that holds a refused character fires the box's change notification; the view
  // empties the box and one message is shown.
  EXPECT_EQ(w.view.Text1(), "");
  EXPECT_EQ(w.messages.Texts(),
            std::vector<std::string>{"Invalid characters in password !\n\rEnter letters or digits only."});
  // Pointer over "Unlock Files": the hint (the box is empty) and the open padlock.
  ::SendMessageW(w.view.Control(kCommand5), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  // The mouse move is sent straight to the button; since the box was emptied above, the hint
  // appears along with the open padlock.
  EXPECT_TRUE(Style(w.view.Control(kLabel13)) & WS_VISIBLE);
  EXPECT_TRUE(Style(w.view.Control(kImage1_1)) & WS_VISIBLE);
  EXPECT_FALSE(Style(w.view.Control(kImage1_0)) & WS_VISIBLE);
  // A status text left by a batch goes with a move over the panel itself.
  w.view.SetStatus("File locked !", kBlack);
  ::SendMessageW(w.view.Control(kFrame3), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  // A move over the panel clears the status and brings back the closed padlock.
  EXPECT_EQ(w.view.StatusText(), "");
  EXPECT_TRUE(Style(w.view.Control(kImage1_0)) & WS_VISIBLE);
  // "Lock Files" without a password: no dialog.
  ::SendMessageW(w.view.Control(kCommand4), BM_CLICK, 0, 0);
  // The box is still empty from the refused text, so clicking "Lock Files" must not open the
  // dialog.
  EXPECT_TRUE(w.dialog.asked.empty());
  // With one, the dialog as the dispatcher sets it.
  ::SetWindowTextW(w.view.Control(kText1), L"Abc1");
  ::SendMessageW(w.view.Control(kCommand4), BM_CLICK, 0, 0);
  // One request, carrying the starting folder and flags that the dispatcher sets.
  ASSERT_EQ(w.dialog.asked.size(), 1u);
  EXPECT_EQ(w.dialog.asked[0].initialDir, "C:\\");
  EXPECT_EQ(w.dialog.asked[0].flags, 0x38520C);
}

TEST(Win32Dialog, TheSystemsDialogGetsWhatTheDispatcherAsks) {
  FileDialogOptions options;
  options.initialDir = "C:\\";
  options.title = "Sealdoor - Lock File(s)";
  options.filter = "All Files (*.*)|*.*|Text (*.txt)|*.txt";
  options.flags = 0x38520C;
  OpenFileRequest request;
  // Fills the system's OPENFILENAMEW from the options with no owner window; the filter's '|'
  // separators become the NULs the system format uses.
  Prepare(request, options, nullptr);
  EXPECT_EQ(request.ofn.Flags, 0x38520Cu);
  EXPECT_EQ(std::wstring(request.ofn.lpstrFilter, 37), std::wstring(L"All Files (*.*)\0*.*\0Text (*.txt)\0*.txt\0\0", 37));
  EXPECT_STREQ(request.ofn.lpstrTitle, L"Sealdoor - Lock File(s)");
  EXPECT_STREQ(request.ofn.lpstrInitialDir, L"C:\\");
  // The name buffer is made large enough for a selection of thousands of files.
  EXPECT_GE(request.ofn.nMaxFile, 100000u);  // thousands of names fit

  // What it gives back, in the form the dispatcher splits.
  const std::wstring several(L"C:\\work\0a.txt\0b c.txt\0\0", 23);
  // SelectionText drops the closing double NUL and keeps the inner ones, giving the 21 characters
  // the next line expects.
  const std::string selection = SelectionText(std::vector<wchar_t>(several.begin(), several.end()));
  EXPECT_EQ(selection, std::string("C:\\work\0a.txt\0b c.txt", 21));
  // Splitting takes the folder first and every later part as a name, so two names give two files;
  // Path(1) joins the folder to "b c.txt".
  const Selection split = SplitSelection(selection);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split.Path(1).wstring(), L"C:\\work\\b c.txt");
  // For a single file the dialog gives the full path, and SelectionText returns just that path.
  const std::wstring one(L"C:\\work\\a.txt\0\0", 15);
  EXPECT_EQ(SelectionText(std::vector<wchar_t>(one.begin(), one.end())), "C:\\work\\a.txt");
}


// Sets each long status text on the real label and measures it with the label's own font to check
// that it fits.
TEST(Win32Window, EveryStatusTextFitsItsLineAtEachScale) {
  // The longest texts the status line shows, measured as the label draws
  // them: each fits in the room it is given, wrapped, at 96 and at 192 dpi;
  // a text no room holds (a very long name) is cut at a word.
  const std::string name = "Quarterly report for the board.txt";
  const std::vector<std::string> texts = {
      text::Waiting(Action::Unlock, 5, 1, false),
      text::Waiting(std::nullopt, 1, 0, false),
      text::Waiting(std::nullopt, 12, 3, false) + "\n" + text::AlsoWaiting({Action::Lock, Action::Unlock}),
      text::ActionAsked(Action::UnlockAndOpen, false),
      text::OpenUnlocked(name, false) + "\n" + text::AlsoWaiting({Action::Unlock}),
      text::LockedAgain(name),
      text::ToDo(Action::Unlock, 123456) + text::Tr(text::kWorking),
      text::OpenUnlocked(std::string(300, 'x') + ".txt", true),
  };
  // A fresh window for each scale; for 192 dpi the window is sent WM_DPICHANGED with its rectangle
  // scaled, so a width of 400 becomes 400 * 192 / 96 = 800.
  for (const int dpi : {96, 192}) {
    Window w;
    if (dpi != 96) {
      RECT r{};
      ::GetWindowRect(w.view.Handle(), &r);
      r.right = r.left + (r.right - r.left) * dpi / 96;
      r.bottom = r.top + (r.bottom - r.top) * dpi / 96;
      ::SendMessageW(w.view.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
    }
    // Stops this scale's checks if the view did not take up the new dpi.
    ASSERT_EQ(w.view.Dpi(), dpi);
    HWND label = w.view.Control(kLabel12);
    for (const std::string& t : texts) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi: " + t);
      w.view.SetStatus(t, kBlack);
      wchar_t buffer[1024] = {};
      ::GetWindowTextW(label, buffer, 1024);
      const std::wstring shown = buffer;
      RECT room{};
      ::GetClientRect(label, &room);
      HDC dc = ::GetDC(label);
      // Measures with the font the label draws with, and puts the old font back before the device
      // context is released.
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(label, WM_GETFONT, 0, 0)));
      // DT_CALCRECT only measures: with the width fixed to the label's client width and height
      // zero, it sets bottom to the height the wrapped text needs.
      RECT needed{0, 0, room.right, 0};
      ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
      ::SelectObject(dc, old);
      ::ReleaseDC(label, dc);
      EXPECT_LE(needed.bottom, room.bottom);
      EXPECT_LE(needed.right, room.right);
      // A label that shows something other than the text it was given must show it cut, ending in
      // "...".
      if (shown != win32::Widen(t)) {
        EXPECT_TRUE(shown.ends_with(L"..."));
      }
    }
  }
}


// Checks that work asked for later runs from the window's messages, ordered by delay and each job
// once.
TEST(Win32Window, WorkAskedForLaterRunsFromTheMessageLoopInTheOrderOfItsDelays) {
  // What the behaviour asks to run after a while (the watch on a program
  // started for a file) comes from the window's message loop, each once.
  Window w;
  std::vector<int> ran;
  // The longer delay is asked for first, so the expected order 1, 2 follows the delays and not the
  // order of the calls.
  w.view.After(std::chrono::milliseconds(60), [&] { ran.push_back(2); });
  w.view.After(std::chrono::milliseconds(10), [&] { ran.push_back(1); });
  // A 30-second bound makes a timer that never fires fail the test instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  MSG msg;
  // No message loop runs in a test, so messages are pumped by hand until both jobs have run.
  while (ran.size() < 2 && std::chrono::steady_clock::now() < until) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
  // Keeps pumping for 200 ms more; a job that ran again would add a third entry and fail the check
  // below.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < deadline) {  // and never again
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    ::Sleep(5);
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace sealdoor::ui
