// Qt's own file dialog as Sealdoor opens it: what each action lets a person
// choose, and no settings left behind.

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QtTest>
#include <fstream>

#include "service_fakes.h"
#include "ui/qt/qt_file_dialog.h"

namespace {

struct Folder {
  QTemporaryDir dir;
  std::string Path() const { return dir.path().toStdString(); }
  std::string Make(const std::string& name, std::size_t bytes, char fill = 'x') const {
    const std::string p = Path() + "/" + name;
    std::ofstream(p, std::ios::binary) << std::string(bytes, fill);
    return p;
  }
};

}  // namespace

using sealdoor::test::Several;

class QtFileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void realDialogOffersWhatEachActionNeeds();
  void theDialogKeepsNoSettings();
};

void QtFileDialogTest::realDialogOffersWhatEachActionNeeds() {
  Folder f;
  const auto noDot = f.Make("README", 10);
  f.Make("notes.txt", 10);
  f.Make("b file.txt", 10);
  Folder other;
  const auto elsewhere = other.Make("p.txt", 10);
  f.Make("p.txt", 10);  // the same name in the first folder: not the one chosen
  struct Round {
    bool several;
    QString typed;
    std::string expected;
  };
  // The same dialog opened again and again in one run, with names typed as a
  // person types them, a name from another folder among them.
  const std::vector<Round> rounds = {
      {true, "\"README\" \"notes.txt\" \"b file.txt\"", Several(f.Path(), {"README", "notes.txt", "b file.txt"})},
      {true, "\"README\" \"notes.txt\" \"b file.txt\"", Several(f.Path(), {"README", "notes.txt", "b file.txt"})},
      {true, "\"" + QString::fromStdString(elsewhere) + "\" \"notes.txt\"",
       Several(other.Path(), {"p.txt", f.Path() + "/notes.txt"})},
      {false, "README", noDot},
  };
  sealdoor::ui::QtFileDialog dialog;
  dialog.SetQtDialogOnly(true);
  for (const auto& round : rounds) {
    sealdoor::ui::FileDialogOptions options;
    options.initialDir = f.Path();
    options.title = "Sealdoor - Lock File(s)";
    options.filter = "All Files (*.*)|*.*|Text (*.txt)|*.txt";
    options.flags = round.several ? 3691020 : 3690508;
    QStringList visible;
    dialog.onShown = [&](QFileDialog& d) {
      // Whatever fails below, the dialog must close, or exec() never returns.
      struct Closer {
        QFileDialog& d;
        ~Closer() {
          if (d.isVisible()) d.reject();
        }
      } closer{d};
      QCOMPARE(d.fileMode(), round.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      QVERIFY(d.testOption(QFileDialog::DontResolveSymlinks));
      QCOMPARE(d.windowTitle(), QString("Sealdoor - Lock File(s)"));
      auto* view = d.findChild<QListView*>("listView");
      QTRY_VERIFY_WITH_TIMEOUT(view && view->model()->rowCount(view->rootIndex()) == 4, 30000);
      for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        visible << view->model()->index(r, 0, view->rootIndex()).data().toString();
      // Choose as a person does: type the names into the file name box, key
      // by key, and press "Open".
      auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
      QVERIFY(edit && buttons);
      d.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&d));
      edit->setFocus();
      QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 30000);
      QTest::keyClicks(edit, round.typed);
      QCOMPARE(edit->text(), round.typed);
      // The dialog follows the typing with its list's selection: "Open" is
      // pressed once it has, as a person sees it.
      QStringList typedNames;
      for (const QString& name : round.typed.contains('"') ? round.typed.split('"', Qt::SkipEmptyParts)
                                                            : QStringList{round.typed})
        if (!name.trimmed().isEmpty()) typedNames << QFileInfo(name).fileName();
      typedNames.sort();
      auto selectedNames = [&] {
        QStringList names;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) names << i.data().toString();
        names.sort();
        return names;
      };
      QTRY_COMPARE_WITH_TIMEOUT(selectedNames(), typedNames, 30000);
      QPushButton* open = buttons->button(QDialogButtonBox::Open);
      QVERIFY(open && open->isEnabled());
      QTest::mouseClick(open, Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 30000);
    };
    const auto chosen = dialog.Show(options);
    visible.sort();
    QCOMPARE(visible, QStringList({"README", "b file.txt", "notes.txt", "p.txt"}));  // "*.*": names without a dot too
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, round.expected);
  }
  QCOMPARE(sealdoor::ui::NameFilters("All Files (*.*)|*.*|Pictures (*.jpg;*.gif)|*.jpg;*.gif"),
           QStringList({"All Files (*.*) (*)", "Pictures (*.jpg;*.gif) (*.jpg *.gif)"}));
}

// Qt's dialog would keep its history and last folder in the user's
// QtProject.conf; Sealdoor keeps no settings.
void QtFileDialogTest::theDialogKeepsNoSettings() {
  const QString conf = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  auto contents = [&]() -> std::optional<QByteArray> {
    QFile file(conf);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  };
  const auto before = contents();
  Folder f;
  f.Make("a.txt", 10);
  sealdoor::ui::QtFileDialog dialog;
  dialog.SetQtDialogOnly(true);
  for (const int flags : {3691020, 3690508}) {
    sealdoor::ui::FileDialogOptions options;
    options.initialDir = f.Path();
    options.title = "Sealdoor - Open File";
    options.filter = "All Files (*.*)|*.*";
    options.flags = flags;
    dialog.onShown = [](QFileDialog& d) { d.reject(); };
    QVERIFY(!dialog.Show(options).has_value());
  }
  QCOMPARE(contents(), before);
  // The user's own settings are where they were for anything else.
  QCOMPARE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(), conf);
}

QTEST_MAIN(QtFileDialogTest)
#include "qt_file_dialog_test.moc"
