/*
 * Qt widget tests for the Form4 window and its message boxes. Each slot builds a fresh Harness,
 * which holds the real window together with fakes for the file dialog, the message boxes and the
 * pointer. The slots check layout, states, hover, password input, contrast, screen-reader names,
 * cut names, drag and drop, plain-text names, the scrolling summary, how status texts fit, and how
 * Stop and closing behave. Geometry comes from a design table in twips and is turned into pixels
 * by Px. The batch tests run real files in temporary folders and read the fake message log.
 */
#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include "fakes.h"
#include "ui/form4_layout.h"
#include "ui/contrast.h"
#include "text/action_texts.h"
#include "text/tr.h"
#include "text/window_texts.h"
#include "ui/qt/qt_message_boxes.h"

using sealdoor::text::MessageStyle;
using sealdoor::test::Child;
using sealdoor::test::Harness;
using sealdoor::test::Texts;

namespace {

// Turns a design measure in twips into pixels at 15 twips a pixel, rounded to the nearest. For
// example, 5664 twips gives 377.6, so 378 px, and 3012 gives 200.8, so 201.
int Px(int twips) { return qRound(twips / 15.0); }

// What a tooltip shows of its text: Qt takes a text that looks like markup
// for markup.
QString ShownAsToolTip(const QString& tip) {
  // Plain text goes back as it is. Only a text that Qt's guess takes for markup is parsed as HTML
  // and flattened, so a tooltip holding tags is compared by what it would display.
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument doc;
  doc.setHtml(tip);
  return doc.toPlainText();
}

}  // namespace

// QtTest runs these private slots in the order they are declared. Each slot named with _data fills
// the rows for the slot of the same name without that suffix.
class Form4Test : public QObject {
  Q_OBJECT

 private slots:
  void controlsSitWhereTheLayoutPutsThem_data();
  void controlsSitWhereTheLayoutPutsThem();
  void initialStates();
  void portCallsReachTheirWidgets();
  void buttonsWithoutAPasswordFocusTheBox();
  void hoverFeedback();
  void hoverOverControlsIsNotBackground();
  void passwordInput_data();
  void passwordInput();
  void deletingTheLastCharacterShowsTheHint();
  void everyTextReadsUnderALightAndADarkPalette();
  void screenReadersGetNamesValuesAndTheStatus();
  void longNamesAreCutInTheMiddle();
  void filesDroppedOntoAnActionButtonRunItsBatch();
  void dropsAreTakenAsACopyNeverAMove_data();
  void dropsAreTakenAsACopyNeverAMove();
  void namesAreNeverMarkup_data();
  void namesAreNeverMarkup();
  void aSummaryShowsEveryLineAndScrolls();
  void everyStatusTextFitsItsLine();
  void stopEscapeAndTheTitleBarsCloseStopABatch_data();
  void stopEscapeAndTheTitleBarsCloseStopABatch();
  void closeEndsTheProgram();
  void theTitleBarsCloseEndsItToo();
};

void Form4Test::controlsSitWhereTheLayoutPutsThem_data() {
  QTest::addColumn<int>("control");  // its place in the design's table
  // One row for each entry of the layout table. The column carries the entry's position, so the
  // test slot reads its data from the same table.
  for (std::size_t i = 0; i < sealdoor::ui::layout::kControls.size(); ++i) {
    const auto& c = sealdoor::ui::layout::kControls[i];
    const QString name = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
    // A control array member gets a row name like "Image1(1)". A single control, whose index is
    // negative, is named alone.
    QTest::newRow(qPrintable(c.index >= 0 ? QString("%1(%2)").arg(name).arg(c.index) : name)) << static_cast<int>(i);
  }
}

void Form4Test::controlsSitWhereTheLayoutPutsThem() {
  QFETCH(int, control);
  const auto& c = sealdoor::ui::layout::kControls[static_cast<std::size_t>(control)];
  Harness h;
  // The name is copied into a std::string because c.name is a view and may not end in a NUL, while
  // Child needs a C string.
  QWidget* w = Child(h.window, std::string(c.name).c_str(), c.index);
  QVERIFY(w);
  // An empty parent in the table means the control sits straight on the form, which is named
  // "Form4".
  QCOMPARE(w->parentWidget()->objectName(), c.parent.empty() ? QString("Form4") : QString::fromUtf8(c.parent.data(), static_cast<qsizetype>(c.parent.size())));
  QCOMPARE(w->geometry(), QRect(Px(c.place.left), Px(c.place.top), Px(c.place.width), Px(c.place.height)));
  // The window is never shown here, so isVisible would be false for every control. !isHidden reads
  // the control's own flag against its container instead.
  QCOMPARE(!w->isHidden(), c.visible);  // in its container
  const QString caption = QString::fromUtf8(c.caption);
  if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), caption);
  if (auto* b = qobject_cast<QPushButton*>(w)) QCOMPARE(b->text(), caption);
  // An accessible name is checked only when the table gives one, which means its first character
  // is not NUL.
  if (*c.accessibleName) QCOMPARE(w->accessibleName(), QString::fromUtf8(c.accessibleName));
}

void Form4Test::initialStates() {
  Harness h;
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  QCOMPARE(h.window.windowTitle(), QString("Sealdoor"));
  QCOMPARE(h.window.size(), QSize(Px(5664), Px(3012)));
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  QCOMPARE(h.window.minimumSize(), h.window.maximumSize());  // fixed size
  QVERIFY(!h.pointer.busy);
  QVERIFY(!Child(h.window, "Frame4")->isVisible());
  QVERIFY(!Child(h.window, "Label13")->isVisible());
  QVERIFY(Child(h.window, "Image1", 0)->isVisible());
  QVERIFY(!Child(h.window, "Image1", 1)->isVisible());
  auto* text1 = Child<QLineEdit>(h.window, "Text1");
  QCOMPARE(text1->echoMode(), QLineEdit::Password);
  QCOMPARE(text1->maxLength(), 24);
  // Focus order: Text1, then the four buttons; labels take none.
  QWidget* w = text1;
  // Walks the focus chain from the password box. Widgets with NoFocus, such as labels, are
  // skipped, so the next four that take focus must be the buttons in this order.
  for (const char* next : {"Command4", "Command5", "Command6", "Command7"}) {
    w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
    QCOMPARE(w->objectName(), QString(next));
  }
  // With no default button, Enter in the password box does not quietly run an action.
  for (auto* b : h.window.findChildren<QPushButton*>()) QVERIFY(!b->isDefault());
  QVERIFY(!h.window.windowIcon().isNull());
}

void Form4Test::portCallsReachTheirWidgets() {
  // What the behaviour asks of the view, each call against the widget it
  // must reach.
  using sealdoor::Bar;
  using sealdoor::Caption;
  using sealdoor::ui::BatchControls;
  Harness h;
  h.window.show();
  // The window must be active, because the SelectText1 and FocusText1 rows check keyboard focus.
  QVERIFY(QTest::qWaitForWindowActive(&h.window));
  sealdoor::ui::Form4View& view = h.window;
  auto label = [&](const char* name, int index = -1) { return Child<QLabel>(h.window, name, index)->text(); };
  auto enabled = [&](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (!Child(h.window, name)->isEnabled()) return false;
    return true;
  };
  auto disabled = [&](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (Child(h.window, name)->isEnabled()) return false;
    return true;
  };
  auto* command7 = Child<QPushButton>(h.window, "Command7");
  auto* text1 = Child<QLineEdit>(h.window, "Text1");
  // Each row pairs a view call with a check on the widget it must reach. The call string names the
  // row in a failure.
  struct Row {
    const char* call;
    std::function<void()> call_;
    std::function<bool()> reached;
  };
  // The rows run in order and some depend on earlier ones. SelectText1 expects the "abc1" that
  // SetText1 set. The Closing and Idle rows follow Running. The last row hides the panel that
  // SetProgressVisible(true) showed.
  const std::vector<Row> rows = {
      {"SetWindowCaption", [&] { view.SetWindowCaption("Sealdoor 2"); },
       [&] { return h.window.windowTitle() == "Sealdoor 2"; }},
      {"SetText1", [&] { view.SetText1("abc1"); }, [&] { return text1->text() == "abc1"; }},
      {"SelectText1", [&] { view.SelectText1(); },
       [&] { return text1->hasFocus() && text1->selectedText() == "abc1"; }},
      {"FocusText1", [&] { command7->setFocus(), view.FocusText1(); }, [&] { return text1->hasFocus(); }},
      {"SetHintVisible", [&] { view.SetHintVisible(true); }, [&] { return Child(h.window, "Label13")->isVisible(); }},
      {"ShowPadlock open", [&] { view.ShowPadlock(true); },
       [&] { return Child(h.window, "Image1", 1)->isVisible() && !Child(h.window, "Image1", 0)->isVisible(); }},
      {"ShowPadlock closed", [&] { view.ShowPadlock(false); },
       [&] { return Child(h.window, "Image1", 0)->isVisible() && !Child(h.window, "Image1", 1)->isVisible(); }},
      {"SetStatus", [&] { view.SetStatus("Files locked !", sealdoor::ui::kRed); },
       [&] {
         // The status is read back from the label, from StatusText and from the label's text
         // colour, so the palette must also carry kRed as pure red.
         return label("Label12") == "Files locked !" && view.StatusText() == "Files locked !" &&
                Child(h.window, "Label12")->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
       }},
      {"SetProgressVisible", [&] { view.SetProgressVisible(true); },
       [&] { return Child(h.window, "Frame4")->isVisible(); }},
      {"SetCaption", [&] {
         // Label18, Label16, Label21 and Label22 are each set to a different text, so a caption
         // sent to the wrong label fails the check.
         view.SetCaption(Caption::Label18, "Unlocking");
         view.SetCaption(Caption::Label16, "a.txt");
         view.SetCaption(Caption::Label21, "40%");
         view.SetCaption(Caption::Label22, "7%");
       },
       [&] {
         return label("Label18") == "Unlocking" && label("Label16") == "a.txt" && label("Label21") == "40%" &&
                label("Label22") == "7%";
       }},
      {"SetBarWidth", [&] {
         // The view takes widths in twips. Member 1 of Label15 and of Label17 must come out
         // through Px: 1026 twips is 68.4, so 68 px, and 2052 is 136.8, so 137 px.
         view.SetBarWidth(Bar::File, 1026);
         view.SetBarWidth(Bar::Overall, 2052);
       },
       [&] {
         return Child(h.window, "Label15", 1)->width() == Px(1026) && Child(h.window, "Label17", 1)->width() == Px(2052);
       }},
      {"SetBatchControls Running", [&] { view.SetBatchControls(BatchControls::Running); },
       [&] {
         // During a batch the window itself stays enabled, so that Command7, now reading "Stop",
         // can still be clicked.
         return disabled({"Text1", "Command4", "Command5", "Command6"}) && command7->isEnabled() &&
                command7->text() == "Stop" && h.window.isEnabled();
       }},
      {"SetBatchControls Closing", [&] { view.SetBatchControls(BatchControls::Closing); },
       [&] { return disabled({"Text1", "Command4", "Command5", "Command6", "Command7"}) && command7->text() == "Close"; }},
      {"SetBatchControls Idle", [&] { view.SetBatchControls(BatchControls::Idle); },
       [&] { return enabled({"Text1", "Command4", "Command5", "Command6", "Command7"}) && command7->text() == "Close"; }},
      {"SetProgressVisible false", [&] { view.SetProgressVisible(false); },
       [&] { return !Child(h.window, "Frame4")->isVisible(); }},
  };
  // A failing row is reported by its call name.
  for (const Row& row : rows) {
    row.call_();
    QVERIFY2(row.reached(), row.call);
  }
}

void Form4Test::buttonsWithoutAPasswordFocusTheBox() {
  // A click without a password goes to its handler, which puts the focus
  // back in the box: no dialog, no message.
  Harness h;
  h.window.show();
  QVERIFY(QTest::qWaitForWindowActive(&h.window));
  // Focus goes to Command7 before each click, so the focus that ends in Text1 has to be put there
  // by the handler.
  for (const char* button : {"Command4", "Command5", "Command6"}) {
    Child(h.window, "Command7")->setFocus();
    QTest::mouseClick(Child(h.window, button), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("Text1"));
  }
  QVERIFY(h.dialog.asked.empty());
  QVERIFY(h.messages.shown.empty());
}

void Form4Test::hoverFeedback() {
  Harness h;
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  auto* hint = Child(h.window, "Label13");
  auto* closed = Child(h.window, "Image1", 0);
  auto* open = Child(h.window, "Image1", 1);
  auto* frame3 = Child(h.window, "Frame3");
  auto* status = Child<QLabel>(h.window, "Label12");
  // This point lies in Frame3 below the password box, where no control covers the panel.
  const QPoint background(Px(100), Px(2800));  // bare panel, below the box

  // Hovering an unlock button with the box empty shows the hint and the open padlock.
  QTest::mouseMove(Child(h.window, "Command5"));
  QVERIFY(hint->isVisible());  // empty box: the hint shows on hover
  QVERIFY(open->isVisible() && !closed->isVisible());
  // Moving onto bare panel while the status line is empty leaves the padlock as it was.
  QTest::mouseMove(frame3, background);
  QVERIFY(open->isVisible());  // empty status line: nothing changes
  QTest::mouseMove(Child(h.window, "Command4"));
  QVERIFY(closed->isVisible() && !open->isVisible());
  // Once the box holds a character the hint stays hidden, even when a button is hovered.
  QTest::keyClicks(Child(h.window, "Text1"), "a");
  QVERIFY(!hint->isVisible());
  QTest::mouseMove(Child(h.window, "Command6"));
  QVERIFY(!hint->isVisible());
  QVERIFY(open->isVisible());

  h.window.SetStatus("File locked !", sealdoor::ui::kBlack);  // left by a batch
  // The point is one pixel off the earlier one, so the cursor truly moves. With a status text left
  // by a batch, hovering the bare panel clears it and shows the closed padlock.
  QTest::mouseMove(frame3, background + QPoint(1, 0));
  QVERIFY(status->text().isEmpty());
  QVERIFY(closed->isVisible() && !open->isVisible());
}

void Form4Test::hoverOverControlsIsNotBackground() {
  Harness h;
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  auto* status = Child<QLabel>(h.window, "Label12");
  QTest::mouseMove(Child(h.window, "Command5"));
  // Status text is set again before each control is hovered. Hovering a control, unlike the bare
  // panel, must leave it alone.
  for (const char* name : {"Label8", "Image1", "Text1", "Label2", "Label10"}) {
    status->setText("Files locked !");
    // Image1 member 1 is tried first. It is the open padlock that the hover over Command5 shows,
    // and member 0 is used if it is hidden.
    QWidget* w = Child(h.window, name, name == QString("Image1") ? 1 : -1);
    QTest::mouseMove(w->isVisible() ? w : Child(h.window, "Image1", 0), QPoint(2, 2));
    QCOMPARE(status->text(), QString("Files locked !"));
  }
}

void Form4Test::passwordInput_data() {
  QTest::addColumn<QString>("typed");  // typed key by key
  QTest::addColumn<QString>("pasted");  // then pasted at once
  QTest::addColumn<QString>("left");
  QTest::addColumn<int>("messages");
  // Which characters the box keeps is the behaviour's (tested without a
  // toolkit); these rows are the ways a text reaches it through Qt.
  QTest::newRow("keys kept") << "abc1" << "" << "abc1" << 0;
  // One refused key empties the whole box and shows a single message.
  QTest::newRow("a key refused") << "a!" << "" << "" << 1;
  QTest::newRow("pasted at once") << "" << "abc def" << "" << 1;
  QTest::newRow("a letter beyond ASCII") << "" << QString::fromUtf8("caf\u00e9") << "" << 1;
  // The box's 24-character limit drops the 25th key without a message.
  QTest::newRow("25 keys stop at 24") << QString(25, 'k') << "" << QString(24, 'k') << 0;
}

void Form4Test::passwordInput() {
  QFETCH(QString, typed);
  QFETCH(QString, pasted);
  QFETCH(QString, left);
  QFETCH(int, messages);
  Harness h;
  auto* text1 = Child<QLineEdit>(h.window, "Text1");
  bool hintWhileMessage = false;
  h.messages.onShow = [&](const std::string&) {
    // Records the state of the box and the hint at the moment the message appears. The box must
    // already be empty and the hint showing before the message comes up.
    hintWhileMessage = Child(h.window, "Label13")->isVisibleTo(&h.window) && text1->text().isEmpty();
  };
  h.window.show();
  QTest::keyClicks(text1, typed);
  // insert puts the whole text in at once, the way a paste does, instead of key by key.
  if (!pasted.isEmpty()) text1->insert(pasted);
  QCOMPARE(text1->text(), left);
  QCOMPARE(int(h.messages.shown.size()), messages);
  if (messages) {
    QCOMPARE(QString::fromStdString(h.messages.shown[0].first), QString("Invalid characters in password !\n\rEnter letters or digits only."));
    QCOMPARE(h.messages.shown[0].second, MessageStyle::None);
    QVERIFY(hintWhileMessage);  // emptied, hint shown, then the message
  }
  // isVisibleTo measures against the window, so the check does not wait for the window to be
  // exposed. The hint shows exactly when the box is left empty.
  QCOMPARE(Child(h.window, "Label13")->isVisibleTo(&h.window), left.isEmpty());
}

void Form4Test::deletingTheLastCharacterShowsTheHint() {
  Harness h;
  h.window.show();
  auto* text1 = Child<QLineEdit>(h.window, "Text1");
  QTest::keyClicks(text1, "ab");
  QTest::keyClick(text1, Qt::Key_Backspace);
  QVERIFY(!Child(h.window, "Label13")->isVisible());
  QTest::keyClick(text1, Qt::Key_Backspace);
  QVERIFY(Child(h.window, "Label13")->isVisible());
  QVERIFY(h.messages.shown.empty());
}

namespace {

double Contrast(const QColor& a, const QColor& b) {
  // Gives the ratio computed by ContrastRatio for the two colours' RGB parts. The alpha channel
  // plays no part.
  return sealdoor::ui::ContrastRatio({a.red(), a.green(), a.blue()}, {b.red(), b.green(), b.blue()});
}

// What lies under a widget's text: its own background, else its parent's.
QColor Under(const QWidget* w) {
  // Climbs the parents to the nearest one that paints its own background. If none does, the
  // application palette's window colour lies under the text.
  for (; w; w = w->parentWidget())
    if (w->autoFillBackground()) return w->palette().color(QPalette::Window);
  return QApplication::palette().color(QPalette::Window);
}

// A dark palette for the second pass of the contrast test. Only the roles that test reads are set;
// the rest keep QPalette's defaults.
QPalette DarkPalette() {
  // As qt6ct's "darker" scheme sets it.
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x3f, 0x3f, 0x36));
  p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
  p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Button, QColor(0x48, 0x48, 0x48));
  p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::ToolTipBase, QColor(0x3f, 0x3f, 0x36));
  p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
  return p;
}

}  // namespace

void Form4Test::everyTextReadsUnderALightAndADarkPalette() {
  // The application palette is saved so the second pass can be undone and later slots see the
  // desktop's own palette.
  const QPalette saved = QApplication::palette();
  for (const bool dark : {false, true}) {
    QApplication::setPalette(dark ? DarkPalette() : saved);
    Harness h;
    // The red working status is set before the window is shown, so the status line is checked with
    // its coloured text.
    h.window.SetStatus("\n\rWorking...  Plese wait...", sealdoor::ui::kRed);
    h.window.show();
    // One look for the whole window: no box or button takes the desktop's
    // dark surfaces beside the light panel.
    for (QWidget* w : h.window.findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      // Each visible widget must share the window's four surface and text roles. Otherwise a box
      // or button would take the dark palette while the panel stays light.
      for (const auto role : {QPalette::Base, QPalette::Button, QPalette::Text, QPalette::ButtonText})
        QVERIFY2(w->palette().color(role) == h.window.palette().color(role),
                 qPrintable(QString("%1 %2: role %3").arg(dark ? "dark" : "light", w->objectName()).arg(role)));
    }
    for (QLabel* label : h.window.findChildren<QLabel*>()) {
      // Empty labels have no text to read and are skipped. The status line is checked even when
      // empty, because its colour is set for text that may come later.
      if (label->text().isEmpty() && label->objectName() != "Label12") continue;
      const QColor text = label->palette().color(QPalette::WindowText);
      // The red texts are bold; red reaches 3.9:1 even on the classic tint.
      const bool red = text == QColor(255, 0, 0);
      const double ratio = Contrast(text, Under(label));
      // Ordinary text needs 4.5:1 against what lies under it. Red text, which the comment above
      // calls bold, needs 3:1.
      QVERIFY2(ratio >= (red ? 3.0 : 4.5),
               qPrintable(QString("%1 %2: %3:1").arg(dark ? "dark" : "light", label->objectName()).arg(ratio)));
    }
  }
  QApplication::setPalette(saved);
}

void Form4Test::screenReadersGetNamesValuesAndTheStatus() {
  Harness h;
  h.window.show();
  auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
  auto* text1 = Child(h.window, "Text1");
  QCOMPARE(name(text1), QString("Password"));
  // With Text1 as Label2's buddy, the label's mnemonic and accessible relation lead to the
  // password box.
  QCOMPARE(Child<QLabel>(h.window, "Label2")->buddy(), text1);
  QCOMPARE(name(Child(h.window, "Image1", 0)), QString("Locked"));
  QCOMPARE(name(Child(h.window, "Image1", 1)), QString("Unlocked"));
  // Every button must give a screen reader some name; the exact words are not checked.
  for (const char* button : {"Command4", "Command5", "Command6", "Command7"})
    QVERIFY(!name(Child(h.window, button)).isEmpty());

  // The bars are progress bars to a screen reader, with their value.
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Child(h.window, "Label15", 0));
  QCOMPARE(bar->role(), QAccessible::ProgressBar);
  QCOMPARE(bar->text(QAccessible::Name), QString("File progress"));
  h.window.SetBarWidth(sealdoor::Bar::File, 1026);
  // After a file-bar width of 1026 twips the accessible value must read 50.
  QCOMPARE(bar->valueInterface()->currentValue().toInt(), 50);
  QCOMPARE(QAccessible::queryAccessibleInterface(Child(h.window, "Label17", 0))->text(QAccessible::Name),
           QString("Overall progress"));

  // The status line tells its text as its name, as it changes (and the
  // window sends the change to a listening screen reader as an alert).
  auto* status = Child(h.window, "Label12");
  h.window.SetStatus("\n\rWorking...  Plese wait...", sealdoor::ui::kRed);
  // The accessible name is the status text with its leading "\n\r" dropped and the double space
  // after the dots made one.
  QCOMPARE(name(status), QString("Working... Plese wait..."));
  h.window.SetStatus("", sealdoor::ui::kBlack);
  // An empty status gives an empty name, so a screen reader does not announce stale text.
  QCOMPARE(name(status), QString());
}

void Form4Test::longNamesAreCutInTheMiddle() {
  Harness h;
  auto* label16 = Child<QLabel>(h.window, "Label16");
  const QString name = "Holiday video 2024 - Lisbon and Porto (full length, director's cut, final).mp4";
  h.window.SetCaption(sealdoor::Caption::Label16, name.toStdString());
  const QString shown = label16->text();
  // U+2026, the ellipsis, marks the cut. The kept start and end show that the middle was removed,
  // and the result fits the label's width.
  QVERIFY(shown.contains(QChar(0x2026)));
  QVERIFY(shown.startsWith("Holiday"));
  QVERIFY(shown.endsWith(".mp4"));
  QVERIFY(label16->fontMetrics().horizontalAdvance(shown) <= label16->width());
  // The whole name is in the tooltip, compared as displayed text in case Qt reads it as markup.
  QCOMPARE(ShownAsToolTip(label16->toolTip()), name);
  h.window.SetCaption(sealdoor::Caption::Label16, "short.txt");
  QCOMPARE(label16->text(), QString("short.txt"));
  // A name that fits gets no tooltip, so no tooltip is left over from a long name.
  QVERIFY(label16->toolTip().isEmpty());
}

void Form4Test::filesDroppedOntoAnActionButtonRunItsBatch() {
  Harness h;
  h.window.show();
  QTemporaryDir dir;
  QStringList files;
  for (const char* n : {"a.txt", "b.txt"}) {
    files << dir.path() + "/" + n;
    QFile f(files.back());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
  }
  QTest::keyClicks(Child(h.window, "Text1"), "Drop1");
  // Sends a drag-enter and stops if it is refused, then sends the drop. processEvents runs the
  // call the drop posts, which starts the batch.
  auto drop = [&](const char* button, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    QWidget* target = Child(h.window, button);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QCoreApplication::processEvents();
    return true;
  };
  QVERIFY(!Child(h.window, "Command7")->acceptDrops());  // "Close" takes none
  QVERIFY(drop("Command4", files));
  // The batch runs after the drop is over, so the message is polled for up to 30 seconds. A locked
  // 3000-byte file is expected at 3702 bytes.
  QTRY_COMPARE_WITH_TIMEOUT(Texts(h.messages), QStringList({"Files locked !"}), 30000);
  QCOMPARE(QFileInfo(files[0]).size(), 3702);
  // Command6 takes a single file, so dropping both brings a message instead of a batch.
  QVERIFY(drop("Command6", files));  // more than one onto "Unlock and Open"
  QTRY_COMPARE_WITH_TIMEOUT(Texts(h.messages).size(), 2, 30000);
  QCOMPARE(Texts(h.messages).back(), QString("\"Unlock and Open\" takes one file at a time."));
  // Only files[1] is dropped, so files[0] stays locked for the folder drop that follows.
  QVERIFY(drop("Command5", {files[1]}));
  QTRY_COMPARE_WITH_TIMEOUT(Texts(h.messages).back(), QString("File Unlocked !"), 30000);
  QCOMPARE(QFileInfo(files[1]).size(), 3000);

  // A folder dropped is taken as the folder (what it stands for is the
  // behaviour's): its one locked file is unlocked.
  QVERIFY(drop("Command5", {dir.path()}));
  // files[0] is the folder's only locked file, so unlocking the folder gives the fourth message,
  // "File Unlocked !", and brings it back to 3000 bytes.
  QTRY_COMPARE_WITH_TIMEOUT(Texts(h.messages).size(), 4, 30000);
  QCOMPARE(Texts(h.messages).back(), QString("File Unlocked !"));
  QCOMPARE(QFileInfo(files[0]).size(), 3000);
}

void Form4Test::dropsAreTakenAsACopyNeverAMove_data() {
  QTest::addColumn<int>("offered");
  QTest::addColumn<int>("proposed");
  QTest::addColumn<int>("taken");  // 0: refused
  // When copy is on offer the window takes copy, whatever action the source proposes.
  QTest::newRow("copy or move, move proposed (Shift)")
      << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::MoveAction) << int(Qt::CopyAction);
  QTest::newRow("copy, move or link, link proposed")
      << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction) << int(Qt::CopyAction);
  QTest::newRow("copy only") << int(Qt::CopyAction) << int(Qt::CopyAction) << int(Qt::CopyAction);
  // Without copy on offer, link is taken in place of the proposed move.
  QTest::newRow("link or move") << int(Qt::LinkAction | Qt::MoveAction) << int(Qt::MoveAction) << int(Qt::LinkAction);
  // A drag that offers only a move is refused.
  QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::MoveAction) << 0;
}

void Form4Test::dropsAreTakenAsACopyNeverAMove() {
  // A source told of a move may delete what it moved.
  QFETCH(int, offered);
  QFETCH(int, proposed);
  QFETCH(int, taken);
  Harness h;
  h.window.show();
  QTemporaryDir dir;
  const QString file = dir.path() + "/a.txt";
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
  }
  QTest::keyClicks(Child(h.window, "Text1"), "Drop2");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  QWidget* target = Child(h.window, "Command4");
  // Enter, move and drop each carry the same offered actions and proposed action. Every stage must
  // agree on whether the drag is accepted and on which action is taken.
  const auto actions = Qt::DropActions(offered);
  QDragEnterEvent enter(QPoint(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setDropAction(Qt::DropAction(proposed));
  QApplication::sendEvent(target, &enter);
  QCOMPARE(enter.isAccepted(), taken != 0);
  if (taken) QCOMPARE(int(enter.dropAction()), taken);
  QDragMoveEvent move(QPoint(6, 6), actions, &data, Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(Qt::DropAction(proposed));
  QApplication::sendEvent(target, &move);
  QCOMPARE(move.isAccepted(), taken != 0);
  if (taken) QCOMPARE(int(move.dropAction()), taken);
  QDropEvent dropped(QPointF(6, 6), actions, &data, Qt::LeftButton, Qt::NoModifier);
  dropped.setDropAction(Qt::DropAction(proposed));
  QApplication::sendEvent(target, &dropped);
  QCOMPARE(dropped.isAccepted(), taken != 0);
  if (taken) QCOMPARE(int(dropped.dropAction()), taken);
  // The batch runs only on a drop taken, once the drop is over (a posted
  // call), and says so when it is done.
  QCoreApplication::processEvents();
  if (taken) QTRY_COMPARE_WITH_TIMEOUT(Texts(h.messages), QStringList{"File locked !"}, 30000);
  // A refused drag leaves the file at its plain 3000 bytes and shows no message.
  QCOMPARE(QFileInfo(file).size(), taken ? 3702 : 3000);
  if (!taken) QVERIFY(h.messages.shown.empty());
}

void Form4Test::namesAreNeverMarkup_data() {
  QTest::addColumn<QString>("name");
  // Names that spell tags, entities, a comment, a doctype, an image and Qt's rich-text marker,
  // plus one with a tab and a double space.
  for (const char* name : {"report<p><b>File locked !</b><!--.doc", "<h1>Files locked !</h1>", "a&amp;b &lt;c&gt;.txt",
                           "<!DOCTYPE html><img src='x'>.png", "<qt>big</qt>", "x<br>y<hr>z", "tab\tand  spaces.txt"})
    QTest::newRow(name) << QString(name);
}

void Form4Test::namesAreNeverMarkup() {
  // A file's name in the status line, the progress panel, its tooltip and
  // the message boxes shows as it is, never as a text it might spell.
  QFETCH(QString, name);
  Harness h;
  auto* status = Child<QLabel>(h.window, "Label12");
  h.window.SetStatus(name.toStdString(), sealdoor::ui::kBlack);
  QCOMPARE(status->textFormat(), Qt::PlainText);
  QCOMPARE(status->text(), name);
  auto* label16 = Child<QLabel>(h.window, "Label16");
  h.window.SetCaption(sealdoor::Caption::Label16, name.toStdString());
  QCOMPARE(label16->textFormat(), Qt::PlainText);
  // The panel cuts a name in the middle to the label's width less 4 px. A name that fits is shown
  // as it is, not as markup.
  QCOMPARE(label16->text(), label16->fontMetrics().elidedText(name, Qt::ElideMiddle, label16->width() - 4));
  // Sixty extra characters make sure the name is cut, so a tooltip with the whole name must exist.
  const QString longName = QString(60, QChar('x')) + name;  // cut: the whole name is in the tooltip
  h.window.SetCaption(sealdoor::Caption::Label16, longName.toStdString());
  QCOMPARE(ShownAsToolTip(label16->toolTip()), longName);
  // Every label in the window is plain text, not only the two that were set.
  for (QLabel* label : h.window.findChildren<QLabel*>()) QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));

  sealdoor::ui::QtMessageBoxes boxes;
  boxes.SetParent(&h.window);
  for (const bool ask : {false, true}) {
    std::optional<std::pair<Qt::TextFormat, QString>> seen;
    // A zero-delay timer fires inside the modal box's own event loop. It records the box's format
    // and text and closes the box with done(0), so Show or Ask returns.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen = {box->textFormat(), box->text()};
      box->done(0);
    });
    const std::string text = "'" + name.toStdString() + "' could not be locked: it is open for writing in another program";
    if (ask)
      (void)boxes.Ask(text);
    else
      boxes.Show(text, MessageStyle::Critical);
    // If no modal box was up when the timer fired, seen stays empty and this check fails.
    QVERIFY(seen);
    QCOMPARE(seen->first, Qt::PlainText);
    QCOMPARE(seen->second, QString::fromStdString(text));
  }
}

void Form4Test::aSummaryShowsEveryLineAndScrolls() {
  // Sixty files' reasons: a read-only list that scrolls, every line in it
  // as it came (a name is no markup), the heading beside it, OK to close.
  Harness h;
  sealdoor::ui::QtMessageBoxes boxes;
  boxes.SetParent(&h.window);
  QStringList lines;
  // Sixty lines that hold tags in their names. There are enough of them that the list must scroll.
  for (int i = 0; i < 60; ++i) lines << QStringLiteral("'/home/u/<b>%1</b>.txt': Invalid password !").arg(i);
  // What the box holds, read while it is up; checked once it is closed.
  struct Seen {
    bool readOnly = false, scrolls = false, heading = false, closedByEnter = false;
    QString list, title;
  };
  std::optional<Seen> seen;
  // Runs once the summary box is up, from inside its event loop. The box is read there and closed,
  // and the findings are checked after ShowSummary returns.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    Seen s;
    if (auto* list = box->findChild<QPlainTextEdit*>(QStringLiteral("SummaryList"))) {
      s.readOnly = list->isReadOnly();
      s.scrolls = list->verticalScrollBar()->maximum() > 0;
      s.list = list->toPlainText();
    }
    for (QLabel* label : box->findChildren<QLabel*>()) s.heading |= label->text() == QStringLiteral("0 of 60 files unlocked.");
    s.title = box->windowTitle();
    // OK has the focus: Enter closes the box.
    if (auto* ok = qobject_cast<QPushButton*>(box->focusWidget())) QTest::keyClick(ok, Qt::Key_Return);
    s.closedByEnter = !box->isVisible();
    // If Enter did not close it, the box is closed anyway so ShowSummary returns and the test goes
    // on to fail on closedByEnter.
    if (!s.closedByEnter) box->close();
    seen = s;
  });
  boxes.ShowSummary("0 of 60 files unlocked.", lines.join(QStringLiteral("\r\n")).toStdString(),
                    MessageStyle::Exclamation);
  QVERIFY(seen);
  QVERIFY(seen->readOnly);
  QVERIFY(seen->scrolls);
  QVERIFY(seen->heading);
  QVERIFY(seen->closedByEnter);
  // The lines were sent joined by "\r\n" and the list must hold them joined by "\n": each line
  // once, with no empty lines between.
  QCOMPARE(seen->list, lines.join(QChar('\n')));
  QCOMPARE(seen->title, QStringLiteral("Sealdoor"));
}

void Form4Test::everyStatusTextFitsItsLine() {
  // The longest texts the status line shows, measured with the window's own
  // font: each fits in the room it is given, wrapped; a text no room holds
  // (a very long name) is cut at a word, and the tooltip has it whole.
  // Run at 1x and, as a test of its own, at 2x.
  using sealdoor::Action;
  namespace t = sealdoor::text;
  const std::string name = "Quarterly report for the board.txt";
  // The texts include the longest ones built from the text functions: waiting notices with an
  // extra queued line, a working text with a six-digit count, and a 300-character name that no
  // room can hold.
  const std::vector<std::string> texts = {
      t::Waiting(Action::Unlock, 5, 1, false),
      t::Waiting(std::nullopt, 1, 0, false),
      t::Waiting(std::nullopt, 12, 3, false) + "\n" + t::AlsoWaiting({Action::Lock, Action::Unlock}),
      t::ActionAsked(Action::UnlockAndOpen, false),
      t::OpenUnlocked(name, false) + "\n" + t::AlsoWaiting({Action::Unlock}),
      t::LockedAgain(name),
      t::ToDo(Action::Unlock, 123456) + t::Tr(t::kWorking),
      t::OpenUnlocked(std::string(300, 'x') + ".txt", true),
  };
  Harness h;
  auto* status = Child<QLabel>(h.window, "Label12");
  for (const std::string& text : texts) {
    h.window.SetStatus(text, sealdoor::ui::kBlack);
    // The fullText property keeps the text as it was given, while text() is what the line shows
    // after any cut.
    const QString full = status->property("fullText").toString();
    const QString shown = status->text();
    // The rectangle is 1<<20 pixels tall, which leaves the height unbounded. Word-wrapped and
    // centred in the label's width, it gives the height the shown text needs.
    const QRect needed = status->fontMetrics().boundingRect(QRect(0, 0, status->width(), 1 << 20),
                                                            Qt::TextWordWrap | Qt::AlignHCenter, shown);
    QVERIFY2(needed.height() <= status->height() && needed.width() <= status->width(), qPrintable(full));
    // The label's right edge must stay inside its parent, so growing the label cannot be how a
    // text fits.
    QVERIFY2(status->geometry().right() <= status->parentWidget()->width(), qPrintable(full));
    if (shown != full) {
      // A text that had to be cut ends in "...", and its tooltip displays the whole text.
      QVERIFY2(shown.endsWith(QStringLiteral("...")), qPrintable(shown));
      QCOMPARE(ShownAsToolTip(status->toolTip()), full);
    }
  }
}

void Form4Test::stopEscapeAndTheTitleBarsCloseStopABatch_data() {
  QTest::addColumn<QString>("way");
  for (const char* way : {"Stop", "Escape", "title bar"}) QTest::newRow(way) << QString(way);
}

void Form4Test::stopEscapeAndTheTitleBarsCloseStopABatch() {
  QFETCH(QString, way);
  Harness h;
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  QTemporaryDir dir;
  // The selection is the folder followed by NUL-separated names, the several form of a dialog
  // answer. The fake dialog hands it back for Command4.
  std::string selection = dir.path().toStdString();
  for (int i = 0; i < 200; ++i) {
    const QString name = QString("f%1").arg(i);
    QFile f(dir.path() + "/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 200 files of 20000 bytes each give the batch enough work that it is still running when the
    // stop arrives.
    f.write(QByteArray(20000, char('a' + i % 26)));
    selection += '\0' + name.toStdString();
  }
  QTest::keyClicks(Child(h.window, "Text1"), "Stop1");
  auto* command7 = Child<QPushButton>(h.window, "Command7");
  // As soon as the batch holds the window: "Stop" is there to press.
  bool stopShown = false;
  // Command4_Click runs in the slot's own call, so this zero-interval timer fires only when the
  // batch processes events. It polls until Command7 reads "Stop", then stops once by the way this
  // row names.
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (command7->text() != "Stop") return;
    watch.stop();
    stopShown = command7->isEnabled() && !Child(h.window, "Command4")->isEnabled();
    if (way == "Stop") QTest::mouseClick(command7, Qt::LeftButton);
    if (way == "Escape") QTest::keyClick(command7, Qt::Key_Escape);
    if (way == "title bar") h.window.close();
  });
  watch.start();
  h.dialog.answers = {selection};
  // Returns only when the batch is over, which happens here after the stop.
  h.form.Command4_Click();
  QVERIFY(stopShown);
  QVERIFY(h.window.isVisible());  // the window stays, with what the batch has to say
  QCOMPARE(h.messages.shown.size(), std::size_t{1});
  int locked = 0;
  // Only a file at 20702 bytes counts as locked. The message must give that same count, and it
  // must be below 200, or the stop came after the end.
  for (int i = 0; i < 200; ++i) locked += QFileInfo(dir.path() + QString("/f%1").arg(i)).size() == 20702;
  QVERIFY(locked < 200);
  QCOMPARE(Texts(h.messages).front(),
           QString("Stopped: %1 of 200 files locked. The other files were not changed.").arg(locked));
  QCOMPARE(command7->text(), QString("Close"));
  QVERIFY(command7->isEnabled() && Child(h.window, "Command4")->isEnabled());
  // Ready again: the title bar's close closes it.
  QTimer::singleShot(0, [&] { h.window.close(); });
  // After 5 seconds the loop is ended with 99, so a close that hangs fails the comparison instead
  // of blocking the run.
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
  QCOMPARE(QCoreApplication::exec(), 0);
}

void Form4Test::closeEndsTheProgram() {
  Harness h;
  h.window.show();
  // A password is typed so that the box holds something when Command7 is clicked. Closing must
  // still ask nothing.
  QTest::keyClicks(Child(h.window, "Text1"), "secret1");
  int code = -1;
  // The click is posted so it runs inside exec. Command7 reads "Close" when idle, and clicking it
  // must end the event loop with code 0.
  QTimer::singleShot(0, [&] { QTest::mouseClick(Child(h.window, "Command7"), Qt::LeftButton); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // a hang fails the test
  code = QCoreApplication::exec();
  QCOMPARE(code, 0);
  QVERIFY(h.messages.shown.empty());  // no question asked
}

void Form4Test::theTitleBarsCloseEndsItToo() {
  Harness h;
  h.window.show();
  QTimer::singleShot(0, [&] { h.window.close(); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
  QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(Form4Test)
#include "form4_test.moc"
